// The attribute sorting of the function transformation: each attribute is consumed, kept or
// refused by its shape and path.
#pragma once

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

struct SortedAttributes {
  bool inline_hint = false;  // an `#[inline]` or `#[inline(always)]` was consumed
  // The first consumed outer `#[inline]`, which the inner function can carry as written (one copy
  // of its group); null when the hint came only in other forms.
  const syntax::Attribute* plain_inline = nullptr;
  bool test_gate = false;                    // a `#[test]` was kept
  Vec<const syntax::Attribute*> kept_outer;  // stay on the outer function
  Vec<const syntax::Attribute*> kept_inner;  // stay at the head of the inner body
};

// `#[inline(always)]`: list shape, path `inline`, the group holding exactly `always`.
bool is_inline_always(const syntax::Attribute& attr);

// Prints `attr` for an `unsafe fn` that gains `#[target_feature]`, beside which rustc refuses
// `inline(always)`: `#[inline(always)]`, and an `inline(always)` among the attributes of a
// `cfg_attr` (nested ones included), become `inline` on the spans of the user's tokens. Every
// other attribute, and everything else in a `cfg_attr`, prints as written.
void print_for_target_feature(syntax::Quote& q, const syntax::Attribute& attr);

// Sorts the outer attributes, then the body's inner ones, in order; the first attribute outside
// the accepted forms is refused at its `#`.
syntax::Result<SortedAttributes> sort_attributes(const Vec<syntax::Attribute>& outer,
                                                 const Vec<syntax::Attribute>& inner);

}  // namespace morvith
