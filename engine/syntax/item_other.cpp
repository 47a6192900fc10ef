// The item kinds the transformations pass through: read by their grammar to delimit them and to
// tell valid from invalid. Bodies (fields, variants, trait and extern-block items) are read only
// by deep reads; otherwise their group is taken as one token tree.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

Status read_semi(Parser& p) {
  MV_TRY(p.parse_punct(';'));
  return ok_status();
}

// `= expression`: the expression runs to the next `,` or `;` at depth 0.
Status read_initializer(Parser& p) {
  // The caller has already seen the `=`, which is taken unchecked. skip_expression stops at `,` or
  // `;`, so `= ;` would pass as an empty value without the test that follows.
  p.next();
  if (p.at_end() || p.peek_punct(';') || p.peek_punct(',')) {
    return p.expected("expected expression");
  }
  return skip_expression(p);
}

// Each turn of the loop reads one path segment, and `*` or a brace group ends the tree. In
// `a::b::{c, d as e}` two turns take `a::` and `b::`, the third enters the group, and this
// function is called again for `c` and for `d as e`.
Status read_use_tree(Parser& p) {
  MV_NESTING_GUARD(p);
  if (p.peek_puncts("::")) p.skip(2);
  for (;;) {
    if (p.eat_punct('*')) return ok_status();
    if (p.peek_group(Delimiter::Brace)) {
      Parser inner = p.enter(p.next());
      return parse_comma_separated(inner, read_use_tree);
    }
    MV_TRY(p.parse_ident());
    if (p.peek_puncts("::")) {
      p.skip(2);
      continue;
    }
    // A rename is looked for only when no `::` follows, so it can apply to the last segment alone.
    if (p.eat_keyword("as")) MV_TRY(p.parse_ident());
    return ok_status();
  }
}

// Named fields `{ attrs vis name: type (= default)?, ... }`.
Status read_named_fields(Parser& p, const Token& group) {
  // The caller has already taken the group, so a shallow read can return at once with the parser
  // standing right after it.
  if (!p.options().deep) return ok_status();
  Parser inner = p.enter(group);
  return parse_comma_separated(inner, [](Parser& field) -> Status {
    MV_TRY(read_outer_attrs(field));
    MV_TRY(read_visibility(field));
    MV_TRY(field.parse_ident());
    MV_TRY(field.parse_punct(':'));
    MV_TRY(read_type(field));
    if (field.peek_single_eq()) MV_TRY(read_initializer(field));
    return ok_status();
  });
}

// Tuple fields `( attrs vis type, ... )`.
Status read_tuple_fields(Parser& p, const Token& group) {
  if (!p.options().deep) return ok_status();
  Parser inner = p.enter(group);
  return parse_comma_separated(inner, [](Parser& field) -> Status {
    MV_TRY(read_outer_attrs(field));
    MV_TRY(read_visibility(field));
    return read_type(field);
  });
}

// A variant's fields come before its value, so `B(u8) = 3` is read as name, tuple group, then
// initialiser. The value ends at the comma before the next variant.
Status read_variants(Parser& p, const Token& group) {
  if (!p.options().deep) return ok_status();
  Parser inner = p.enter(group);
  return parse_comma_separated(inner, [](Parser& variant) -> Status {
    MV_TRY(read_outer_attrs(variant));
    MV_TRY(read_visibility(variant));
    MV_TRY(variant.parse_ident());
    if (variant.peek_group(Delimiter::Brace)) {
      MV_TRY(read_named_fields(variant, variant.next()));
    } else if (variant.peek_group(Delimiter::Parenthesis)) {
      MV_TRY(read_tuple_fields(variant, variant.next()));
    }
    if (variant.peek_single_eq()) MV_TRY(read_initializer(variant));
    return ok_status();
  });
}

// The body group of a trait or an extern block: inner attributes and items, read in deep reads
// only.
Result<std::optional<ItemBody>> read_item_body(Parser& p, ItemPlace place) {
  // The group is required and taken in both kinds of read. A shallow read then returns no body, so
  // read_item_into sets no head for the item.
  MV_TRY_ASSIGN(group, p.parse_group(Delimiter::Brace, "expected `{`"));
  if (!p.options().deep) return std::optional<ItemBody>();
  ItemBody body;
  body.group = group;
  Parser inner = p.enter(group);
  MV_TRY_ASSIGN(inner_attrs, read_inner_attrs(inner));
  body.inner_attrs = std::move(inner_attrs);
  MV_TRY_ASSIGN(items, read_items(inner, place));
  body.items = std::move(items);
  return std::optional<ItemBody>(std::move(body));
}

}  // namespace

Status read_use(Parser& p) {
  MV_TRY(p.parse_keyword("use"));
  MV_TRY(read_use_tree(p));
  return read_semi(p);
}

Status read_extern_crate(Parser& p) {
  MV_TRY(p.parse_keyword("extern"));
  MV_TRY(p.parse_keyword("crate"));
  MV_TRY(p.parse_ident());
  if (p.eat_keyword("as")) MV_TRY(p.parse_ident());
  return read_semi(p);
}

