// Impl blocks, modules and item dispatch: items in place, rejections with their anchors, the
// feature-list rules of specialized copies.
#include <gtest/gtest.h>

#include "support/expansion.h"

namespace morvith::testing {
namespace {

// `fn NAME() {}` as the free form expands it under "avx2".
std::string free_fn(const std::string& name) {
  // For "ok" this is a safe `ok` whose body declares `_impl_ok` with the feature enabled and calls
  // it in an `unsafe` block. It fits functions without arguments, return type, visibility or
  // attributes.
  return "#[inline(always)] fn " + name +
         "() { #[target_feature(enable = \"avx2\")] unsafe fn _impl_" + name +
         "() {} unsafe { _impl_" + name + "() } }";
}

// `f` gets a wrapper and a companion trait, whereas `g`, already `unsafe`, gets just the
// attribute. The other items, `needs_body` with no body among them, are printed as written and in
// their places.
TEST(ImplBlocks, ItemsStayInOrderAndOnlyFunctionsWithBodiesChange) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")]
    #[derive(Debug)] impl<T> Tr<T> for S<T> where T: Copy { #![allow(unused)]
      const A: u8 = 1; fn f() {} type T = u8; fn needs_body(); m!(); unsafe fn g() {} })");
  // The generics and the `where` clause are repeated on the companion trait and its
  // implementation. Both name the associated type `T` although `type T = u8` follows `f` in the
  // source, so the block's types have to be known before its functions are expanded. `const A`
  // does not enter the trait.
  EXPECT_EQ(e.text(),
            canonical(R"(#[derive(Debug)] impl<T> Tr<T> for S<T> where T: Copy { #![allow(unused)]
      const A: u8 = 1;
      #[inline(always)] fn f() {
        #[allow(non_camel_case_types)] trait __Impl_f__<T> where T: Copy { type T: ?Sized; unsafe fn _impl_f(); }
        impl<T> __Impl_f__<T> for S<T> where T: Copy { type T = u8; #[target_feature(enable = "avx2")] unsafe fn _impl_f() {} }
        unsafe { <Self as __Impl_f__<T> > ::_impl_f() } }
      type T = u8; fn needs_body(); m!();
      #[target_feature(enable = "avx2")] unsafe fn g() {} })"));
}

// The `!` is a token of its own beside the trait path, and an impl without items still needs its
// braces.
TEST(ImplBlocks, NegativeImplAndEmptyBodyPrintBack) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")] impl !Send for S {})");
  EXPECT_EQ(e.text(), canonical("impl !Send for S {}"));
}

// One refused source. `name` ends up in the test's name, so it has to be unique within its table
// and made of letters, digits or underscores.
struct ErrorCase {
  const char* name;
  const char* source;
  // Compared whole, as `line:column message`. Lines and columns count from 1, so `0:0` is no
  // position in the source.
  const char* error;
};

class Rejections : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Rejections, ReportAtTheirAnchor) {
  Expanded e = expand(GetParam().source);
  EXPECT_EQ(e.error(), GetParam().error);
}

// Adjacent literals are joined into one string, so `pos` has to be a literal itself, not a
// variable.
#define ERR(pos) pos " unsupported by #[unsafe_target_feature(...)]"

// Where two refusals compete, the position tells which one won: `default unsafe impl` is reported
// at `default`, in column 1. In `UnsafeImpl` the attribute and the space take five columns, so
// `unsafe` is at 6. `DefaultFnDiscardsTheBlock` is refused at column 21 although the valid `ok`
// comes before it. In the argument cases 25 is the first column after the opening parenthesis, and
// 31 is the comma after the six characters of `"avx2"`.
const ErrorCase kRejections[] = {
    {"DefaultImpl", "#[unsafe_target_feature(\"avx2\")]\ndefault unsafe impl T for S {}",
     ERR("2:1")},
    {"UnsafeImpl", "#[unsafe_target_feature(\"avx2\")]\n#[a] unsafe impl T for S {}", ERR("2:6")},
    {"DefaultFnDiscardsTheBlock",
     "#[unsafe_target_feature(\"avx2\")]\nimpl S { fn ok() {} default fn f() {} }", ERR("2:21")},
    {"StructAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\n#[derive(Clone)] pub struct S;",
     ERR("2:1")},
    {"PubTraitAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\npub trait T {}", ERR("2:1")},
    {"BodilessFnAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\nfn f();", ERR("2:1")},
    {"MacroAtTopLevel", "#[unsafe_target_feature(\"avx2\")]\nmacro_rules! m { () => {} }",
     ERR("2:1")},
    {"NoArgument", "#[unsafe_target_feature]\nfn f() {}",
     "0:0 unexpected end of input, expected string literal"},
    {"EmptyArgument", "#[unsafe_target_feature()]\nfn f() {}",
     "0:0 unexpected end of input, expected string literal"},
    {"IdentArgument", "#[unsafe_target_feature(avx2)] fn f() {}", "1:25 expected string literal"},
    {"ByteString", "#[unsafe_target_feature(b\"avx2\")] fn f() {}", "1:25 expected string literal"},
    {"NegativeNumber", "#[unsafe_target_feature(-1)] fn f() {}", "1:25 expected string literal"},
    {"GroupAtOpen", "#[unsafe_target_feature((\"avx2\"))] fn f() {}",
     "1:25 expected string literal"},
    {"SecondLiteral", "#[unsafe_target_feature(\"avx2\", \"fma\")] fn f() {}",
     "1:31 unexpected token"},
    {"TrailingComma", "#[unsafe_target_feature(\"avx2\",)] fn f() {}", "1:31 unexpected token"},
    // A function error in a module stands in the function's place; the module is emitted.
    {"FunctionErrorInModule",
     "#[unsafe_target_feature(\"avx2\")]\nmod m { fn ok() {} const fn f() {} struct S; }",
     ERR("2:20")},
    {"DefaultImplInModule",
     "#[unsafe_target_feature(\"avx2\")]\nmod m { default impl S {} fn ok() {} }", ERR("2:9")},
};

