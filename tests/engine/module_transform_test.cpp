// Modules: every direct item through its transformation in place, errors standing in the item's
// place, and the feature-list rules of specialized copies.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

// `fn NAME() {}` as the free form expands it under "avx2".
std::string free_fn(const std::string& name) {
  // Unlike a method in an impl block, a free function needs no helper trait: the unsafe `_impl_`
  // function is nested directly in the wrapper that calls it. `free_fn("ok")` gives a wrapper `ok`
  // around `_impl_ok`.
  return "#[inline(always)] fn " + name +
         "() { #[target_feature(enable = \"avx2\")] unsafe fn _impl_" + name +
         "() {} unsafe { _impl_" + name + "() } }";
}

// `const fn f` is refused, but the error takes just its place: `ok` before it is still transformed
// and `S` after it is still printed.
TEST(Modules, ErrorStandsInPlaceAndTheRestIsEmitted) {
  Expanded e =
      expand("#[unsafe_target_feature(\"avx2\")]\nmod m { fn ok() {} const fn f() {} struct S; }");
  EXPECT_EQ(e.text(),
            canonical("mod m { " + free_fn("ok") +
                      " ::core::compile_error!{\"unsupported by #[unsafe_target_feature(...)]\"}"
                      " struct S; }"));
}

// `f` lies two modules below the attribute and is still wrapped under the outer feature. The
// `use`, `const`, `enum` and inner attribute around it come back unchanged and in order.
TEST(Modules, NestedModulesAreTransformedToAnyDepth) {
  Expanded e = expand(R"(#[unsafe_target_feature("avx2")]
    pub mod a { #![allow(unused)] use x::y; mod b { mod c { fn f() {} } const C: u8 = 0; } enum E {} })");
  EXPECT_EQ(e.text(), canonical("pub mod a { #![allow(unused)] use x::y; mod b { mod c { " +
                                free_fn("f") + " } const C: u8 = 0; } enum E {} }"));
}

// A module without a body has nothing to transform, so the output differs from the input just by
// the consumed attribute.
TEST(Modules, WithoutBodyAndWithoutFeatureListForTargetFeatureStays) {
  EXPECT_EQ(expand("#[unsafe_target_feature(\"avx2\")] pub(crate) mod m;").text(),
            canonical("pub(crate) mod m;"));
  // Without a feature list nothing about for_target_feature is read, even when malformed.
  Expanded e =
      expand(R"(#[unsafe_target_feature("avx2")] mod m { #[for_target_feature(1, 2)] struct S; })");
  EXPECT_EQ(e.text(), canonical("mod m { #[for_target_feature(1, 2)] struct S; }"));
}

// A function without a body is no error here and is printed as it stands. With a feature list the
// same item is refused, as the `RawTokenItem` cases in `kFeatureErrors` show.
TEST(Modules, RawTokenItemPassesThroughWithoutFeatureList) {
  EXPECT_EQ(expand("#[unsafe_target_feature(\"avx2\")] mod m { fn f(); }").text(),
            canonical("mod m { fn f(); }"));
}

class ModuleRejections : public ::testing::TestWithParam<ErrorCase> {};

// Also runs the feature-list errors further down, which are a second instantiation of this suite.
TEST_P(ModuleRejections, ReportAtTheirAnchor) {
  EXPECT_EQ(expand(GetParam().source).error(), GetParam().error);
}

// The columns point at the refused item, not at the module: `const` is at 2:20, after `mod m { fn
// ok() {} `, and `default` at 2:9.
const ErrorCase kModuleRejections[] = {
    // A function error in a module stands in the function's place; the module is emitted.
    {"FunctionErrorInModule",
     "#[unsafe_target_feature(\"avx2\")]\nmod m { fn ok() {} const fn f() {} struct S; }",
     UNSUPPORTED_AT("2:20")},
    {"DefaultImplInModule",
     "#[unsafe_target_feature(\"avx2\")]\nmod m { default impl S {} fn ok() {} }",
     UNSUPPORTED_AT("2:9")},
};

INSTANTIATE_TEST_SUITE_P(All, ModuleRejections, ::testing::ValuesIn(kModuleRejections), case_name);

// Feature lists reach process_mod only through the specialized copies; these cases use one copy.
struct FeatureCase {
  const char* name;
  // Pasted between the parentheses of the specialize attribute, so it brings its own quotes.
  const char* args;
  const char* body;
  // The features are joined to the module name with underscores: `"avx2, fma"` on `m` gives
  // `m_avx2_fma`.
  const char* copy;           // the copy's module name
  const char* expected_body;  // the copy's body, "" when the item is left out
};

class FeatureLists : public ::testing::TestWithParam<FeatureCase> {};

// The whole output is compared, so an item that should be dropped must leave nothing behind, and
// the renamed copy must be the one module printed.
TEST_P(FeatureLists, KeepOrDropItems) {
  const FeatureCase& c = GetParam();
  Expanded e = expand(std::string("#[unsafe_target_feature_specialize(") + c.args + ")] mod m { " +
                      c.body + " }");
  EXPECT_EQ(e.text(), canonical(std::string("mod ") + c.copy + " { " + c.expected_body + " }"));
}

// An item stays if each of its `for_target_feature` values is in the copy's list. With `"avx2"`
// alone, an item asking for both `avx2` and `fma` is dropped. Matching attributes are removed and
// the others keep their order. The value is compared as one piece, so `"avx2,fma"` equals neither
// entry of the list, but `r"avx2"` matches because its value counts and not its spelling. The
// forms without a group are not conditions and are printed back, and a nested module is not
// filtered by the list.
const FeatureCase kFeatureCases[] = {
    {"KeepMatchingAndRemoveAttribute", "\"avx2\"", "#[a] #[for_target_feature(\"avx2\")] struct S;",
     "m_avx2", "#[a] struct S;"},
    {"DropOther", "\"avx2\"", "#[for_target_feature(\"fma\")] struct S;", "m_avx2", ""},
    {"SeveralAllMustMatch", "\"avx2, fma\"",
     "#[for_target_feature(\"avx2\")] #[for_target_feature(\"fma\")] struct S;", "m_avx2_fma",
     "struct S;"},
    {"OthersKeepTheirOrder", "\"avx2, fma\"",
     "#[a] #[for_target_feature(\"avx2\")] #[b] #[for_target_feature(\"fma\")] #[c] struct S;",
     "m_avx2_fma", "#[a] #[b] #[c] struct S;"},
    {"SeveralOneMissing", "\"avx2\"",
     "#[for_target_feature(\"avx2\")] #[for_target_feature(\"fma\")] struct S;", "m_avx2", ""},
    {"ValueComparedWhole", "\"avx2, fma\"", "#[for_target_feature(\"avx2,fma\")] struct S;",
     "m_avx2_fma", ""},
    {"TrailingSpaceDoesNotMatch", "\"avx2\"", "#[for_target_feature(\"avx2 \")] struct S;",
     "m_avx2", ""},
    {"BracketsAndBraces", "\"avx2\"",
     "#[for_target_feature[\"avx2\"]] struct A; #[for_target_feature{r\"avx2\"}] struct B;",
     "m_avx2", "struct A; struct B;"},
    {"NameValueAndPathFormsLeftAlone", "\"avx2\"",
     "#[for_target_feature = \"fma\"] struct A; #[for_target_feature] struct B;", "m_avx2",
     "#[for_target_feature = \"fma\"] struct A; #[for_target_feature] struct B;"},
    {"NestedModuleKeepsItsAttributes", "\"avx2\"",
     "mod n { #[for_target_feature(\"fma\")] struct S; }", "m_avx2",
     "mod n { #[for_target_feature(\"fma\")] struct S; }"},
};

// Takes the test name from the `name` field, so these names must be unique and made of characters
// googletest accepts.
INSTANTIATE_TEST_SUITE_P(All, FeatureLists, ::testing::ValuesIn(kFeatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The attribute must be gone before the function is transformed. The result is the plain expansion
// of `f`, with no trace of the condition on the wrapper or on the inner function.
TEST(FeatureLists, RemovedBeforeTheFunctionIsJudged) {
  Expanded e = expand(
      R"(#[unsafe_target_feature_specialize("avx2")] mod m { #[for_target_feature("avx2")] fn f() {} })");
  EXPECT_EQ(e.text(), canonical("mod m_avx2 { " + free_fn("f") + " }"));
}

// With `mod m { ` before it, the group's opening parenthesis is at column 29, so what stands first
// inside it is at 2:30. For an empty group that is the closing parenthesis. In `("a", "b")` the
// first literal is accepted and the comma at 2:33 is the unexpected token. An item without a body
// is blamed on the whole module, whose first attribute starts at 2:1. In the conditional form the
// anchor is 0:0, which is no place in the source.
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
     UNSUPPORTED_AT("2:1")},
    {"RawTokenItemAtConditionAttribute",
     "#[unsafe_target_feature_specialize(conditional(\"avx2\", unix))]\npub mod m { fn f(); }",
     UNSUPPORTED_AT("0:0")},
};

// Adds these cases to the existing suite under a second prefix. Two instantiations of one suite
// need different prefixes, and `All` is already taken.
INSTANTIATE_TEST_SUITE_P(FeatureLists, ModuleRejections, ::testing::ValuesIn(kFeatureErrors),
                         case_name);

}  // namespace
}  // namespace morvith::testing