// `mut` is admitted after `static` only. The value is optional, since associated constants in
// traits and statics in extern blocks are declared without one.
Status read_const_or_static(Parser& p) {
  if (p.eat_keyword("static")) {
    p.eat_keyword("mut");
  } else {
    MV_TRY(p.parse_keyword("const"));
  }
  MV_TRY(p.parse_ident());
  MV_TRY(p.parse_punct(':'));
  MV_TRY(read_type(p));
  if (p.peek_single_eq()) MV_TRY(read_initializer(p));
  return read_semi(p);
}

Status read_struct_or_union(Parser& p) {
  if (!p.eat_keyword("union")) MV_TRY(p.parse_keyword("struct"));
  MV_TRY(p.parse_ident());
  MV_TRY_ASSIGN(generics, read_generics(p));
  // The where clause has a different place in each form: after the fields in `struct A<T>(T) where
  // T: Copy;`, before them in `struct A<T> where T: Copy { }`. A tuple struct also needs its `;`,
  // while a braced one ends with its group.
  if (p.peek_group(Delimiter::Parenthesis)) {
    MV_TRY(read_tuple_fields(p, p.next()));
    MV_TRY(read_where_clause(p, generics));
    return read_semi(p);
  }
  MV_TRY(read_where_clause(p, generics));
  // A unit struct such as `struct A;` has no field group and ends here.
  if (p.eat_punct(';')) return ok_status();
  MV_TRY_ASSIGN(fields, p.parse_group(Delimiter::Brace, "expected `{`, `(` or `;`"));
  return read_named_fields(p, fields);
}

Status read_enum(Parser& p) {
  MV_TRY(p.parse_keyword("enum"));
  MV_TRY(p.parse_ident());
  MV_TRY_ASSIGN(generics, read_generics(p));
  MV_TRY(read_where_clause(p, generics));
  MV_TRY_ASSIGN(variants, p.parse_group(Delimiter::Brace, "expected `{`"));
  return read_variants(p, variants);
}

Status read_type_alias(Parser& p) {
  MV_TRY(p.parse_keyword("type"));
  MV_TRY(p.parse_ident());
  MV_TRY_ASSIGN(generics, read_generics(p));
  // Bounds occur on associated types, as in `type Item: Copy;`, which may also lack the `=` part.
  if (p.peek_single_colon()) {
    p.next();
    MV_TRY(read_bounds(p));
  }
  MV_TRY(read_where_clause(p, generics));
  if (p.peek_single_eq()) {
    p.next();
    MV_TRY(read_type(p));
    // A where clause may stand before or after the aliased type. The second goes into a throwaway
    // value, since it is read only to check and delimit it.
    Generics after;
    MV_TRY(read_where_clause(p, after));
  }
  return read_semi(p);
}

Result<VerbatimItem> read_trait(Parser& p) {
  p.eat_keyword("unsafe");
  MV_TRY(p.parse_keyword("trait"));
  MV_TRY(p.parse_ident());
  MV_TRY_ASSIGN(generics, read_generics(p));
  // An `=` straight after the generics makes this an alias, which has bounds and a `;` but no
  // body. The generics are local in both forms; the item keeps them only as tokens.
  if (p.peek_single_eq()) {
    p.next();
    MV_TRY(read_bounds(p));
    MV_TRY(read_where_clause(p, generics));
    MV_TRY(read_semi(p));
    return VerbatimItem{ItemKind::TraitAlias, std::nullopt};
  }
  if (p.peek_single_colon()) {
    p.next();
    MV_TRY(read_bounds(p));
  }
  MV_TRY(read_where_clause(p, generics));
  MV_TRY_ASSIGN(body, read_item_body(p, ItemPlace::Trait));
  return VerbatimItem{ItemKind::Trait, std::move(body)};
}

Result<VerbatimItem> read_foreign_mod(Parser& p) {
  p.eat_keyword("unsafe");
  MV_TRY(p.parse_keyword("extern"));
  const Token* abi = p.peek();
  if (abi && is_string_literal(*abi)) p.next();
  MV_TRY_ASSIGN(body, read_item_body(p, ItemPlace::Foreign));
  return VerbatimItem{ItemKind::ForeignMod, std::move(body)};
}

Status read_macro_item(Parser& p) {
  const Token* name = p.peek_nth(2);
  // The `!` at index 1 needs no test: peek_macro has matched the start, so a name at index 2 can
  // only follow a `!`. Without a name the macro is read as an ordinary path invocation.
  if (p.peek_keyword("macro_rules") && name && name->is_ident()) {
    p.skip(3);  // `macro_rules ! name`
  } else {
    MV_TRY(read_path(p, PathStyle::Mod));
    MV_TRY(p.parse_punct('!'));
    if (p.peek_ident()) p.next();  // a macro defining a named item: `m! name { ... }`
  }
  const Token* group = p.peek();
  // A group with no visible delimiters is refused, because an invocation must be written with one
  // of the three bracket kinds.
  if (!group || !group->is_group() || group->is_group(Delimiter::None)) {
    return p.expected("expected `(`, `[` or `{`");
  }
  bool braced = group->is_group(Delimiter::Brace);
  p.next();
  // A braced invocation is complete without a `;`, but one that directly follows is taken into the
  // item, so it does not reach read_items as the start of another. With `( )` or `[ ]` the `;` is
  // required.
  if (braced) {
    p.eat_punct(';');
    return ok_status();
  }
  return read_semi(p);
}

}  // namespace morvith::syntax::detail
