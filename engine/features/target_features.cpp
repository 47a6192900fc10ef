#include "features/target_features.h"

#include <algorithm>
#include <iterator>

namespace morvith {

namespace {

#include "features/target_features.inc"

template <size_t N>
constexpr bool is_sorted(const std::string_view (&names)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (!(names[i - 1] < names[i])) return false;
  }
  return true;
}

// Binary search needs the generated order; a table edited by hand fails here.
static_assert(is_sorted(kKnownFeatures) && is_sorted(kX86Detected) && is_sorted(kAarch64Detected));

template <size_t N>
bool contains(const std::string_view (&sorted)[N], std::string_view name) {
  return std::binary_search(std::begin(sorted), std::end(sorted), name);
}

}  // namespace

bool is_known_feature(std::string_view name) {
  return contains(kKnownFeatures, name);
}

bool detects(Detector detector, std::string_view name) {
  switch (detector) {
    case Detector::X86:
      return contains(kX86Detected, name);
    case Detector::Aarch64:
      return contains(kAarch64Detected, name);
  }
  return false;
}

std::string_view detection_macro(Detector detector) {
  return detector == Detector::X86 ? "is_x86_feature_detected" : "is_aarch64_feature_detected";
}

std::vector<std::string_view> detector_arches(Detector detector) {
  if (detector == Detector::X86) return {"x86", "x86_64"};
  return {"aarch64"};
}

}  // namespace morvith
