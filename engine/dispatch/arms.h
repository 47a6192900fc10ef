// The body of a `dispatch!` function: its arms, highest priority first, each a feature literal
// (or the last `_`) and the path of the function it calls.
#pragma once

#include "features/feature_literal.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/result.h"

namespace morvith {

// The refusal of what a safe forwarding function or its arm list cannot hold.
inline constexpr const char* kUnsupportedByDispatch = "unsupported by dispatch!";

struct Arm {
  Vec<syntax::Attribute> cfgs;  // the `#[cfg(...)]` attributes that gate it
  syntax::Token head;           // its feature literal, or `_`
  FeatureList features;         // empty for the `_` arm
  syntax::Path path;
  // Written `unsafe path`: the function is an `unsafe fn` whose only precondition is the arm's
  // features, so the chooser calls it in an `unsafe` block.
  bool is_unsafe = false;

  bool is_fallback() const { return features.empty(); }
};

// Reads and checks the arms of `body` (the function's brace group): every feature literal names
// known features, only `#[cfg(...)]` gates an arm, and exactly one `_` arm comes last.
syntax::Result<Vec<Arm>> read_arms(syntax::TokenBuffer& buffer, const syntax::Token& body);

}  // namespace morvith
