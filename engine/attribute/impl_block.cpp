/*
 * Rebuilds an impl block by printing its attributes and head, then reopening the body and walking
 * the items in source order, sending functions through process_function and copying the rest.
 */
#include "attribute/impl_block.h"

#include "attribute/function.h"
#include "support/error.h"
#include "support/vec.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

// `item` must hold an impl block, since the result of `impl()` is dereferenced unchecked.
OutStream process_impl(const FeatureLiteral& feature, const Item& item) {
  const ImplBlock& block = *item.impl();
  if (block.default_token) {
    return compile_error(SyntaxError::at(block.default_token->span(), kUnsupported));
  }
  if (block.unsafe_token) {
    return compile_error(SyntaxError::at(block.unsafe_token->span(), kUnsupported));
  }

  // Each item's output goes straight after the head; a refusal replaces the whole output.
  const ImplMeaning meaning(block);
  // `meaning` is built once from the whole block and shared by its functions.
  OutStream out;
  Quote q(out);
  print(q, item.attrs);
  print_impl_head(q, block);  // `default` and `unsafe` were refused above
  q.open(Delimiter::Brace, block.body.span());
  print(q, block.inner_attrs);
  for (const ImplItem& impl_item : block.items) {
    if (!impl_item.fn) {
      print(q, impl_item.tokens);
    } else if (impl_item.fn->default_token) {
      // Returning here drops `out`, including the head and items already printed, so the error
      // stands alone.
      return compile_error(SyntaxError::at(impl_item.fn->default_token->span(), kUnsupported));
    } else {
      q.append(process_function(feature,
                                FunctionInput{impl_item.attrs, *impl_item.fn, impl_item.rest},
                                ImplContext{block.generics, block.self_ty, meaning}));
    }
  }
  q.close(Delimiter::Brace);
  return out;
}

}  // namespace morvith
