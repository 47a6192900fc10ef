#include "checks/copy_check.h"

#include <algorithm>
#include <optional>

#include "dispatch/dispatch.h"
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

// The path's module segments (all but the last) that name a copy; a path naming several copies,
// or a name several modules' copies share, is a mismatch only when none of them matches.
std::optional<ArmCopyMismatch> check_arm(const Arm& arm, const std::vector<NamedCopy>& copies) {
  const std::vector<PathSegment>& segments = arm.path.segments;
  const FeatureList checked = as_set(arm.features);
  const NamedCopy* named = nullptr;
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    for (const NamedCopy& copy : copies) {
      if (copy.name != segments[i].ident.name()) continue;
      if (copy.features == checked) return std::nullopt;
      if (!named) named = &copy;
    }
  }
  if (!named) return std::nullopt;
  const std::string copy =
      "the copy of module `" + named->module + "` for " + quoted_features(named->features);
  std::string message = arm.is_fallback()
                            ? "the `_` arm is called with no check, but its path names " + copy
                            : "this arm checks " + quoted_features(checked) +
                                  " but its path names " + copy +
                                  ": an arm must check exactly the features of the copy it calls";
  return ArmCopyMismatch{arm.head.span(), std::move(message)};
}

}  // namespace

NamedCopy named_copy(std::string_view module, const FeatureList& features) {
  return NamedCopy{copy_name(module, features), std::string(module), as_set(features)};
}

std::vector<ArmCopyMismatch> check_dispatch_arms(TokenBuffer& buffer, const Tokens& rest,
                                                 const std::vector<NamedCopy>& copies) {
  std::vector<ArmCopyMismatch> mismatches;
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
