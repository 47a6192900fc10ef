#include "checks/copy_check.h"

#include <algorithm>
#include <optional>

#include "dispatch/copy_names.h"
#include "dispatch/dispatch.h"
#include "features/levels.h"
#include "features/target_features.h"
#include "source/source_expand.h"
#include "specialize/specialize.h"

namespace morvith {

using namespace syntax;

namespace {

FeatureList as_set(FeatureList features) {
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
  return features;
}

std::string quoted_features(const FeatureList& features) {
  return "`" + join_features(features, ',') + "`";
}

// The features of `needed` that an arm checking `checked` leaves unchecked: in every family the
// arm's features are names of, those none of them implies; without such a family, those it does
// not name.
FeatureList unchecked(const FeatureList& checked, const FeatureList& needed) {
  Vec<Family> families = families_of(checked);
  if (families.empty()) {
    FeatureList out;
    for (const std::string& f : needed) {
      if (!std::binary_search(checked.begin(), checked.end(), f)) out.push_back(f);
    }
    return out;
  }
  FeatureList out;
  for (Family family : families) {
    for (std::string& f : unchecked_features(family, checked, needed)) out.push_back(std::move(f));
  }
  return as_set(std::move(out));
}

// The path's module segments (all but the last) that name a copy; a path naming several copies,
// or a name several modules' copies share, is a mismatch only when none of them is checked.
std::optional<ArmCopyMismatch> check_arm(const Arm& arm, const Vec<NamedCopy>& copies) {
  const Vec<PathSegment>& segments = arm.path.segments;
  const FeatureList checked = as_set(arm.features);
  const NamedCopy* named = nullptr;
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    for (const NamedCopy& copy : copies) {
      if (copy.name != segments[i].ident.name()) continue;
      if (!arm.is_fallback() && unchecked(checked, copy.features).empty()) return std::nullopt;
      if (!named) named = &copy;
    }
  }
  if (!named) return std::nullopt;
  const std::string copy =
      "the copy of module `" + named->module + "` for " + quoted_features(named->features);
  std::string message =
      arm.is_fallback()
          ? "the `_` arm is called with no check, but its path names " + copy
          : "this arm checks " + quoted_features(checked) + " but its path names " + copy +
                ": an arm must check every feature of the copy it calls (or one implying it)";
  return ArmCopyMismatch{arm.head.span(), std::move(message)};
}

}  // namespace

NamedCopy named_copy(std::string_view module, const FeatureList& features) {
  return NamedCopy{copy_name(module, features), std::string(module),
                   as_set(expand_levels(features))};
}

Vec<ArmCopyMismatch> check_dispatch_arms(TokenBuffer& buffer, const Tokens& rest,
                                         const Vec<NamedCopy>& copies) {
  Vec<ArmCopyMismatch> mismatches;
  std::optional<Stream> input = find_dispatch(buffer, rest);
  if (!input) return mismatches;
  // An invocation that does not read is the expansion's error, not this check's.
  Result<DispatchInput> read = read_dispatch(buffer, *input);
  if (!read.ok()) return mismatches;
  for (const Arm& arm : read->arms) {
    if (std::optional<ArmCopyMismatch> m = check_arm(arm, copies)) mismatches.push_back(*m);
  }
  return mismatches;
}

}  // namespace morvith
