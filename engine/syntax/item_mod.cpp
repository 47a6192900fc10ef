// Modules: `unsafe`? `mod` name, then `;` or a body of inner attributes and items.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

Result<ModItem> read_mod(Parser& p) {
  ModItem mod;
  if (p.peek_keyword("unsafe")) mod.unsafe_token = p.next();
  MV_TRY_ASSIGN(mod_token, p.parse_keyword("mod"));
  mod.mod_token = mod_token;
  MV_TRY_ASSIGN(name, p.parse_ident());
  mod.name = name;
  // For `mod a;` only `semi` is set and the body, attributes and items stay empty.
  if (p.peek_punct(';')) {
    mod.semi = p.next();
    return mod;
  }
  MV_TRY_ASSIGN(body, p.parse_group(Delimiter::Brace, "expected `{` or `;`"));
  mod.body = body;
  Parser inner = p.enter(body);
  // Inner attributes are read first because they may stand only at the head of a body; read_items
  // then runs to the end of the group, so nothing is left over.
  MV_TRY_ASSIGN(inner_attrs, read_inner_attrs(inner));
  mod.inner_attrs = std::move(inner_attrs);
  MV_TRY_ASSIGN(items, read_items(inner, ItemPlace::Module));
  mod.items = std::move(items);
  return mod;
}

}  // namespace morvith::syntax::detail
