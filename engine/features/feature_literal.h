// The feature literal the transformations emit in `#[target_feature(enable = ...)]` and in the
// test gate.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/vec.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

using FeatureList = Vec<std::string>;

// The features of a feature text: the text cut at every `,`, every space removed from each
// piece; empty pieces stay.
FeatureList feature_list(std::string_view text);

// The features joined by `separator`.
std::string join_features(const FeatureList& features, char separator);

// Usually the input literal itself, emitted as written. A literal that holds spaces ("avx2, fma")
// in a specialized copy, or names an x86-64 level, emits instead a literal of its features joined
// by `,` ("avx2,fma") on the input literal's span: rustc refuses a feature name that starts with a
// space, and knows no level.
class FeatureLiteral {
 public:
  explicit FeatureLiteral(const syntax::Token& token) : token_(&token) {}
  FeatureLiteral(const syntax::Token& token, std::string value)
      : token_(&token),
        value_(std::make_shared<const std::string>(std::move(value))),
        rewritten_(true) {}

  // `#[cfg(...)]` that holds where every feature of the literal is enabled at compile time: on the
  // literal itself for one feature, `all(...)` of one `target_feature` each for several (rustc
  // reads `target_feature = "avx2,fma"` as one feature that no target has).
  void emit_test_gate(syntax::Quote& q) const;

  // The literal to emit for `token`, whose value is `text` and which stands for `features` (the
  // pieces of `text`, levels expanded): the token itself when they join back to `text`, else
  // them joined by `,` on its span.
  static FeatureLiteral of(const syntax::Token& token, const std::string& text,
                           const FeatureList& features) {
    std::string joined = join_features(features, ',');
    if (joined == text) return FeatureLiteral(token);
    return FeatureLiteral(token, std::move(joined));
  }

  void emit(syntax::Quote& q) const {
    if (rewritten_) {
      q.string_lit(q.out().share(value_), token_->span());
    } else {
      q.copy(*token_);
    }
  }

 private:
  const syntax::Token* token_;
  std::shared_ptr<const std::string> value_;  // shared with every stream it is emitted into
  bool rewritten_ = false;
};

}  // namespace morvith