// The lambda replaces the numeric suffix, giving names such as
// `All/Rejections.ReportAtTheirAnchor/DefaultImpl`.
INSTANTIATE_TEST_SUITE_P(All, Rejections, ::testing::ValuesIn(kRejections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Entry, ArgumentIsReadBeforeTheItem) {
  // Streams as rustc hands them over: the argument `1` and a malformed item.
  EXPECT_EQ(expand_streams(false, "(1) (struct)").error(), "1:2 expected string literal");
  // With a valid argument the item is parsed. Its tokens end after `struct`, so there is none to
  // point at and the position is `0:0`.
  EXPECT_EQ(expand_streams(false, "(\"a\") (struct)").error(),
            "0:0 unexpected end of input, expected identifier");
  // The argument's error comes first with the flag set too.
  EXPECT_EQ(expand_streams(true, "(1) (struct)").error(), "1:2 expected string literal");
}

// `Rejections` checks the error's position for this source; here its place in the output counts:
// between `ok` and `S`, where `const fn f` was.
TEST(Modules, ErrorStandsInPlaceAndTheRestIsEmitted) {
  Expanded e =
      expand("#[unsafe_target_feature(\"avx2\")]\nmod m { fn ok() {} const fn f() {} struct S; }");
  // A macro call in braces is a complete item, so no `;` follows it.
  EXPECT_EQ(e.text(),
            canonical("mod m { " + free_fn("ok") +
                      " ::core::compile_error!{\"unsupported by #[unsafe_target_feature(...)]\"}"
                      " struct S; }"));
}

// `f` sits three modules deep and expands as it would in the outermost one. The items around it
// and the inner attribute of `a` are printed as written.
TEST(Modules, NestedModulesAreTransformedToAnyDepth) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")]
    pub mod a { #![allow(unused)] use x::y; mod b { mod c { fn f() {} } const C: u8 = 0; } enum E {} })");
  EXPECT_EQ(e.text(), canonical("pub mod a { #![allow(unused)] use x::y; mod b { mod c { " +
                                free_fn("f") + " } const C: u8 = 0; } enum E {} }"));
}

TEST(Modules, WithoutBodyAndWithoutFeatureListForTargetFeatureStays) {
  // With no body there is nothing to expand, so just the macro's own attribute goes.
  EXPECT_EQ(expand("#[unsafe_target_feature(\"avx2\")] pub(crate) mod m;").text(),
            canonical("pub(crate) mod m;"));
  // Without a feature list nothing about for_target_feature is read, even when malformed.
  Expanded e =
      expand(R"(#[unsafe_target_feature("avx2")] mod m { #[for_target_feature(1, 2)] struct S; })");
  // A specialized copy does read this attribute and refuses a malformed argument, as
  // `kFeatureErrors` shows.
  EXPECT_EQ(e.text(), canonical("mod m { #[for_target_feature(1, 2)] struct S; }"));
}

// Feature lists reach process_mod only through the specialized copies; these cases use one copy.
struct FeatureCase {
  const char* name;
  // Source text with its quotes: `"avx2, fma"` is a single literal naming two features, so it asks
  // for one copy.
  const char* args;
  const char* body;
  const char* expected_body;  // the copy's body, "" when the item is left out
};

class FeatureLists : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(FeatureLists, KeepOrDropItems) {
  const FeatureCase& c = GetParam();
  Expanded e = expand(std::string("#[unsafe_target_feature_specialize(") + c.args + ")] mod m { " +
                      c.body + " }");
  // The copy is named after the module and its features. Just the two argument texts of the table
  // are told apart, so a case with a third one needs a branch here.
  std::string name = std::string(c.args) == "\"avx2, fma\"" ? "m_avx2_fma" : "m_avx2";
  EXPECT_EQ(e.text(), canonical("mod " + name + " { " + c.expected_body + " }"));
}

// An item stays when the value of each of its `for_target_feature` attributes equals one of the
// copy's features. The copy's own text is split, so "avx2, fma" offers `avx2` and `fma`; an
// attribute's value is neither split nor trimmed, so "avx2,fma" and "avx2 " match nothing and the
// item goes. `r"avx2"` matches because the literal's value is compared, not its spelling. The
// filter covers the direct items of the copied module, not those of a module nested in it.
const FeatureCase kFeatureCases[] = {
    {"KeepMatchingAndRemoveAttribute", "\"avx2\"", "#[a] #[for_target_feature(\"avx2\")] struct S;",
     "#[a] struct S;"},
    {"DropOther", "\"avx2\"", "#[for_target_feature(\"fma\")] struct S;", ""},
    {"SeveralAllMustMatch", "\"avx2, fma\"",
     "#[for_target_feature(\"avx2\")] #[for_target_feature(\"fma\")] struct S;", "struct S;"},
    {"OthersKeepTheirOrder", "\"avx2, fma\"",
     "#[a] #[for_target_feature(\"avx2\")] #[b] #[for_target_feature(\"fma\")] #[c] struct S;",
     "#[a] #[b] #[c] struct S;"},
    {"SeveralOneMissing", "\"avx2\"",
     "#[for_target_feature(\"avx2\")] #[for_target_feature(\"fma\")] struct S;", ""},
    {"ValueComparedWhole", "\"avx2, fma\"", "#[for_target_feature(\"avx2,fma\")] struct S;", ""},
    {"TrailingSpaceDoesNotMatch", "\"avx2\"", "#[for_target_feature(\"avx2 \")] struct S;", ""},
    {"BracketsAndBraces", "\"avx2\"",
     "#[for_target_feature[\"avx2\"]] struct A; #[for_target_feature{r\"avx2\"}] struct B;",
     "struct A; struct B;"},
    {"NameValueAndPathFormsLeftAlone", "\"avx2\"",
     "#[for_target_feature = \"fma\"] struct A; #[for_target_feature] struct B;",
     "#[for_target_feature = \"fma\"] struct A; #[for_target_feature] struct B;"},
    {"NestedModuleKeepsItsAttributes", "\"avx2\"",
     "mod n { #[for_target_feature(\"fma\")] struct S; }",
     "mod n { #[for_target_feature(\"fma\")] struct S; }"},
};

INSTANTIATE_TEST_SUITE_P(All, FeatureLists, ::testing::ValuesIn(kFeatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected text is that of a plain `f`, so an attribute left on the wrapper or on the inner
// function would fail the test.
TEST(FeatureLists, RemovedBeforeTheFunctionIsJudged) {
  Expanded e = expand(
      R"(#[unsafe_target_feature_specialize("avx2")] mod m { #[for_target_feature("avx2")] fn f() {} })");
  EXPECT_EQ(e.text(), canonical("mod m_avx2 { " + free_fn("f") + " }"));
}

// `mod m { #[for_target_feature(` takes 29 columns, so 30 is the first token inside the group, or
// its closing parenthesis when it is empty; after `"a"` the comma is at 33. In
// `RawTokenItemAtModule` the culprit is `fn f();`, yet the error points at the module's first
// token, the `#` of `#[a]`. With a condition the same refusal is reported at `0:0`.
const ErrorCase kFeatureErrors[] = {
    {"EmptyGroupAtClose",
     "#[unsafe_target_feature_specialize(\"avx2\")]\nmod m { #[for_target_feature()] struct S; }",
     "2:30 unexpected end of input, expected string literal"},
    {"IdentInGroup",
     "#[unsafe_target_feature_specialize(\"avx2\")]\nmod m { #[for_target_feature(avx2)] struct S; "
     "}",
     "2:30 expected string literal"},
    {"NestedGroupAtOpen",
     "#[unsafe_target_feature_specialize(\"avx2\")]\nmod m { #[for_target_feature((\"a\"))] struct "
     "S; }",
     "2:30 expected string literal"},
    {"SecondLiteral",
     "#[unsafe_target_feature_specialize(\"avx2\")]\nmod m { #[for_target_feature(\"a\", \"b\")] "
     "struct S; }",
     "2:33 unexpected token"},
    {"RawTokenItemAtModule",
     "#[unsafe_target_feature_specialize(\"avx2\")]\n#[a] pub mod m { fn ok() {} fn f(); }",
     ERR("2:1")},
    {"RawTokenItemAtConditionAttribute",
     "#[unsafe_target_feature_specialize(conditional(\"avx2\", unix))]\npub mod m { fn f(); }",
     ERR("0:0")},
};

// Runs the `Rejections` body again under another prefix, which is why `SecondLiteral` can be a
// name in both tables.
INSTANTIATE_TEST_SUITE_P(FeatureLists, Rejections, ::testing::ValuesIn(kFeatureErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the `RawTokenItem` cases: a function without a body is refused in a specialized
// copy but printed back here.
TEST(Modules, RawTokenItemPassesThroughWithoutFeatureList) {
  EXPECT_EQ(expand("#[unsafe_target_feature(\"avx2\")] mod m { fn f(); }").text(),
            canonical("mod m { fn f(); }"));
}

}  // namespace
}  // namespace morvith::testing
