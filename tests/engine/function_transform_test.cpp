// The function transformation: its three output forms, the refusals in their order, and the spans
// of the derived identifiers.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

// One expansion row. Both strings are complete items: unlike the refusal rows further down, source
// carries its own attribute, so a row can vary the feature literal.
struct FormCase {
  // Becomes the last part of the gtest name, so it may hold only letters, digits and underscores
  // and must be unique within its table.
  const char* name;
  const char* source;
  const char* expected;
};

// Holds no state. It is instantiated twice, over kForms for free functions and over kImplForms for
// methods, so one test body covers both tables.
class FunctionForms : public ::testing::TestWithParam<FormCase> {};

// A safe free function becomes an `#[inline(always)]` wrapper around a nested `unsafe fn` that
// carries the features. `add(mut x: u32, ref y: u32)` shows the split: the wrapper declares plain
// `x` and `y`, the inner function keeps the written patterns, and the call passes `(x, y)`. A
// function already `unsafe` gets no wrapper; its attribute simply turns into `#[target_feature]`.
TEST_P(FunctionForms, ExpandsTo) {
  const FormCase& c = GetParam();
  Expanded e = expand(c.source);
  // Only the text is compared here; positions are left to the FunctionSpans tests. A refused
  // source fails as well, because its text is then the `compile_error!` invocation instead of the
  // expected item.
  EXPECT_EQ(e.text(), canonical(c.expected));
}

// Template punctuation is alone: `> ::` and `:: <` below are written apart so that the expected
// text lexes with the spacing the templates give.
const FormCase kForms[] = {
    {"Empty", R"(#[unsafe_target_feature("avx2")] fn f() {})",
     R"(#[inline(always)] fn f() { #[target_feature(enable = "avx2")] unsafe fn _impl_f() {}
        unsafe { _impl_f() } })"},
    {"PatternsOnlyInside",
     R"(#[unsafe_target_feature("avx2")] pub fn add(mut x: u32, ref y: u32) -> u32 { x + y })",
     R"(#[inline(always)] pub fn add(x: u32, y: u32) -> u32 {
        #[target_feature(enable = "avx2")] unsafe fn _impl_add(mut x: u32, ref y: u32) -> u32 { x + y }
        unsafe { _impl_add(x, y) } })"},
    {"Wildcards", R"(#[unsafe_target_feature("sse2")] fn f(_: u32, x @ _: u64) {})",
     R"(#[inline(always)] fn f(__arg_0__: u32, x: u64) {
        #[target_feature(enable = "sse2")] unsafe fn _impl_f(_: u32, x @ _: u64) {}
        unsafe { _impl_f(__arg_0__, x) } })"},
    {"GenericsTurbofishWithoutLifetimes",
     R"(#[unsafe_target_feature("avx2")]
        fn f<'a, T: Copy = u8, const N: usize>(x: &'a [T; N]) -> T where T: Default { x[0] })",
     R"(#[inline(always)] fn f<'a, T: Copy, const N: usize>(x: &'a [T; N]) -> T where T: Default {
        #[target_feature(enable = "avx2")]
        unsafe fn _impl_f<'a, T: Copy, const N: usize>(x: &'a [T; N]) -> T where T: Default { x[0] }
        unsafe { _impl_f:: <T, N>(x) } })"},
    {"LifetimesFirstNoTurbofish",
     R"(#[unsafe_target_feature("avx2")] fn first<T, 'a>(x: &'a [T]) -> &'a T { &x[0] })",
     R"(#[inline(always)] fn first<'a, T>(x: &'a [T]) -> &'a T {
        #[target_feature(enable = "avx2")] unsafe fn _impl_first<'a, T>(x: &'a [T]) -> &'a T { &x[0] }
        unsafe { _impl_first:: <T>(x) } })"},
    {"AttributesSorted",
     R"(#[unsafe_target_feature("avx2")]
        /// Docs.
        #[inline] #[allow(dead_code)] #[test] #[inline(always)] #[cfg(unix)] #[rustfmt::skip]
        #[deny(warnings)] #[test] fn f() {})",
     R"(#[inline(always)] #[cfg(target_feature = "avx2")] #[doc = " Docs."] #[allow(dead_code)]
        #[test] #[cfg(unix)] #[rustfmt::skip] #[deny(warnings)] #[test] fn f() {
        #[target_feature(enable = "avx2")] #[inline] unsafe fn _impl_f() {}
        unsafe { _impl_f() } })"},
    {"TestGateOnEveryFeature", R"(#[unsafe_target_feature("avx2,fma")] #[test] fn t() {})",
     R"(#[inline(always)] #[cfg(all(target_feature = "avx2", target_feature = "fma"))] #[test]
        fn t() { #[target_feature(enable = "avx2,fma")] unsafe fn _impl_t() {}
        unsafe { _impl_t() } })"},
    {"InnerAttributesStayInTheBody",
     R"(#[unsafe_target_feature("avx2")] fn f() { #![allow(unused)] #![inline] let x = 1; })",
     R"(#[inline(always)] fn f() {
        #[target_feature(enable = "avx2")] #[inline] unsafe fn _impl_f() { #![allow(unused)] let x = 1; }
        unsafe { _impl_f() } })"},
    {"TrailingCommaDropped", R"(#[unsafe_target_feature("avx2")] fn f(x: u8, mut y: u8,) {})",
     R"(#[inline(always)] fn f(x: u8, y: u8) {
        #[target_feature(enable = "avx2")] unsafe fn _impl_f(x: u8, mut y: u8) {}
        unsafe { _impl_f(x, y) } })"},
    {"RawNameDerivesPlainNames", R"(#[unsafe_target_feature("avx2")] pub fn r#match() {})",
     R"(#[inline(always)] pub fn r#match() {
        #[target_feature(enable = "avx2")] unsafe fn _impl_match() {}
        unsafe { _impl_match() } })"},
    // A name's leading underscores stay out of the inner name, which is snake case then.
    {"UnderscoreNameGivesSnakeCaseInnerName", R"(#[unsafe_target_feature("avx2")] fn __set1() {})",
     R"(#[inline(always)] fn __set1() {
        #[target_feature(enable = "avx2")] unsafe fn _impl_set1() {}
        unsafe { _impl_set1() } })"},
    {"RawFeatureLiteralAsWritten", R"(#[unsafe_target_feature(r"avx2,fma")] fn f() {})",
     R"(#[inline(always)] fn f() { #[target_feature(enable = r"avx2,fma")] unsafe fn _impl_f() {}
        unsafe { _impl_f() } })"},
    {"UnsafePassesThrough",
     R"(#[unsafe_target_feature("avx2")] #[must_use] pub const unsafe extern "C" fn f(&self, (a, b): (u8, u8)) { #![x] })",
     R"(#[target_feature(enable = "avx2")] #[must_use] pub const unsafe extern "C" fn f(&self, (a, b): (u8, u8)) { #![x] })"},
};

