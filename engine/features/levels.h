// The x86-64 levels `x86-64-v2`, `x86-64-v3` and `x86-64-v4` as feature names: each stands for the
// features the compiling rustc's `-C target-cpu=x86-64-vN` enables beyond x86-64, as far as that
// rustc can enable them (1.63 cannot enable `cmpxchg16b`, `movbe` or `f16c`, so its `x86-64-v3` is
// a subset). The lists are asked of that rustc when the engine is built (build.rs, CMake); when it
// could not answer, the levels are unknown names.
#pragma once

#include <optional>
#include <string_view>

#include "features/feature_literal.h"
#include "support/vec.h"

namespace morvith {

// The features the level `name` stands for; none when `name` is no level this build knows.
std::optional<FeatureList> level_features(std::string_view name);

// The names of the levels this build knows.
Vec<std::string_view> level_names();

// `features` with each level replaced by its features, every feature kept once, in first place.
FeatureList expand_levels(const FeatureList& features);

}  // namespace morvith
