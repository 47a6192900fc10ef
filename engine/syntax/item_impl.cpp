// Impl blocks: `default`? `unsafe`? `impl` generics (`!`? trait `for`)? self type, where clause,
// and a body of inner attributes and associated items.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// After `impl`: does `<` open a parameter list, or a qualified self type (`impl <T>::X {}`)?
bool peek_impl_generics(const Parser& p) {
  if (!p.peek_punct('<')) return false;
  const Token* a = p.peek_nth(1);
  const Token* b = p.peek_nth(2);
  if (!a) return false;
  if (a->is_punct('>') || a->is_punct('#') || a->is_keyword("const")) return true;
  if (a->is_punct('\'')) {  // `<'a>`, `<'a, ...>`, `<'a: 'b>`; not `<'a + Trait>::X`
    const Token* c = p.peek_nth(3);
    return c && (c->is_punct('>') || c->is_punct(',') || c->is_punct(':') || c->is_punct('='));
  }
  if (!a->is_ident() || !b) return false;
  return b->is_punct('>') || b->is_punct(',') || b->is_punct('=') ||
         (b->is_punct(':') &&
          !(b->spacing == Spacing::Joint && p.peek_nth(3) && p.peek_nth(3)->is_punct(':')));
}

// One associated item, read in place into `out`.
Status read_impl_item(Parser& p, ImplItem& out) {
  size_t start = p.mark();
  Item item;
  MV_TRY(read_item_into(p, ItemPlace::Impl, item));
  out.attrs = std::move(item.attrs);
  out.rest = std::move(item.rest);
  if (FnItem* fn = item.node.fn()) out.fn = std::move(*fn);
  out.tokens = p.since(start);
  return ok_status();
}

}  // namespace

bool peek_impl_start(const Parser& p) {
  size_t i = 0;
  if (p.peek_keyword("default")) ++i;
  const Token* t = p.peek_nth(i);
  if (t && t->is_keyword("unsafe")) t = p.peek_nth(++i);
  return t && t->is_keyword("impl");
}

Result<std::optional<ImplBlock>> read_impl(Parser& p) {
  std::optional<ImplBlock> node(std::in_place);  // built in place: an impl block node is large
  ImplBlock& impl = *node;
  impl.store = &p.buffer();
  if (p.peek_keyword("default")) impl.default_token = p.next();
  if (p.peek_keyword("unsafe")) impl.unsafe_token = p.next();
  MV_TRY_ASSIGN(impl_token, p.parse_keyword("impl"));
  impl.impl_token = impl_token;
  if (peek_impl_generics(p)) {
    MV_TRY_ASSIGN(generics, read_generics(p));
    impl.generics = std::move(generics);
  }
  // `impl const Trait for T`, `impl ~const Trait` (unstable) are held as raw tokens.
  const Token* after_const = p.peek2();
  if ((p.peek_keyword("const") && after_const && !after_const->is_group(Delimiter::Brace)) ||
      p.peek_punct('~')) {
    return std::optional<ImplBlock>();
  }
  if (p.peek_punct('!')) impl.bang = p.next();
  MV_TRY_ASSIGN(first, read_type_tokens(p));
  if (p.peek_keyword("for") && p.peek2() && p.peek2()->is_punct('.')) {
    return std::optional<ImplBlock>();  // `impl Trait for .. {}` of old auto traits
  }
  if (p.peek_keyword("for")) {
    impl.trait_path = std::move(first);
    impl.for_token = p.next();
    MV_TRY_ASSIGN(self_ty, read_type_tokens(p));
    impl.self_ty = std::move(self_ty);
  } else if (impl.bang) {
    return p.expected("expected `for`");
  } else {
    impl.self_ty = std::move(first);
  }
  MV_TRY(read_where_clause(p, impl.generics));
  MV_TRY_ASSIGN(body, p.parse_group(Delimiter::Brace, "expected `{`"));
  impl.body = body;
  Parser inner = p.enter(body);
  MV_TRY_ASSIGN(inner_attrs, read_inner_attrs(inner));
  impl.inner_attrs = std::move(inner_attrs);
  while (!inner.at_end()) MV_TRY(read_impl_item(inner, impl.items.emplace_back()));
  return node;
}

}  // namespace morvith::syntax::detail

namespace morvith::syntax {

const Stream& ImplBlock::contents(const Token& group) const {
  MV_CHECK(store != nullptr, "group contents of an impl block that was not read");
  return store->contents(group);
}

}  // namespace morvith::syntax
