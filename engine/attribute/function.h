// The function transformation: a safe `#[inline(always)]` outer function around an inner
// `#[target_feature]` `unsafe fn` holding the body; `unsafe fn`s only gain the attribute.
#pragma once

#include <optional>

#include "attribute/impl_meaning.h"
#include "features/feature_literal.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

// The impl block a method comes from: its generics, its self type, and what the method takes
// from the block beyond them.
struct ImplContext {
  const syntax::Generics& generics;
  const syntax::Tokens& self_ty;
  const ImplMeaning& meaning;
};

// One function item: its outer attributes, the node, and its tokens after the outer attributes
// (printed unchanged by the passthrough form).
struct FunctionInput {
  const Vec<syntax::Attribute>& attrs;
  const syntax::FnItem& fn;
  const syntax::Tokens& rest;
};

// Without an impl context: the free form, the inner function nested in the outer one. With one:
// the impl form, the inner function the only method of a companion trait implemented for the
// self type. Every refusal is one compile error standing in the function's place.
syntax::OutStream process_function(const FeatureLiteral& feature, const FunctionInput& function,
                                   const std::optional<ImplContext>& impl);

}  // namespace morvith
