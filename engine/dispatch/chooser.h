// The body of a function that calls the first of its arms whose features the CPU has: checked at
// compile time where the build enables them, at run time otherwise, and the fallback last. Both
// `dispatch!` and the family form of `unsafe_target_feature_specialize` emit it.
#pragma once

#include "attribute/function_args.h"
#include "dispatch/arms.h"
#include "features/feature_literal.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

// One way the chooser can go, in priority order; the fallback (no features) comes last.
struct Choice {
  const FeatureList* features = nullptr;            // null or empty for the fallback
  syntax::SpanId feature_span = syntax::kCallSite;  // of the literal the features come from
  const Vec<syntax::Attribute>* cfgs = nullptr;     // `#[cfg(...)]` gates; null for none
  const Vec<syntax::Token>* condition = nullptr;    // one more cfg condition; null for none
  syntax::OutStream path;                           // the function called
  syntax::SpanId call_span = syntax::kCallSite;     // of the call's parentheses
  bool is_unsafe = false;  // an `unsafe fn`, called inside `unsafe { }` after the check

  bool is_fallback() const { return features == nullptr || features->empty(); }
};

// The choices of `dispatch!` arms, each calling its path as written.
Vec<Choice> choices_of(const Vec<Arm>& arms);

// Appends the `{...}` body of the function whose arguments forward as `args`; `body_span` is the
// span of the body's braces.
void emit_chooser(syntax::Quote& q, const Vec<Choice>& choices, const ArgumentLists& args,
                  syntax::SpanId body_span);

}  // namespace morvith
