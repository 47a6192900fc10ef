/*
 * Answers which feature names a family has, which of them a run-time check accepts and which come
 * with another, all from constant tables. A family or detector selects a sorted table, which is
 * then binary searched. Questions across families loop over kFamilies and ask is_target_feature,
 * or is_family_feature where names known only to a detection macro count as well.
 */
#include "features/target_features.h"

#include <algorithm>
#include <iterator>

namespace morvith {

namespace {

// A name, and the other features rustc enables with it, `,`-separated.
struct Implication {
  std::string_view name;
  std::string_view implied;
};

#include "features/target_features.inc"

template <size_t N>
constexpr bool is_sorted(const std::string_view (&names)[N]) {
  for (size_t i = 1; i < N; ++i) {
    // Strictly less, so a repeated name fails as well as a misplaced one.
    if (!(names[i - 1] < names[i])) return false;
  }
  return true;
}

template <size_t N>
constexpr bool is_sorted(const Implication (&rows)[N]) {
  for (size_t i = 1; i < N; ++i) {
    // A repeated name must fail here: the search in implied_by stops at the first row of that name
    // and would ignore the implications of the second.
    if (!(rows[i - 1].name < rows[i].name)) return false;
  }
  return true;
}

// Binary search needs the generated order; a table edited by hand fails here.
static_assert(is_sorted(kX86TargetFeatures) && is_sorted(kAarch64TargetFeatures) &&
              is_sorted(kArmTargetFeatures) && is_sorted(kRiscvTargetFeatures) &&
              is_sorted(kPowerpcTargetFeatures) && is_sorted(kWasmTargetFeatures) &&
              is_sorted(kLoongarchTargetFeatures) && is_sorted(kX86Detected) &&
              is_sorted(kAarch64Detected) && is_sorted(kX86Implied) && is_sorted(kAarch64Implied));

// A sorted table, as a range.
struct Names {
  const std::string_view* begin;
  // One past the last name, as the standard algorithms expect.
  const std::string_view* end;

  bool contains(std::string_view name) const { return std::binary_search(begin, end, name); }
};

template <size_t N>
constexpr Names names(const std::string_view (&sorted)[N]) {
  return Names{sorted, sorted + N};
}

Names target_features(Family family) {
  switch (family) {
    case Family::X86:
      return names(kX86TargetFeatures);
    case Family::Aarch64:
      return names(kAarch64TargetFeatures);
    case Family::Arm:
      return names(kArmTargetFeatures);
    case Family::Riscv:
      return names(kRiscvTargetFeatures);
    case Family::Powerpc:
      return names(kPowerpcTargetFeatures);
    case Family::Wasm:
      return names(kWasmTargetFeatures);
    case Family::Loongarch:
      return names(kLoongarchTargetFeatures);
  }
  // An empty range, in which every lookup fails; reached only by a value outside the enumerators.
  return Names{nullptr, nullptr};
}

// The implications of a sorted table's row for `name`; empty for none.
template <size_t N>
std::string_view implied_by(const Implication (&rows)[N], std::string_view name) {
  size_t low = 0;
  size_t high = N;
  // Rows before low are less than `name`, rows from high on are not. With four rows and the match
  // at index 2, mid = 2 sets high = 2, mid = 0 + 2 / 2 = 1 sets low = 2, and the loop ends on the
  // match.
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (rows[mid].name < name) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // low is N when every row is less than `name`, so the bound is tested before the row is read.
  return low < N && rows[low].name == name ? rows[low].implied : std::string_view();
}

}  // namespace

bool is_target_feature(Family family, std::string_view name) {
  return target_features(family).contains(name);
}

bool is_any_target_feature(std::string_view name) {
  for (Family family : kFamilies) {
    if (is_target_feature(family, name)) return true;
  }
  return false;
}

bool is_family_feature(Family family, std::string_view name) {
  if (is_target_feature(family, name)) return true;
  // Only these two families have a detection macro here; for the others the `target_feature` names
  // are all there is.
  if (family == Family::X86) return detects(Detector::X86, name);
  return family == Family::Aarch64 && detects(Detector::Aarch64, name);
}

Vec<std::string_view> target_feature_names(Family family) {
  Names all = target_features(family);
  return Vec<std::string_view>(all.begin, all.end);
}

Vec<Family> families_of(const Vec<std::string>& features) {
  Vec<Family> out;
  for (Family family : kFamilies) {
    // Stays true for an empty list, which therefore belongs to every family.
    bool all = true;
    for (const std::string& f : features) all = all && is_family_feature(family, f);
    if (all) out.push_back(family);
  }
  return out;
}

bool is_known_feature(std::string_view name) {
  for (Family family : kFamilies) {
    if (is_family_feature(family, name)) return true;
  }
  return false;
}

bool implies(Family family, std::string_view feature, std::string_view other) {
  if (feature == other) return true;
  std::string_view implied;
  // Other families have no implication table, so there a feature implies only itself.
  if (family == Family::X86) implied = implied_by(kX86Implied, feature);
  if (family == Family::Aarch64) implied = implied_by(kAarch64Implied, feature);
  // Implied names are not looked up in turn: one that holds only through another feature must
  // stand in this row itself.
  for (size_t start = 0; start < implied.size();) {
    // The last name has no comma after it, so npos is cut to the size. For "avx,sse4.1" the pieces
    // are 0 to 3 and 4 to 10, then start = 11 ends the loop.
    size_t end = std::min(implied.find(',', start), implied.size());
    if (implied.substr(start, end - start) == other) return true;
    start = end + 1;
  }
  return false;
}

bool detects(Detector detector, std::string_view name) {
  switch (detector) {
    case Detector::X86:
      return names(kX86Detected).contains(name);
    case Detector::Aarch64:
      return names(kAarch64Detected).contains(name);
  }
  return false;
}

std::string_view detection_macro(Detector detector) {
  return detector == Detector::X86 ? "is_x86_feature_detected" : "is_aarch64_feature_detected";
}

Vec<std::string_view> detector_arches(Detector detector) {
  if (detector == Detector::X86) return {"x86", "x86_64"};
  return {"aarch64"};
}

}  // namespace morvith
