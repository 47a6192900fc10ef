// The feature literal the transformations emit in `#[target_feature(enable = ...)]` and in the
// test gate.
#pragma once

#include <string_view>

#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

// Usually the input literal itself, emitted as written. A specialized copy whose literal holds
// spaces ("avx2, fma") emits instead a literal of its features joined by `,` ("avx2,fma") on the
// input literal's span: rustc refuses a feature name that starts with a space.
class FeatureLiteral {
 public:
  explicit FeatureLiteral(const syntax::Token& token) : token_(&token) {}
  FeatureLiteral(const syntax::Token& token, std::string_view value)
      : token_(&token), value_(value), rewritten_(true) {}

  void emit(syntax::Quote& q) const {
    if (rewritten_) {
      q.string_lit(value_, token_->span());
    } else {
      q.copy(*token_);
    }
  }

 private:
  const syntax::Token* token_;
  std::string_view value_;  // points into the call's arena
  bool rewritten_ = false;
};

}  // namespace morvith
