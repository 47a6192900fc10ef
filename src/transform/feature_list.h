// A feature text as the macros read it: the literal's value cut at every `,`, every space removed
// from each piece. Empty pieces stay, so each macro can refuse them in its own terms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvith {

using FeatureList = std::vector<std::string>;

FeatureList feature_list(std::string_view text);

// The features joined by `separator`.
std::string join_features(const FeatureList& features, char separator);

}  // namespace morvith
