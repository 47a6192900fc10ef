// The x86-64 levels as the compiling rustc names them, in each place a feature text is read, and
// how a path segment reads back as a copy's name.
#include <gtest/gtest.h>

#include <algorithm>

#include "dispatch/copy_names.h"
#include "features/levels.h"
#include "harness/expansion.h"

namespace morvith::testing {
namespace {

bool has(const FeatureList& list, const std::string& f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// The development build asks the rustc on PATH, which knows every level.
FeatureList level(const char* name) {
  std::optional<FeatureList> features = level_features(name);
  EXPECT_TRUE(features) << name;
  return features.value_or(FeatureList());
}

TEST(Levels, EachAddsToTheOneBelowAndLeavesTheBaselineOut) {
  const FeatureList v2 = level("x86-64-v2");
  const FeatureList v3 = level("x86-64-v3");
  const FeatureList v4 = level("x86-64-v4");
  for (const char* f : {"popcnt", "sse4.2"}) EXPECT_TRUE(has(v2, f)) << f;
  for (const char* f : {"avx2", "fma", "bmi2"}) EXPECT_TRUE(has(v3, f)) << f;
  EXPECT_TRUE(has(v4, "avx512f"));
  for (const std::string& f : v2) EXPECT_TRUE(has(v3, f)) << f;
  for (const std::string& f : v3) EXPECT_TRUE(has(v4, f)) << f;
  EXPECT_FALSE(has(v2, "sse2"));  // x86-64 itself has it
  for (const char* other : {"x86-64", "x86-64-v1", "x86-64-v5", "X86-64-V3"}) {
    EXPECT_FALSE(level_features(other)) << other;
  }
}

TEST(Levels, ExpandInPlaceOnceEachAndOnlyWhenNamed) {
  FeatureList expanded = expand_levels({"popcnt", "x86-64-v2", "aes"});
  EXPECT_EQ(expanded.front(), "popcnt");
  EXPECT_EQ(expanded.back(), "aes");
  EXPECT_EQ(std::count(expanded.begin(), expanded.end(), "popcnt"), 1);
  EXPECT_EQ(expanded.size(), level("x86-64-v2").size() + 1);
  // Without a level the list is the written one, repeats and empty pieces included.
  EXPECT_EQ(expand_levels({"avx2", "avx2", ""}), (FeatureList{"avx2", "avx2", ""}));
}

// In all three places the level stands for its features, and the copy keeps the written name.
TEST(Levels, StandForTheirFeaturesWhereverATextIsRead) {
  const std::string v3 = join_features(level("x86-64-v3"), ',');
  Expanded attr = expand("#[unsafe_target_feature(\"x86-64-v3\")] fn f() {}");
  EXPECT_NE(attr.text().find(canonical("#[target_feature(enable = \"" + v3 + "\")]")),
            std::string::npos);
  EXPECT_EQ(position_of(attr, "\"" + v3 + "\""), "1:25");

  Expanded copy = expand(
      "#[unsafe_target_feature_specialize(\"x86-64-v3\")] mod k { "
      "#[for_target_feature(\"avx2\")] fn kept() {} fn f() {} }");
  EXPECT_EQ(copy.error(), "");
  EXPECT_NE(copy.text().find("mod k_x86_64_v3"), std::string::npos);
  EXPECT_NE(copy.text().find("kept"), std::string::npos);  // `avx2` is among the copy's features
  EXPECT_NE(copy.text().find(canonical("#[target_feature(enable = \"" + v3 + "\")]")),
            std::string::npos);

  Expanded arm = expand("dispatch! { fn f() { \"x86-64-v3\" => k_x86_64_v3::f, _ => g } }");
  EXPECT_EQ(arm.error(), "");
  EXPECT_NE(arm.text().find(canonical("target_feature = \"avx2\", target_feature = \"bmi1\"")),
            std::string::npos);
  EXPECT_EQ(expand("dispatch! { fn f() { \"avx2\" => k_x86_64_v3::f, _ => g } }").error(),
            "1:32 `k_x86_64_v3` names the copy made for `" + v3 +
                "`, but this arm does not check `" +
                join_features(unchecked_features(Family::X86, {"avx2"}, level("x86-64-v3")), ',') +
                "` (it checks `avx2`)");
}

struct ReadCase {
  const char* segment;
  Family family;
  const char* features;  // joined by `,`; null: no copy
};

TEST(CopyNames, ReadTheLongestRunOfTrailingFeatureNames) {
  const ReadCase cases[] = {
      {"kernel_avx2", Family::X86, "avx2"},
      {"kernel_avx2_fma", Family::X86, "avx2,fma"},
      {"kernel_sse4_1", Family::X86, "sse4.1"},
      {"my_kernel_sse2", Family::X86, "sse2"},
      {"k__avx2", Family::X86, "avx2"},
      {"kernel_amx_bf16", Family::X86, "amx-bf16"},
      {"blur_crc", Family::X86, nullptr},  // no x86 feature
      {"blur_crc", Family::Aarch64, "crc"},
      {"kernel_pmull", Family::Aarch64, nullptr},  // detected, but no copy is made for it
      {"avx2", Family::X86, nullptr},              // nothing left for the module
      {"_avx2", Family::X86, nullptr},
      {"kernel", Family::X86, nullptr},
      {"kernel_avx2x", Family::X86, nullptr},
  };
  for (const ReadCase& c : cases) {
    std::optional<FeatureList> read = copy_features(c.segment, c.family);
    EXPECT_EQ(read ? join_features(*read, ',') : "none", c.features ? c.features : "none")
        << c.segment;
  }
}

struct ArmCase {
  const char* arms;
  const char* error;  // "" when the arms are accepted
};

// `dispatch! { fn f() { ` is 21 characters: arms start at column 22.
TEST(CopyNames, AnArmMustCheckEveryFeatureOfTheCopyItsPathNames) {
  const ArmCase cases[] = {
      {"\"sse2\" => kernel_avx2::dot, _ => h",
       "1:32 `kernel_avx2` names the copy made for `avx2`, but this arm does not check `avx2` "
       "(it checks `sse2`)"},
      {"\"avx2\" => crate::kernel_avx2_fma::dot, _ => h",
       "1:39 `kernel_avx2_fma` names the copy made for `avx2,fma`, but this arm does not check "
       "`fma` (it checks `avx2`)"},
      {"\"neon\" => blur_crc::f, _ => h",
       "1:32 `blur_crc` names the copy made for `crc`, but this arm does not check `crc` (it "
       "checks `neon`)"},
      // Supersets, direct or through implication, are sound.
      {"\"avx2,fma\" => kernel_avx2::dot, _ => h", ""},
      {"\"sse4.1\" => kernel_sse2::dot, _ => h", ""},
      {"\"avx2\" => kernel_sse4_1::dot, _ => h", ""},
      // No copy in sight: the user's promise.
      {"\"avx2\" => blur_crc::f, _ => h", ""},
      {"\"avx2\" => kernel::dot_sse2, _ => h", ""},
      {"\"avx2,neon\" => kernel_sse2::dot, _ => h", ""},
      // The `_` arm is not checked here (`morvith-expand --check` warns).
      {"\"avx2\" => kernel_avx2::dot, _ => kernel_avx2::dot", ""},
  };
  for (const ArmCase& c : cases) {
    EXPECT_EQ(expand("dispatch! { fn f() { " + std::string(c.arms) + " } }").error(), c.error)
        << c.arms;
  }
}

}  // namespace
}  // namespace morvith::testing
