/*
 * Works out from a module's name which features its copy was made for, and refuses an arm that
 * does not check them. For each family that knows all of an arm's features, check_copy_paths has
 * copy_features read the names at the end of a path segment, then has unchecked_features drop
 * those the arm's list implies. The first nonempty remainder becomes the error.
 */
#include "dispatch/copy_names.h"

#include <string>

#include "features/levels.h"

namespace morvith {

using namespace syntax;

namespace {

// A name as a copy's name spells it: `sse4.1` as `sse4_1`.
std::string copy_spelling(std::string_view name) {
  std::string spelled(name);
  for (char& c : spelled) {
    if (c == '.' || c == '-') c = '_';
  }
  return spelled;
}

// The family's name (or level) whose copy spelling is `spelled`, if any.
std::optional<std::string> spelled_name(Family family, const std::string& spelled) {
  for (std::string_view name : target_feature_names(family)) {
    // Compared in the copy spelling because `_` cannot be turned back: it may stand for `.`, `-`
    // or itself.
    if (copy_spelling(name) == spelled) return std::string(name);
  }
  if (family != Family::X86) return std::nullopt;
  for (std::string_view level : level_names()) {
    if (copy_spelling(level) == spelled) return std::string(level);
  }
  return std::nullopt;
}

Vec<std::string_view> pieces(std::string_view segment) {
  Vec<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= segment.size(); ++i) {
    // The extra round at the end closes the last piece. Leading or doubled `_` give empty pieces,
    // so joined() restores the exact text.
    if (i == segment.size() || segment[i] == '_') {
      out.push_back(segment.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string joined(const Vec<std::string_view>& parts, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) {
    if (i > from) text += '_';
    text += parts[i];
  }
  return text;
}

}  // namespace

std::optional<FeatureList> copy_features(std::string_view segment, Family family) {
  const Vec<std::string_view> parts = pieces(segment);
  const size_t n = parts.size();
  // Read from the end: name[k] is the name that starts a reading of parts[k..], the longest
  // first, and ends[k] where it ends (n + 1: parts[k..] does not read).
  Vec<size_t> ends(n + 1, n + 1);
  Vec<std::string> name(n + 1);
  ends[n] = n;
  for (size_t k = n; k-- > 0;) {
    // A name counts only if what follows it reads too. `kernel_sse4_1_fma` has n = 4: `fma` sets
    // ends[3] = 4, `1` leaves ends[2] = 5, `sse4_1` sets ends[1] = 3, so k = 1 gives `sse4.1`,
    // `fma`.
    for (size_t j = n; j > k && ends[k] == n + 1; --j) {
      if (ends[j] == n + 1) continue;
      if (std::optional<std::string> found = spelled_name(family, joined(parts, k, j))) {
        ends[k] = j;
        name[k] = std::move(*found);
      }
    }
  }
  for (size_t k = 1; k < n; ++k) {
    // The smallest k that reads is the longest run. A prefix of nothing but `_` is no module name,
    // so `_avx2` names no copy.
    if (ends[k] == n + 1 || joined(parts, 0, k).find_first_not_of('_') == std::string::npos) {
      continue;
    }
    FeatureList written;
    for (size_t i = k; i < n; i = ends[i]) written.push_back(name[i]);
    return expand_levels(written);
  }
  return std::nullopt;
}

FeatureList unchecked_features(Family family, const FeatureList& checked,
                               const FeatureList& needed) {
  FeatureList out;
  for (const std::string& f : needed) {
    bool has = false;
    for (const std::string& c : checked) has = has || implies(family, c, f);
    if (!has) out.push_back(f);
  }
  return out;
}

Status check_copy_paths(const Vec<Arm>& arms) {
  for (const Arm& arm : arms) {
    if (arm.is_fallback()) continue;
    const Vec<PathSegment>& segments = arm.path.segments;
    for (Family family : families_of(arm.features)) {
      // Stops before the last segment, which is the function itself and not a module.
      for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const Token& module = segments[i].ident;
        std::optional<FeatureList> copy = copy_features(module.name(), family);
        if (!copy) continue;
        FeatureList missing = unchecked_features(family, arm.features, *copy);
        if (missing.empty()) continue;
        return SyntaxError::at(module.span(),
                               "`" + std::string(module.name()) + "` names the copy made for `" +
                                   join_features(*copy, ',') + "`, but this arm does not check `" +
                                   join_features(missing, ',') + "` (it checks `" +
                                   join_features(arm.features, ',') + "`)");
      }
    }
  }
  return ok_status();
}

}  // namespace morvith
