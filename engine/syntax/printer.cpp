// Printing nodes back to tokens: every piece prints as copy records of its input tokens.
#include "syntax/printer.h"

namespace morvith::syntax {

namespace {

void print_opt(Quote& q, const std::optional<Token>& t) {
  if (t) q.copy(*t);
}

// A brace group rebuilt around new contents, its delimiters on the input group's spans.
template <class Contents>
void print_brace_group(Quote& q, const Token& group, Contents contents) {
  // The span encodes the group's input id with the part Whole: id 5 gives (5 + 1) * 4 + 3 = 27.
  // `close` takes no span, so only this call ties the new braces to the input.
  q.open(Delimiter::Brace, group.whole_span());
  contents();
  q.close(Delimiter::Brace);
}

// Visibility, `unsafe`?, `mod`: a module head up to its name.
void print_mod_keywords(Quote& q, const ModItem& mod) {
  q.copy(mod.vis.tokens);
  print_opt(q, mod.unsafe_token);
  q.copy(mod.mod_token);
}

}  // namespace

void print(Quote& q, const Tokens& tokens) {
  q.copy(tokens);
}

void print(Quote& q, const Attribute& attr) {
  q.copy(attr.pound);
  print_opt(q, attr.bang);
  q.copy(attr.bracket);
}

void print(Quote& q, const Vec<Attribute>& attrs) {
  for (const Attribute& a : attrs) print(q, a);
}

void print(Quote& q, const Item& item) {
  // Reads `rest`, not the modelled node, so a change to the item's fn, impl or mod does not reach
  // this output; print_structured prints those pieces.
  print(q, item.attrs);
  q.copy(item.rest);
}

void print(Quote& q, const Visibility& vis) {
  q.copy(vis.tokens);
}

void print(Quote& q, const Signature& sig) {
  // Rust fixes the order of these qualifiers: `const unsafe extern "C" fn` parses, `unsafe const
  // fn` does not.
  print_opt(q, sig.const_token);
  print_opt(q, sig.async_token);
  print_opt(q, sig.unsafe_token);
  print_opt(q, sig.extern_token);
  print_opt(q, sig.abi);
  q.copy(sig.fn_token);
  q.copy(sig.name);
  q.copy(sig.generics.params_tokens);
  q.copy(sig.paren);
  q.copy(sig.output);
  // The generics print in two halves, since Rust puts the where clause after the return type: `fn
  // f<T>(x: T) -> T where T: Copy`.
  q.copy(sig.generics.where_clause);
}

void print(Quote& q, const FnItem& fn) {
  print(q, fn.vis);
  print_opt(q, fn.default_token);
  print(q, fn.sig);
  q.copy(fn.body);
}

void print(Quote& q, const ImplItem& item) {
  // Attributes go first on both paths; the FnItem printer leaves them out.
  print(q, item.attrs);
  if (item.fn) {
    print(q, *item.fn);
  } else {
    q.copy(item.rest);
  }
}

void print_impl_head(Quote& q, const ImplBlock& impl) {
  print_opt(q, impl.default_token);
  print_opt(q, impl.unsafe_token);
  q.copy(impl.impl_token);
  q.copy(impl.generics.params_tokens);
  print_opt(q, impl.bang);
  q.copy(impl.trait_path);
  print_opt(q, impl.for_token);
  q.copy(impl.self_ty);
  q.copy(impl.generics.where_clause);
}

void print(Quote& q, const ImplBlock& impl) {
  print_impl_head(q, impl);
  print_brace_group(q, impl.body, [&] {
    // Inner attributes must precede the items: Rust rejects `#![...]` after the first one.
    print(q, impl.inner_attrs);
    for (const ImplItem& item : impl.items) print(q, item);
  });
}

void print_mod_head(Quote& q, const ModItem& mod) {
  print_mod_keywords(q, mod);
  q.copy(mod.name);
}

void print_mod_head(Quote& q, const ModItem& mod, std::string_view name, SpanId name_span) {
  print_mod_keywords(q, mod);
  q.ident(name, name_span);
}

void print(Quote& q, const ModItem& mod) {
  print_mod_head(q, mod);
  // `mod a;` ends here: without a body there are no braces, inner attributes or items to print.
  if (!mod.body) {
    print_opt(q, mod.semi);
    return;
  }
  print_brace_group(q, *mod.body, [&] {
    print(q, mod.inner_attrs);
    for (const Item& item : mod.items) print_structured(q, item);
  });
}

void print_structured(Quote& q, const Item& item) {
  // Printed once here for every branch, as the fn, impl and mod printers omit outer attributes.
  // Only the last branch copies `rest`; beside a modelled node that would print its tokens twice.
  print(q, item.attrs);
  if (const FnItem* fn = item.fn()) {
    print(q, *fn);
  } else if (const ImplBlock* impl = item.impl()) {
    print(q, *impl);
  } else if (const ModItem* mod = item.mod()) {
    print(q, *mod);
  } else if (const ItemBody* body = item.body()) {
    q.copy(body->head);
    print_brace_group(q, body->group, [&] {
      print(q, body->inner_attrs);
      for (const Item& inner : body->items) print_structured(q, inner);
    });
  } else {
    q.copy(item.rest);
  }
}

}  // namespace morvith::syntax
