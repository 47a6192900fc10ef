/*
 * Cuts feature texts into lists, joins them back, and writes the compile-time gate for a literal.
 */
#include "features/feature_literal.h"

#include <optional>

#include "syntax/literal.h"

namespace morvith {

using namespace syntax;

FeatureList feature_list(std::string_view text) {
  // Starts with one empty piece, so the list is never empty: "" gives one empty name, and "avx2,"
  // gives `avx2` and an empty one.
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

void FeatureLiteral::emit_test_gate(Quote& q) const {
  std::optional<std::string> text = rewritten_ ? *value_ : string_value(*token_);
  // The literal was read as a string literal before any transformation starts.
  FeatureList features = text ? feature_list(*text) : FeatureList(1);
  if (features.size() == 1) {
    q.tokens("#[cfg(target_feature =");
    emit(q);
    q.tokens(")]");
    return;
  }
  q.tokens("#[cfg(all(");
  for (size_t i = 0; i < features.size(); ++i) {
    if (i > 0) q.tokens(",");
    // The names are local to this call, so each is moved into the output stream that its literal
    // is emitted to.
    q.tokens("target_feature =").string_lit(q.out().save(std::move(features[i])), token_->span());
  }
  q.tokens("))]");
}

}  // namespace morvith