// Rows with attributes pin where each one lands. A plain `#[inline]` moves to the inner function
// and a written `#[inline(always)]` merges into the wrapper's own. `#[test]` adds a single
// `#[cfg]` on the features even when repeated, so the test is compiled only where they are
// enabled; `"avx2,fma"` gives `all(...)` over both.
INSTANTIATE_TEST_SUITE_P(Free, FunctionForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A nested function can use neither `self` nor the impl's generics, so a method's body moves into
// a companion trait declared inside the wrapper. The impl's generics go to the trait and the
// method's own stay on the call: `impl<T: Clone> S<T>` with `m<U>` calls `<Self as __Impl_m__<T> >
// ::_impl_m:: <U>`. Impl lifetimes stay in the trait path, while turbofish lists omit lifetimes.
// The receiver counts as argument 0, so a following `_` becomes `__arg_1__`. Unlike on a free
// function, `#[test]` adds no feature `#[cfg]` here.
const FormCase kImplForms[] = {
    {"GenericMethodInGenericImpl",
     R"(#[unsafe_target_feature("avx2")] impl<T: Clone> S<T> { fn m<U>(&self, u: U) {} })",
     R"(impl<T: Clone> S<T> { #[inline(always)] fn m<U>(&self, u: U) {
        #[allow(non_camel_case_types)] trait __Impl_m__<T: Clone> { unsafe fn _impl_m<U>(&self, u: U); }
        impl<T: Clone> __Impl_m__<T> for S<T> {
          #[target_feature(enable = "avx2")] unsafe fn _impl_m<U>(&self, u: U) {} }
        unsafe { <Self as __Impl_m__<T> > ::_impl_m:: <U>(self, u) } } })"},
    {"UnderscoreMethodGivesSnakeCaseInnerName",
     R"(#[unsafe_target_feature("avx2")] impl S { fn _m(self) {} })",
     R"(impl S { #[inline(always)] fn _m(self) {
        #[allow(non_camel_case_types)] trait __Impl__m__ { unsafe fn _impl_m(self); }
        impl __Impl__m__ for S { #[target_feature(enable = "avx2")] unsafe fn _impl_m(self) {} }
        unsafe { <Self as __Impl__m__> ::_impl_m(self) } } })"},
    {"ReceiverOnlyNoGenerics",
     R"(#[unsafe_target_feature("avx2")] impl S { pub fn m(self) -> u32 { 1 } })",
     R"(impl S { #[inline(always)] pub fn m(self) -> u32 {
        #[allow(non_camel_case_types)] trait __Impl_m__ { unsafe fn _impl_m(self) -> u32; }
        impl __Impl_m__ for S { #[target_feature(enable = "avx2")] unsafe fn _impl_m(self) -> u32 { 1 } }
        unsafe { <Self as __Impl_m__> ::_impl_m(self) } } })"},
    {"MutSelfOnlyInside",
     R"(#[unsafe_target_feature("avx2")] impl S { fn m(mut self, _: u8) { self.0 += 1; } })",
     R"(impl S { #[inline(always)] fn m(self, __arg_1__: u8) {
        #[allow(non_camel_case_types)] trait __Impl_m__ { unsafe fn _impl_m(self, __arg_1__: u8); }
        impl __Impl_m__ for S { #[target_feature(enable = "avx2")]
          unsafe fn _impl_m(mut self, _: u8) { self.0 += 1; } }
        unsafe { <Self as __Impl_m__> ::_impl_m(self, __arg_1__) } } })"},
    {"ImplLifetimesKeptInTraitPath",
     R"(#[unsafe_target_feature("avx2")] impl<'a> S<'a> where 'a: 'a { #[test] fn get(&'a mut self) -> &'a u8 { self.0 } })",
     R"(impl<'a> S<'a> where 'a: 'a { #[inline(always)] #[test] fn get(&'a mut self) -> &'a u8 {
        #[allow(non_camel_case_types)] trait __Impl_get__<'a> where 'a: 'a { unsafe fn _impl_get(&'a mut self) -> &'a u8; }
        impl<'a> __Impl_get__<'a> for S<'a> where 'a: 'a { #[target_feature(enable = "avx2")]
          unsafe fn _impl_get(&'a mut self) -> &'a u8 { self.0 } }
        unsafe { <Self as __Impl_get__<'a> > ::_impl_get(self) } } })"},
};

// Needs a prefix other than Free, since gtest tells instantiations of one suite apart by it.
INSTANTIATE_TEST_SUITE_P(Impl, FunctionForms, ::testing::ValuesIn(kImplForms),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused item. Lines and columns count from 1, so in `pub const fn f() {}` the offending
// `const` stands at 2:5.
struct RefusalCase {
  const char* name;
  const char* source;  // the attribute stands on line 1; the item starts on line 2
  const char* error;   // "LINE:COL MESSAGE"
};

class FunctionRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The error is matched as a whole string, so a right message at the wrong token fails too.
TEST_P(FunctionRefusals, ReportsOneErrorAtItsAnchor) {
  const RefusalCase& c = GetParam();
  // The line break after the attribute keeps columns equal to those in the row's own text. A row
  // with a line break of its own moves on from there, as DocHidden does with its anchor at 3:1.
  Expanded e = expand(std::string("#[unsafe_target_feature(\"avx2\")]\n") + c.source);
  EXPECT_EQ(e.error(), c.error);
  // `_impl_` begins the name of the inner function in the wrapped forms, so finding it would mean
  // that part of the expansion came out beside the error.
  EXPECT_EQ(e.text().find("_impl_"), std::string::npos) << "nothing of the function is emitted";
}

// The message without a position, for the test that compares the emitted tokens. ERR repeats the
// words because a pointer cannot join adjacent string literals; a change to one needs the same
// change to the other.
constexpr const char* U = "unsupported by #[unsafe_target_feature(...)]";

// Works by literal concatenation, so pos must itself be a string literal: ERR("2:5") gives "2:5
// unsupported by ...".
#define ERR(pos) pos " unsupported by #[unsafe_target_feature(...)]"

// The last three rows each hold two faults and fix the order of the checks: qualifiers first, then
// arguments from left to right, then attributes. In `#[must_use] fn f(&a: &u8) {}` the error is
// therefore at the `&` in column 18, not at the attribute in column 1. None of the rows is an
// `unsafe fn`, because that form passes through even with `const`, a tuple pattern or
// `#[must_use]`.
const RefusalCase kRefusals[] = {
    {"Const", "pub const fn f() {}", ERR("2:5")},
    {"Async", "async fn f() {}", ERR("2:1")},
    {"ExternAbi", "extern \"C\" fn f() {}", ERR("2:1")},
    {"ExternNoAbi", "extern fn f() {}", ERR("2:1")},
    {"Variadic", "fn f(x: u8, ...) {}", ERR("2:13")},
    {"ReceiverWithoutImpl", "fn f(x: u8, &'a mut self) {}",
     "2:13 unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`"},
    {"MutReceiverWithoutImpl", "fn f(mut self) {}",
     "2:6 unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`"},
    {"ReceiverAttributeFirst", "fn f(#[a] self: Box<Self>) {}", ERR("2:6")},
    {"ReceiverExplicitType", "fn f(self: Box<Self>) {}", ERR("2:10")},
    {"ArgumentAttribute", "fn f(#[a] x: u8) {}", ERR("2:6")},
    {"TuplePatternAtGroup", "fn f(x: u8, (a, b): (u8, u8)) {}", ERR("2:13")},
    {"ReferencePattern", "fn f(&x: &u32) {}", ERR("2:6")},
    {"InlineNever", "#[inline(never)] fn f() {}", ERR("2:1")},
    {"DocHidden", "/// ok\n#[doc(hidden)] fn f() {}", ERR("3:1")},
    {"BareAllow", "#[allow] fn f() {}", ERR("2:1")},
    {"MustUse", "#[must_use] fn f() {}", ERR("2:1")},
    {"CfgAttr", "#[cfg_attr(unix, inline)] fn f() {}", ERR("2:1")},
    {"InnerAttribute", "fn f() { #![must_use] }", ERR("2:10")},
    {"ConstBeforeArgumentsAndAttributes", "#[must_use] const fn f((a, b): (u8, u8)) {}",
     ERR("2:13")},
    {"LeftArgumentFirst", "fn f(&a: &u8, (b, c): (u8, u8)) {}", ERR("2:6")},
    {"ArgumentBeforeAttribute", "#[must_use] fn f(&a: &u8) {}", ERR("2:18")},
};

INSTANTIATE_TEST_SUITE_P(All, FunctionRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The optional last argument of position_of picks an occurrence, counted from 0 in output order.
// The receiver appears in the wrapper, the trait declaration and the trait impl before the call,
// which makes the call's `self` number 3.
TEST(FunctionSpans, DerivedIdentifiersCarryTheirInputSpans) {
  Expanded e = expand(
      "#[unsafe_target_feature(\"avx2\")]\n"
      "impl S {\n"
      "    fn go(&self, _: u8) {}\n"
      "}\n");
  // The inner function and the trait both take the position of `go`, although neither name is in
  // the input, so a diagnostic on either points at the user's method name.
  EXPECT_EQ(position_of(e, "_impl_go"), "3:8");
  EXPECT_EQ(position_of(e, "__Impl_go__"), "3:8");
  EXPECT_EQ(position_of(e, "__arg_1__"), "3:18");  // the `_`
  // `self` in the call: the receiver's `self` token.
  EXPECT_EQ(position_of(e, "self", 3), "3:12");
  // Tokens the templates add carry the call site, but the outer function's `fn` is the user's,
  // so that the compiler lints it as the user's function.
  EXPECT_EQ(position_of(e, "inline"), "0:0");
  EXPECT_EQ(position_of(e, "fn"), "3:5");
  EXPECT_EQ(position_of(e, "fn", 1), "0:0");  // the companion trait's
  // Copied pieces keep theirs: the feature literal and the name.
  EXPECT_EQ(position_of(e, "\"avx2\""), "1:25");
  EXPECT_EQ(position_of(e, "go"), "3:8");
}

// Where an argument list equals the user's group's contents, the group is copied whole, its commas
// at the user's positions; a rebuilt list has the call site's. In the impl form the companion
// trait declares the outer list, a copy too where no type in it changes meaning. The call's list
// is always built.
TEST(FunctionSpans, ArgumentListsMatchingTheUsersGroupAreCopied) {
  // A free function yields three lists and a method four, the extra one being the trait's
  // declaration. Keep exactly one comma in each list and none elsewhere in the item, since the
  // loop below collects every comma of the output. The trailing-comma row is 0:0 throughout
  // because even the inner list is rebuilt without that comma. With `Option<Self>` only the
  // declaration is rebuilt: inside a trait, `Self` no longer names `S`.
  const std::pair<const char*, const char*> cases[] = {
      // item: the line:col of each list's first comma (outer, [declared,] inner, call)
      {"fn f(x: u8, y: u8) {}", "2:11 2:11 0:0"},
      {"fn f(x: u8, mut y: u8) {}", "0:0 2:11 0:0"},
      {"fn f(x: u8, ref y: u8) {}", "0:0 2:11 0:0"},
      {"fn f(x: u8, _: u8) {}", "0:0 2:11 0:0"},
      {"fn f(x: u8, y: u8,) {}", "0:0 0:0 0:0"},
      {"impl S {\nfn f(&self, x: u8) {}\n}", "3:11 3:11 3:11 0:0"},
      {"impl S {\nfn f(&mut self, x: u8) {}\n}", "3:15 3:15 3:15 0:0"},
      {"impl S {\nfn f(self, x: u8) {}\n}", "3:10 3:10 3:10 0:0"},
      // `mut self` is plain `self` outside the body.
      {"impl S {\nfn f(mut self, x: u8) {}\n}", "0:0 0:0 3:14 0:0"},
      {"impl S {\nfn f(&self, x: Option<Self>) {}\n}", "3:11 0:0 3:11 0:0"},
  };
  for (const auto& [item, commas] : cases) {
    Expanded e = expand(std::string("#[unsafe_target_feature(\"avx2\")]\n") + item);
    std::string found;
    // position_of answers "none" past the last occurrence, which ends the walk. A list too many or
    // too few changes the joined string, so the number of lists is checked along with their
    // positions.
    for (int i = 0; position_of(e, ",", i) != "none"; ++i) {
      found += (i ? " " : "") + position_of(e, ",", i);
    }
    EXPECT_EQ(found, commas) << item;
  }
}

// The inner function's `#[inline]` is the user's own where they wrote it plainly outside the
// body, else the call site's.
TEST(FunctionSpans, InlineHintIsTheUsersPlainAttribute) {
  // The position is that of the inner function's hint. In the second row it is 3:3, from the plain
  // `#[inline]` on the item's second line, although `#[inline(always)]` comes first.
  const std::pair<const char*, const char*> cases[] = {
      {"#[inline]\nfn f() {}", "2:3"},
      {"#[inline(always)]\n#[inline]\nfn f() {}", "3:3"},
      {"#[inline(always)]\nfn f() {}", "0:0"},
      {"fn f() { #![inline] }", "0:0"},
  };
  for (const auto& [item, at] : cases) {
    Expanded e = expand(std::string("#[unsafe_target_feature(\"avx2\")]\n") + item);
    // Occurrence 0 is the wrapper's `#[inline(always)]`, so 1 is the hint on the inner function.
    EXPECT_EQ(position_of(e, "inline", 1), at) << item;
    // No third `inline` may remain: repeated attributes collapse into one hint, and `#![inline]`
    // leaves the body when it is turned into that hint.
    EXPECT_EQ(position_of(e, "inline", 2), "none") << item;
  }
}

TEST(FunctionSpans, ErrorTokensAllCarryTheAnchor) {
  Expanded e = expand("#[unsafe_target_feature(\"avx2\")]\nasync fn f() {}");
  morvith::Vec<syntax::FlatToken> tokens = e.tokens();
  // Stops the test on a wrong count; with no tokens at all the loop below would pass without
  // checking anything.
  ASSERT_EQ(tokens.size(), 10u);  // `: : core : : compile_error ! { "..." }`
  // The closing `}` has no span of its own: its group carries the open delimiter's.
  for (const syntax::FlatToken& t : tokens) {
    if (t.text != "}") {
      // 2:1 is the `async` keyword, the token that caused the refusal.
      EXPECT_EQ(t.at, (syntax::LineCol{2, 1})) << t.text;
    }
  }
  EXPECT_EQ(e.text(), canonical(std::string("::core::compile_error!{\"") + U + "\"}"));
}

}  // namespace
}  // namespace morvith::testing
