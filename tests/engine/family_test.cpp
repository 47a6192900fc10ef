// The family form of unsafe_target_feature_specialize: the copies as without it, then a module of
// choosers; which functions get one, and how the fallback path is read.
#include <gtest/gtest.h>

#include "harness/expansion.h"

namespace morvith::testing {
namespace {

// The module of choosers that `dispatch(fallback = $fallback)` adds after the copies of `item`
// for the features `copies`; the copies must be those made without it.
std::string family(const std::string& copies, const std::string& fallback,
                   const std::string& item) {
  const std::string head = "#[unsafe_target_feature_specialize(" + copies;
  const std::string without = expand(head + ")] " + item).text();
  Expanded e = expand(head + ", dispatch(fallback = " + fallback + "))] " + item);
  EXPECT_EQ(e.error(), "");
  std::string text = e.text();
  EXPECT_EQ(text.compare(0, without.size(), without), 0) << text;
  size_t start = text.find_first_not_of(' ', std::min(without.size(), text.size()));
  return start == std::string::npos ? "" : text.substr(start);
}

// The module holds the `use` items and, per function, the chooser `dispatch!` makes from the
// copies' arms and the fallback.
TEST(Family, ChooserPerFunctionBesideTheCopies) {
  const std::string chooser =
      expand(
          "dispatch! { #[inline] pub fn f<T>(x: T) -> T { \"avx2\" => super::m_avx2::f, "
          "_ => super::s::f } }")
          .text();
  EXPECT_EQ(family("\"avx2\"", "s",
                   "#[doc = \"d\"] #[cfg(x)] #[allow(y)] pub mod m { use a::b; struct S; "
                   "#[for_target_feature(\"avx2\")] #[inline] pub fn f<T>(x: T) -> T { x } }"),
            canonical("#[doc = \"d\"] #[cfg(x)] pub mod m { #[allow(unused_imports)] use a::b; " +
                      chooser + " }"));
}

TEST(Family, ConditionalCopiesAndCopiesWithoutTheFunction) {
  std::string text = family("\"avx2\", conditional(\"sse4.1\", unix), \"sse2\"", "s",
                            "mod m { #[for_target_feature(\"sse4.1\")] pub fn f() {} "
                            "#[for_target_feature(\"avx2\")] pub fn f() {} }");
  // One chooser for both functions named `f`, with arms for the copies that keep one.
  EXPECT_EQ(text.find("fn f"), text.rfind("fn f"));
  EXPECT_NE(text.find("m_avx2 :: f"), std::string::npos);
  EXPECT_NE(text.find(canonical("#[cfg(unix)] #[cfg(all(target_feature = \"sse4.1\"))] "
                                "{ return super::m_sse4_1::f(); }")),
            std::string::npos);
  EXPECT_EQ(text.find("m_sse2"), std::string::npos);
}

struct EntryCase {
  const char* name;
  const char* item;
  bool chooser;
};

class EntryPoints : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryPoints, OnlyPublicSafeFreeFunctions) {
  std::string text = family("\"avx2\"", "s", "mod m { " + std::string(GetParam().item) + " }");
  EXPECT_EQ(text.find("fn f") != std::string::npos, GetParam().chooser) << text;
}

const EntryCase kEntryCases[] = {
    {"Public", "pub fn f() {}", true},        {"Restricted", "pub(crate) fn f() {}", true},
    {"Private", "fn f() {}", false},          {"Unsafe", "pub unsafe fn f() {}", false},
    {"Test", "#[test] pub fn f() {}", false}, {"ImplItem", "impl S { pub fn f(&self) {} }", false},
};

INSTANTIATE_TEST_SUITE_P(All, EntryPoints, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
  const char* name;
  const char* path;
  const char* call;
};

class FallbackPaths : public ::testing::TestWithParam<FallbackCase> {};

// The path is read where the annotated module stands, so that `scalar` is its sibling.
TEST_P(FallbackPaths, ReadBesideTheAnnotatedModule) {
  std::string text = family("\"avx2\"", GetParam().path, "mod m { pub fn f() {} }");
  EXPECT_NE(text.find(canonical(std::string("return ") + GetParam().call + "();")),
            std::string::npos)
      << text;
}

const FallbackCase kFallbackCases[] = {
    {"Relative", "scalar", "super::scalar::f"},
    {"Nested", "a::b", "super::a::b::f"},
    {"SelfPrefix", "self::scalar", "super::scalar::f"},
    {"SuperPrefix", "super::scalar", "super::super::scalar::f"},
    {"CratePrefix", "crate::scalar", "crate::scalar::f"},
    {"Global", "::scalar", "::scalar::f"},
};

INSTANTIATE_TEST_SUITE_P(All, FallbackPaths, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvith::testing
