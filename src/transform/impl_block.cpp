/*
 * Copies an impl block's head and its non-function items as they stand and passes the items of
 * kind `Fn` through `process_function`, along with the block's generics and self type. Refusals of
 * the block itself come before any printing, while a `default` function is found during the walk
 * over the items.
 */
#include "transform/impl_block.h"

#include <vector>

#include "error.h"
#include "syntax/printer.h"
#include "transform/function.h"

namespace morvith {

using namespace syntax;

namespace {

// The tokens of an impl item after its outer attributes (each `#` + `[...]`, two token trees).
Tokens after_attributes(const ImplItem& item) {
  // For `#[a] #[b] fn f() {}` this is 4, and the rest starts at `fn`. The clamp below keeps the
  // iterator within the tokens.
  size_t skip = 2 * item.attrs.size();
  if (skip > item.tokens.size()) skip = item.tokens.size();
  return Tokens(item.tokens.begin() + static_cast<std::ptrdiff_t>(skip), item.tokens.end());
}

}  // namespace

OutStream process_impl(TokenBuffer& buffer, const FeatureLiteral& feature, const Item& item) {
  const ImplBlock& block = *item.impl;
  // Tested before `unsafe`, so `default unsafe impl` is reported at `default`.
  if (block.default_token) {
    return compile_error(buffer.arena(),
                         SyntaxError::at(block.default_token->span(), kUnsupported));
  }
  if (block.unsafe_token) {
    return compile_error(buffer.arena(), SyntaxError::at(block.unsafe_token->span(), kUnsupported));
  }

  // Each item's output goes straight after the head; a refusal replaces the whole output.
  OutStream out;
  Quote q(out);
  print(q, item.attrs);
  q.copy(block.impl_token);
  print(q, block.generics.params_tokens);
  if (block.bang) q.copy(*block.bang);
  print(q, block.trait_path);
  if (block.for_token) q.copy(*block.for_token);
  print(q, block.self_ty);
  print(q, block.generics.where_clause);
  q.open(Delimiter::Brace, block.body.span());
  print(q, block.inner_attrs);
  for (const ImplItem& impl_item : block.items) {
    if (impl_item.kind != ImplItem::Kind::Fn) {
      print(q, impl_item.tokens);
    } else if (impl_item.fn.default_token) {
      return compile_error(buffer.arena(),
                           SyntaxError::at(impl_item.fn.default_token->span(), kUnsupported));
    } else {
      Tokens rest = after_attributes(impl_item);
      // The result is appended whatever it holds, and the walk goes on to the next item.
      q.append(process_function(buffer, feature, FunctionInput{impl_item.attrs, impl_item.fn, rest},
                                ImplContext{block.generics, block.self_ty}));
    }
  }
  q.close(Delimiter::Brace, block.body.span());
  return out;
}

}  // namespace morvith
