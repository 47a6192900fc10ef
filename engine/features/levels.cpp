#include "features/levels.h"

#include <algorithm>
#include <string>

namespace morvith {

namespace {

struct Level {
  std::string_view name;
  std::string_view features;  // `,`-separated
};

// The levels of the header build.rs (or CMake) generates from rustc, rows
// `{"x86-64-vN", "f,g,.."},`; a build without it (a syntax check of the sources alone) knows none.
constexpr Level kLevels[] = {
#if __has_include("generated/x86_levels.inc")
#include "generated/x86_levels.inc"
#endif
    {"", ""},  // no level is named "": ends a list that may be empty
};

const Level* find_level(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Level& level : kLevels) {
    if (level.name == name) return &level;
  }
  return nullptr;
}

}  // namespace

std::optional<FeatureList> level_features(std::string_view name) {
  const Level* level = find_level(name);
  if (!level) return std::nullopt;
  return feature_list(level->features);
}

Vec<std::string_view> level_names() {
  Vec<std::string_view> names;
  for (const Level& level : kLevels) {
    if (!level.name.empty()) names.push_back(level.name);
  }
  return names;
}

FeatureList expand_levels(const FeatureList& features) {
  bool named = false;
  for (const std::string& f : features) named = named || find_level(f);
  // A list without a level is the written one, repeats and all.
  if (!named) return features;
  FeatureList out;
  auto add = [&out](const std::string& f) {
    if (f.empty() || std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const std::string& f : features) {
    const Level* level = find_level(f);
    if (!level) {
      add(f);
      continue;
    }
    for (const std::string& g : feature_list(level->features)) add(g);
  }
  return out;
}

}  // namespace morvith
