#include "features/levels.h"

#include <algorithm>
#include <string>
#include <vector>

namespace morvith {

namespace {

struct Level {
  std::string name;
  FeatureList features;
};

// The levels of the header build.rs (or CMake) generates from rustc, rows
// `{"x86-64-vN", "f,g,.."}`; a build without it (a syntax check of the sources alone) knows none.
const std::vector<Level>& levels() {
  struct Row {
    std::string_view name;
    std::string_view features;
  };
  static const std::vector<Level> read = [] {
    const Row rows[] = {
#if __has_include("generated/x86_levels.inc")
#include "generated/x86_levels.inc"
#endif
      {"", ""},  // no level is named "": ends a list that may be empty
    };
    std::vector<Level> out;
    for (const Row& row : rows) {
      if (row.name.empty()) continue;
      out.push_back(Level{std::string(row.name), feature_list(row.features)});
    }
    return out;
  }();
  return read;
}

}  // namespace

const FeatureList* level_features(std::string_view name) {
  for (const Level& level : levels()) {
    if (level.name == name) return &level.features;
  }
  return nullptr;
}

std::vector<std::string_view> level_names() {
  std::vector<std::string_view> names;
  for (const Level& level : levels()) names.push_back(level.name);
  return names;
}

FeatureList expand_levels(const FeatureList& features) {
  // A list without a level is the written one, repeats and all.
  if (std::none_of(features.begin(), features.end(),
                   [](const std::string& f) { return level_features(f); })) {
    return features;
  }
  FeatureList out;
  auto add = [&out](const std::string& f) {
    if (f.empty() || std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const std::string& f : features) {
    if (const FeatureList* level = level_features(f)) {
      for (const std::string& g : *level) add(g);
    } else {
      add(f);
    }
  }
  return out;
}

}  // namespace morvith
