// Generic parameter lists and where clauses.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// Splits one parameter into nested slices for the printers. For `T: Copy = u8`, `name` is `T`,
// `declaration` is `T: Copy` and `tokens` is the whole text; attributes written before it belong
// to the last two.
Result<GenericParam> read_generic_param(Parser& p) {
  GenericParam param;
  size_t start = p.mark();
  MV_TRY_ASSIGN(attrs, read_outer_attrs(p));
  param.attrs = std::move(attrs);
  const Token* after = p.peek2();
  if (p.peek_lifetime()) {
    param.kind = GenericParam::Kind::Lifetime;
    size_t name = p.mark();
    // A lifetime is two tokens, the quote and its identifier.
    p.skip(2);
    param.name = p.since(name);
    if (p.peek_single_colon()) {
      p.next();
      MV_TRY(read_bounds(p));
    }
    param.declaration = p.since(start);
  } else if (p.peek_keyword("const") && after && after->is_ident()) {
    param.kind = GenericParam::Kind::Const;
    p.next();
    param.name.push_back(p.next());
    MV_TRY(p.parse_punct(':'));
    MV_TRY(read_type(p));
    param.declaration = p.since(start);
    if (p.peek_single_eq()) {
      p.next();
      MV_TRY(read_const_arg(p));
    }
  } else if (p.peek_ident()) {
    param.kind = GenericParam::Kind::Type;
    param.name.push_back(p.next());
    if (p.peek_single_colon()) {
      p.next();
      MV_TRY(read_bounds(p));
    }
    // Cut before the default is read, because Rust refuses parameter defaults on functions and
    // impl blocks, where the declaration form is printed.
    param.declaration = p.since(start);
    if (p.peek_single_eq()) {
      p.next();
      MV_TRY(read_type(p));
    }
  } else {
    return p.expected("expected generic parameter");
  }
  param.tokens = p.since(start);
  return param;
}

// What may follow the predicates: a body, a `;`, or the `=` of a type alias. Testing it before
// each predicate admits an empty `where` and a trailing comma.
bool at_where_end(const Parser& p) {
  return p.at_end() || p.peek_group(Delimiter::Brace) || p.peek_punct(';') || p.peek_single_eq();
}

Status read_where_predicate(Parser& p) {
  if (p.peek_lifetime()) {
    MV_TRY(p.parse_lifetime());
    MV_TRY(p.parse_punct(':'));
    return read_bounds(p);
  }
  if (p.peek_keyword("for")) MV_TRY(read_for_binder(p));
  MV_TRY(read_type(p));
  if (p.peek_single_colon()) {
    p.next();
    return read_bounds(p);
  }
  if (p.eat_punct('=')) {  // equality predicates (`where T = U`, `==`)
    p.eat_punct('=');
    return read_type(p);
  }
  return p.expected("expected `:`");
}

}  // namespace

// Without a `<` nothing is taken, and `lt`, `gt` and `params` stay empty.
Result<Generics> read_generics(Parser& p) {
  Generics g;
  if (!p.peek_punct('<')) return g;
  size_t start = p.mark();
  g.lt = p.next();
  for (;;) {
    // Tested before each parameter, so `<>` and the trailing comma of `<T,>` are accepted.
    if (p.peek_punct('>')) break;
    MV_TRY_ASSIGN(param, read_generic_param(p));
    g.params.push_back(std::move(param));
    if (p.eat_punct(',')) continue;
    if (p.peek_punct('>')) break;
    return p.expected("expected `,` or `>`");
  }
  g.gt = p.next();
  g.params_tokens = p.since(start);
  return g;
}

Status read_where_clause(Parser& p, Generics& g) {
  if (!p.peek_keyword("where")) return ok_status();
  size_t start = p.mark();
  p.next();
  while (!at_where_end(p)) {
    MV_TRY(read_where_predicate(p));
    if (!p.eat_punct(',')) break;
  }
  // The slice starts at `where` itself, so it can be copied out as a complete clause. When no
  // clause is written, the field keeps its earlier value.
  g.where_clause = p.since(start);
  return ok_status();
}

}  // namespace morvith::syntax::detail
