/*
 * Cuts a comma-separated feature text into pieces in a single pass and joins pieces back into one
 * text.
 */
#include "transform/feature_list.h"

namespace morvith {

FeatureList feature_list(std::string_view text) {
  // One empty piece from the start keeps `back()` valid; "a," gives "a" and an empty piece.
  FeatureList list(1);
  for (char c : text) {
    if (c == ',') {
      list.emplace_back();
    } else if (c != ' ') {
      list.back() += c;
    }
  }
  return list;
}

std::string join_features(const FeatureList& features, char separator) {
  std::string text;
  for (size_t i = 0; i < features.size(); ++i) {
    if (i > 0) text += separator;
    text += features[i];
  }
  return text;
}

}  // namespace morvith
