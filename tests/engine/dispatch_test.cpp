// dispatch!: the generated chooser, how arguments are forwarded, which arms get a run-time check,
// and where its refusals anchor (the compile-fail fixtures show the same through rustc).
#include <gtest/gtest.h>

#include <algorithm>

#include "checks/copy_check.h"
#include "features/target_features.h"
#include "harness/expansion.h"
#include "syntax/reader.h"

namespace morvith::testing {
namespace {

// `dispatch! { $fn_head { $arms } }`
std::string use(const std::string& fn_head, const std::string& arms) {
  // The head starts at column 13 and the arms at column 16 plus the head's length, which the
  // columns expected below rely on. `fn f()` has 6 characters, so its arms start at 22; `fn f(x:
  // u8) -> u8` has 17, so they start at 33.
  return "dispatch! { " + fn_head + " { " + arms + " } }";
}

// Two bare predicates without an `any(...)` around them, so that the text can be joined with a
// further predicate in the same `any`, as the early reference to the second arm needs.
constexpr const char* kX86 = "target_arch = \"x86\", target_arch = \"x86_64\"";

TEST(Dispatch, ChoosesTheFirstArmTakenAtCompileTimeOrDetectedAtRunTime) {
  Expanded e = expand(
      "dispatch! { #[doc = \" d\"] pub fn dot(a: &[f32], b: &[f32]) -> f32 { "
      "\"avx2, fma\" => k_avx2_fma::dot, #[cfg(unix)] \"sse4.1\" => k_sse4_1::dot, "
      "_ => scalar::dot, } }");
  ASSERT_EQ(e.error(), "");
  const std::string avx2_fma = "all(target_feature = \"avx2\", target_feature = \"fma\")";
  const std::string sse4_1 = "all(target_feature = \"sse4.1\")";
  const std::string std_use = "__morvith_std :: arch :: is_x86_feature_detected !";
  const std::string x86 = "#[cfg(any(" + std::string(kX86) + "))] ";
  const std::string atomic = "__morvith_std::sync::atomic::";
  const std::string arm = "__MorvithArm::";
  // Each guard names its own arm's features once; the arms an earlier arm can compile out are
  // referenced first, where their paths resolve. The detection runs once, out of line, in the
  // same nesting, and the body compares the cached choice.
  const std::string head = "#[doc = \" d\"] pub fn dot(a: &[f32], b: &[f32]) -> f32 {" + x86 +
                           "#[allow(unused_imports)] use ::std as __morvith_std; "
                           "#[cfg(unix)] #[cfg(any(" +
                           std::string(kX86) + ", " + sse4_1 +
                           "))] "
                           "{ if false { return k_sse4_1::dot(a, b); } } "
                           "{ if false { return scalar::dot(a, b); } } ";
  // The choosing function returns `NoneDetected` as soon as it reaches an arm enabled at compile
  // time. That arm needs no detection, and the body returns from it by `cfg` without looking at
  // the number. With `sse4.1` enabled, for instance, only `avx2` and `fma` are still detected.
  const std::string choosing =
      x86 + "#[allow(dead_code)] enum __MorvithArm { Unknown, NoneDetected, Arm0, Arm1, } " + x86 +
      "#[allow(dead_code)] static __MORVITH_ARM: " + atomic + "AtomicUsize = " + atomic +
      "AtomicUsize::new(" + arm + "Unknown as usize); " + x86 +
      "#[allow(dead_code)] #[cold] #[inline(never)] fn __morvith_choose() -> usize { "
      "#[cfg(" +
      avx2_fma + ")] { return " + arm +
      "NoneDetected as usize; } "
      "#[cfg(not(" +
      avx2_fma + "))] { " + x86 + "{ if " + std_use + "(\"avx2\") && " + std_use +
      "(\"fma\") { return " + arm +
      "Arm0 as usize; } } "
      "#[cfg(unix)] #[cfg(" +
      sse4_1 + ")] { return " + arm +
      "NoneDetected as usize; } "
      "#[cfg(not(all(all(unix), target_feature = \"sse4.1\")))] { #[cfg(unix)] " +
      x86 + "{ if " + std_use + "(\"sse4.1\") { return " + arm +
      "Arm1 as usize; } } "
      "return " +
      arm + "NoneDetected as usize; } } } ";
  // `Unknown` stands for a choice not made yet: the first call runs `__morvith_choose` and stores
  // its answer, and later calls only load and compare. Load and store are separate steps with no
  // lock, so first calls on several threads may each run the detection.
  const std::string cached =
      x86 +
      "#[allow(unused_variables)] let __morvith_arm: usize = { let __morvith_arm = "
      "__MORVITH_ARM.load(" +
      atomic + "Ordering::Relaxed); if __morvith_arm == " + arm +
      "Unknown as usize { let __morvith_arm = __morvith_choose(); "
      "__MORVITH_ARM.store(__morvith_arm, " +
      atomic +
      "Ordering::Relaxed); __morvith_arm } "
      "else { __morvith_arm } }; ";
  // The second arm's negated condition must include its own `cfg(unix)`. On a target with `sse4.1`
  // but without `unix`, the arm's compile-time return is removed; negating the feature alone would
  // remove the block with the fallback too, and the function would end without a value.
  const std::string body =
      "#[cfg(" + avx2_fma +
      ")] { return k_avx2_fma::dot(a, b); } "
      "#[cfg(not(" +
      avx2_fma + "))] { " + cached + x86 + "{ if __morvith_arm == " + arm +
      "Arm0 as usize { return k_avx2_fma::dot(a, b); } } "
      "#[cfg(unix)] #[cfg(" +
      sse4_1 +
      ")] { return k_sse4_1::dot(a, b); } "
      "#[cfg(not(all(all(unix), target_feature = \"sse4.1\")))] { #[cfg(unix)] " +
      x86 + "{ if __morvith_arm == " + arm +
      "Arm1 as usize { return k_sse4_1::dot(a, b); } } "
      "return scalar::dot(a, b); } } }";
  EXPECT_EQ(e.text(), canonical(head + choosing + body));
}

// With no arm before it the fallback cannot be compiled out, so the exact comparison allows no
// early reference, no import of std, no cached choice and no `cfg` around the call.
TEST(Dispatch, FallbackAloneIsAPlainCall) {
  Expanded e = expand(use("fn f(x: u8) -> u8", "_ => g"));
  EXPECT_EQ(e.text(), canonical("fn f(x: u8) -> u8 { return g(x); }"));
}

// An `unsafe` arm's call stands in an `unsafe` block, at compile time and at run time alike.
TEST(Dispatch, UnsafeArmsAreCalledInAnUnsafeBlock) {
  Expanded e = expand(use("fn f(x: u8) -> u8", "\"avx2\" => unsafe m::g, _ => unsafe h"));
  ASSERT_EQ(e.error(), "");
  const std::string text = e.text();
  const std::string call = canonical("return unsafe { m::g(x) };");
  EXPECT_NE(text.find(call), std::string::npos);
  // Searching again from one character past the first match demands a second call: one is the
  // compile-time return, the other follows the run-time check.
  EXPECT_NE(text.find(call, text.find(call) + 1), std::string::npos);
  // The brace directly before `return` picks out the early `if false` reference to the fallback.
  // The fallback's real call comes after the closing brace of the run-time check, so this text
  // does not match it.
  EXPECT_NE(text.find(canonical("{ return unsafe { h(x) }; }")), std::string::npos);
  // Each `unsafe` on its arm's path (`g` at 1:53, `h` at 1:68), where rustc's lints point.
  for (const syntax::FlatToken& t : e.tokens()) {
    // The arms start at column 33, so the keywords as written stand at 1:43 and 1:61. Finding only
    // 53 and 68 shows that the generated keywords take their position from the last segment of the
    // path, not from the `unsafe` in the input.
    if (t.text != "unsafe") continue;
    const std::string at = std::to_string(t.at.line) + ":" + std::to_string(t.at.column);
    EXPECT_TRUE(at == "1:53" || at == "1:68") << at;
  }
}

TEST(Dispatch, ForwardsReceiverAndArgumentsByName) {
  // The wrapper only hands its arguments on, so `mut` on a binding is dropped; kept, it would draw
  // rustc's unused `mut` warning. A `_` parameter cannot be used as an expression, so it gets a
  // name that the call can pass. Generics, the `where` clause and the arm's path stay as written.
  Expanded e =
      expand(use("pub fn f<T: Copy>(mut self, _: u8, mut x: T, y: &mut [T]) -> T where T: Default",
                 "_ => <Self as Tr<T>>::g::<T>"));
  EXPECT_EQ(e.text(), canonical("pub fn f<T: Copy>(self, __arg_1__: u8, x: T, y: &mut [T]) -> T "
                                "where T: Default { return <Self as Tr<T>>::g::<T>(self, "
                                "__arg_1__, x, y); }"));
  // Here `mut` belongs to the receiver's reference type and not to a binding, so it has to stay
  // along with the lifetime.
  e = expand(use("fn f(&'a mut self)", "_ => Self::g"));
  EXPECT_EQ(e.text(), canonical("fn f(&'a mut self) { return Self::g(self); }"));
}

// The call's parentheses carry the path's span, so rustc's errors about the call point at the arm.
TEST(Dispatch, CallParenthesesAnchorAtThePath) {
  Expanded e = expand(use("fn f()", "\"avx2\" => m::g, _ => h"));
  morvith::Vec<syntax::FlatToken> tokens = e.tokens();
  int calls = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    // Looking at the token before the parenthesis keeps only the calls of the two arms; the
    // signature's `f(`, the `cfg` lists and the detection macros are passed over. The loop starts
    // at 1 so that there is a token before the first one examined.
    if (tokens[i].text != "(" || (tokens[i - 1].text != "g" && tokens[i - 1].text != "h")) continue;
    ++calls;
    EXPECT_EQ(tokens[i].at.line, 1);
    EXPECT_EQ(tokens[i].at.column, tokens[i - 1].text == "g" ? 35 : 43) << i;
  }
  EXPECT_EQ(calls, 4);  // `g` at compile time and at run time, `h` referenced and called
  // The run-time check stands on the arm's literal: rustc's errors about it point there.
  EXPECT_EQ(position_of(e, "is_x86_feature_detected"), "1:22");
  for (size_t i = 0; i + 3 < tokens.size(); ++i) {
    // A `::` is two punctuation tokens, so the segment after `__morvith_std` is three tokens on.
    // Asking for `arch` leaves out the import itself and the `sync::atomic` paths, whose positions
    // are not checked here.
    if (tokens[i].text == "__morvith_std" && tokens[i + 3].text == "arch") {
      EXPECT_EQ(tokens[i].at.line, 1);
      EXPECT_EQ(tokens[i].at.column, 22);
    }
  }
}

struct DetectCase {
  const char* name;
  const char* features;
  const char* checks;  // the detection macros the arm calls, in order
};

class RunTimeChecks : public ::testing::TestWithParam<DetectCase> {};

// An arm is checked at run time by every detection macro that accepts all its features, and at
// compile time only otherwise.
TEST_P(RunTimeChecks, UseTheMacrosThatKnowEveryFeature) {
  Expanded e = expand(use("fn f()", "\"" + std::string(GetParam().features) + "\" => g, _ => h"));
  ASSERT_EQ(e.error(), "");
  std::string text = e.text();
  std::string checks;
  // Each hit is widened back to the preceding space, which turns `is_x86_feature_detected` into
  // `is_x86`. An arm with two features calls the same macro twice, so a name already collected is
  // not added again. The substring test is enough because neither `is_x86` nor `is_aarch64`
  // contains the other.
  for (size_t at = 0; (at = text.find("_feature_detected", at)) != std::string::npos; ++at) {
    size_t start = text.rfind(' ', at) + 1;
    std::string name = text.substr(start, at - start);
    if (checks.find(name) == std::string::npos) checks += (checks.empty() ? "" : " ") + name;
  }
  EXPECT_EQ(checks, GetParam().checks);
  // The import of std must be there exactly when some check uses it, so an arm decided at compile
  // time alone must not bring it in.
  EXPECT_EQ(text.find("use :: std") != std::string::npos, checks != "");
}

// One macro has to accept the whole list: `aes` is known to two macros and gets both checks, while
// `avx2,neon` has no macro that knows both names and gets none.
const DetectCase kDetectCases[] = {
    {"X86", "avx2,sse4.2", "is_x86"},
    {"Aarch64", "neon,sve2-aes", "is_aarch64"},
    {"BothArchitectures", "aes", "is_x86 is_aarch64"},
    {"X86MacroRefusesX87", "avx2,x87", ""},
    {"EveryMacroRefusesCrtStatic", "crt-static", ""},
    {"MixedArchitectures", "avx2,neon", ""},
    {"NoMacroForWasm", "simd128", ""},
};

// GoogleTest appends the case name to the test name, so each name must be unique within its table
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(All, RunTimeChecks, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A name only the detection macro knows is never enabled at compile time; rustc would warn about
// it in a `cfg`.
TEST(Dispatch, DetectedOnlyNamesAreNeverEnabledAtCompileTime) {
  Expanded e = expand(use("fn f()", "\"aes,pmull\" => g, _ => h"));
  ASSERT_EQ(e.error(), "");
  // `any()` with no predicates is false in a `cfg`, so putting it in place of `pmull` makes the
  // whole `all(...)` false without naming a feature rustc does not know.
  EXPECT_NE(e.text().find(canonical("#[cfg(all(target_feature = \"aes\", any()))]")),
            std::string::npos);
  EXPECT_EQ(e.text().find("\"pmull\")]"), std::string::npos);
  EXPECT_NE(e.text().find(canonical("is_aarch64_feature_detected!(\"pmull\")")), std::string::npos);
}

TEST(Dispatch, ImportOfStdNamesOnlyTheArchitecturesThatCheck) {
  Expanded e = expand(use("fn f()", "\"neon\" => g, \"avx2\" => g, _ => h"));
  EXPECT_NE(e.text().find(canonical("#[cfg(any(target_arch = \"x86\", target_arch = \"x86_64\", "
                                    "target_arch = \"aarch64\"))]")),
            std::string::npos);
  // The text `use :: std as ` is 14 characters long, so the sum is where the name stands in the
  // last import. Being equal to the first mention of the name, it shows that there is a single
  // import and that it comes before every use.
  EXPECT_EQ(e.text().find("__morvith_std"), e.text().rfind("use :: std as __morvith_std") + 14);
}

TEST(TargetFeatures, TablesAgreeWithRustcAndTheStandardLibrary) {
  for (const char* name : {"sse4.1", "avx2", "neon", "simd128", "bulk-memory", "crt-static"}) {
    EXPECT_TRUE(is_known_feature(name)) << name;
  }
  // Names are matched exactly: another case, an underscore for the dot or a leading `+` makes a
  // name unknown.
  for (const char* name : {"", "avx3", "AVX2", "sse4_1", "+avx2"}) {
    EXPECT_FALSE(is_known_feature(name)) << name;
  }
  EXPECT_TRUE(detects(Detector::X86, "sse4.1"));
  EXPECT_TRUE(detects(Detector::X86, "amx-tile"));  // unstable for the macro, still accepted
  for (const char* refused : {"crt-static", "lahfsahf", "prfchw", "x87", "neon"}) {
    EXPECT_FALSE(detects(Detector::X86, refused)) << refused;
  }
  // Names the minimum Rust accepts: `tme` in `target_feature`, `pmull` in its detection macro.
  for (const char* name : {"tme", "pmull"}) EXPECT_TRUE(is_known_feature(name)) << name;
  EXPECT_TRUE(is_target_feature(Family::Aarch64, "tme"));
  EXPECT_FALSE(is_target_feature(Family::Aarch64, "pmull"));
  EXPECT_FALSE(is_target_feature(Family::X86, "crc"));
  // Implication follows chains and runs one way, from the larger feature to the smaller. `avx2`
  // brings in `sse4.1`, but `fma` is separate and must be listed by itself. The copy check's cases
  // below depend on this.
  EXPECT_TRUE(implies(Family::X86, "avx2", "sse4.1"));
  EXPECT_TRUE(implies(Family::X86, "sse4.1", "sse2"));
  EXPECT_FALSE(implies(Family::X86, "sse4.1", "avx"));
  EXPECT_FALSE(implies(Family::X86, "avx2", "fma"));
  EXPECT_TRUE(detects(Detector::Aarch64, "neon"));
  EXPECT_FALSE(detects(Detector::Aarch64, "v8.1a"));  // the macro refuses it at compile time
}

struct ErrorCase {
  const char* name;
  const char* arms;
  const char* error;
};

class ArmErrors : public ::testing::TestWithParam<ErrorCase> {};

// `dispatch! { fn f() { ` is 21 characters: arms start at column 22.
TEST_P(ArmErrors, ReportAtTheirAnchor) {
  EXPECT_EQ(expand(use("fn f()", GetParam().arms)).error(), GetParam().error);
}

// Errors about the feature text point at the whole literal, even when a single name in it is
// wrong. Errors about something absent point at the token found instead: after `"avx2" => g`,
// which fills columns 22 to 32, the closing brace is at 34.
const ErrorCase kArmErrors[] = {
    {"NoArms", "", "1:23 missing the last arm `_ => path`, called when no other arm is taken"},
    {"NoFallback", "\"avx2\" => g",
     "1:34 missing the last arm `_ => path`, called when no other arm is taken"},
    {"FallbackNotLast", "_ => g, \"avx2\" => g", "1:22 the `_` arm must be the last arm"},
    {"EmptyText", "\" \" => g, _ => h", "1:22 empty feature list"},
    {"TrailingComma", "\"avx2,\" => g, _ => h", "1:22 empty feature name in `avx2,`"},
    {"UnknownName", "\"sse4_1\" => g, _ => h", "1:22 unknown target feature `sse4_1`"},
    {"RawStringIsRead", "r\"nope\" => g, _ => h", "1:22 unknown target feature `nope`"},
    {"Suffixed", "\"sse2\"x => g, _ => h", "1:22 suffixes on string literals are invalid"},
    {"RawSuffixed", "r#\"sse2\"#x => g, _ => h", "1:22 suffixes on string literals are invalid"},
    {"UnsafeWithoutPath", "\"avx2\" => unsafe, _ => h", "1:38 expected path"},
    {"Number", "1 => g, _ => h", "1:22 expected string literal or `_`"},
    {"AttributesOnly", "#[cfg(unix)]",
     "1:35 unexpected end of input, expected string literal or `_`"},
    {"FatArrowSplit", "\"avx2\" = > g, _ => h", "1:29 expected `=>`"},
    {"NoPath", "\"avx2\" =>, _ => h", "1:31 expected path"},
    {"TypeStyleGenerics", "\"avx2\" => g<u8>, _ => h", "1:33 expected `,`"},
    {"BareCfg", "#[cfg] \"avx2\" => g, _ => h",
     "1:22 only `#[cfg(...)]` attributes can gate an arm"},
    {"CfgBrackets", "#[cfg[unix]] \"avx2\" => g, _ => h",
     "1:22 only `#[cfg(...)]` attributes can gate an arm"},
};

INSTANTIATE_TEST_SUITE_P(All, ArmErrors, ::testing::ValuesIn(kArmErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The warnings of the copy check over the items of `source` (modules and impl blocks searched),
// one "LINE:COL MESSAGE" each, against the copies of a module `kernel` specialized as
// `"sse2", "avx2, fma", "sse4.1"`.
morvith::Vec<std::string> copy_warnings(const std::string& source) {
  const morvith::Vec<NamedCopy> copies = {named_copy("kernel", {"sse2"}),
                                          named_copy("kernel", {"avx2", "fma"}),
                                          named_copy("kernel", {"sse4.1"})};
  syntax::LexError lex_error;
  std::unique_ptr<syntax::LexedSource> src = syntax::LexedSource::lex(source, &lex_error);
  // Failures come back as a list entry, so a source that does not lex or read shows up in the
  // comparison and cannot pass for one without warnings.
  if (!src) return {"does not lex: " + lex_error.message};
  syntax::TokenBuffer buffer(*src);
  syntax::Cursor c(buffer, src->top());
  auto items = syntax::parse_items(c);
  if (!items.ok()) return {"does not read: " + items.error().message};
  morvith::Vec<std::string> out;
  auto check = [&](const syntax::Tokens& rest) {
    for (const ArmCopyMismatch& m : check_dispatch_arms(buffer, rest, copies)) {
      syntax::LineCol at = src->position(m.at);
      out.push_back(std::to_string(at.line) + ":" + std::to_string(at.column) + " " + m.message);
    }
  };
  // A work list of item lists replaces recursion into nested modules. It holds pointers into
  // `items`, which is not modified during the walk, so they stay valid. Lists are taken from the
  // back, not in source order, hence the sort at the end.
  morvith::Vec<const morvith::Vec<syntax::Item>*> lists = {&*items};
  while (!lists.empty()) {
    const morvith::Vec<syntax::Item>& list = *lists.back();
    lists.pop_back();
    for (const syntax::Item& item : list) {
      check(item.rest);
      if (const syntax::ModItem* mod = item.mod()) lists.push_back(&mod->items);
      if (!item.impl()) continue;
      for (const syntax::ImplItem& impl_item : item.impl()->items) check(impl_item.rest);
    }
  }
  std::sort(out.begin(), out.end());  // source order, as `--check` prints them (single digits)
  return out;
}

TEST(DispatchCopyCheck, NamedCopiesTakeTheSpecializedNames) {
  // The name keeps the features in the order written, repeats included, while the feature list is
  // sorted and has each feature once.
  NamedCopy copy = named_copy("kernel", {"fma", "avx2", "fma"});
  EXPECT_EQ(copy.name, "kernel_fma_avx2_fma");
  EXPECT_EQ(copy.features, (FeatureList{"avx2", "fma"}));
  // A dot cannot stand in a Rust identifier, so it becomes an underscore in the name.
  EXPECT_EQ(named_copy("m", {"sse4.1"}).name, "m_sse4_1");
}

TEST(DispatchCopyCheck, ArmsMustCheckEveryFeatureOfTheCopyTheyCall) {
  // The accepted arms cover a different feature order, an extra feature (`bmi2`), a path starting
  // with `crate::`, and implied features: `avx2` covers the `sse4.1` copy and `sse4.2` the `sse2`
  // one. Only the `_` arm of `more`, which checks nothing yet calls the `sse4.1` copy, is
  // reported, at the `_` itself in column 96.
  const std::string source =
      "mod outer {\n"
      "dispatch! { fn good() { \"fma,avx2\" => kernel_avx2_fma::dot, \"sse4.1\" => "
      "crate::kernel_sse4_1::dot, \"sse2\" => kernel_sse2::dot, _ => scalar::dot } }\n"
      "dispatch! { fn more() { \"avx2,fma,bmi2\" => kernel_avx2_fma::dot, \"avx2\" => "
      "kernel_sse4_1::dot, _ => kernel_sse4_1::dot } }\n"
      "}\n"
      "impl S { morvith_derive::dispatch! { fn m(&self) { \"sse4.2\" => kernel_sse2::dot, "
      "_ => Self::f } } }\n"
      "// Refused by the expansion itself, or not a copy of the file: nothing to add.\n"
      "dispatch! { fn typo() { \"sse2\" => kernel_sse4_1::dot, _ => scalar::dot } }\n"
      "dispatch! { fn other() { \"avx2\" => elsewhere_sse2::dot, _ => kernel::dot } }\n"
      "dispatch! { fn broken() { \"avx2\" => kernel_sse2::dot } }\n";
  EXPECT_EQ(copy_warnings(source),
            (morvith::Vec<std::string>{
                "3:96 the `_` arm is called with no check, but its path names the copy of module "
                "`kernel` for `sse4.1`",
            }));
}

}  // namespace
}  // namespace morvith::testing
