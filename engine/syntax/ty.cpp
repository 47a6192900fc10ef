// The type grammar, read to delimit types (in signatures, generic arguments, where clauses and
// fields) and to tell a valid type from an invalid one outside its groups. The groups of a type
// (slice, array and tuple types, parameter lists of fn pointers and `Fn(A) -> B`) are taken whole
// and not entered, so a type that is only copied costs no fetch of their contents: the compiler
// checks what is inside, and a transformation that must look there enters them itself
// (impl_meaning.cpp). Each punctuation character is its own token, so `>>`, `>=` and `>>=` end
// nested generic arguments one `>` at a time; `->` is read as a whole and never closes an angle
// bracket.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

bool peek_bound_start(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  if (p.peek_lifetime() || t->is_group(Delimiter::Parenthesis) || p.peek_puncts("::")) return true;
  if (t->is_punct('?') || t->is_punct('~') || t->is_punct('!')) return true;
  return t->is_ident() && !t->is_keyword("where");
}

Status read_bound(Parser& p) {
  MV_NESTING_GUARD(p);
  if (p.peek_lifetime()) return p.parse_lifetime();
  if (p.peek_group(Delimiter::Parenthesis)) {
    Parser inner = p.enter(p.next());
    MV_TRY(read_bound(inner));
    return inner.expect_end();
  }
  // Modifiers: `?Sized`, `~const`, `const`, `async`, `!` (negative), a `for<...>` binder.
  for (;;) {
    if (p.eat_punct('?') || p.eat_punct('~') || p.eat_punct('!')) continue;
    if (p.peek_keyword("const") || p.peek_keyword("async")) {
      const Token* after = p.peek2();
      if (after && (after->is_ident() || after->is_punct(':'))) {
        p.next();
        continue;
      }
    }
    if (p.peek_keyword("for")) {
      MV_TRY(read_for_binder(p));
      continue;
    }
    break;
  }
  // Precise capturing: `use<'a, T>`.
  const Token* after = p.peek2();
  if (p.peek_keyword("use") && after && after->is_punct('<')) {
    p.next();
    return read_generic_args(p);
  }
  if (!peek_path_start(p)) return p.expected("expected trait bound");
  MV_TRY(read_path(p, PathStyle::Type));
  return ok_status();
}

// A bound list (with `+`) when `allow_plus`, else a single bound.
Status read_bounds_after_keyword(Parser& p, bool allow_plus) {
  if (allow_plus) return read_bounds(p);
  return read_bound(p);
}

// `unsafe`? (`extern` ABI?)? `fn` (params) (`->` type)?, after any `for<...>`. The parameter
// group is copied whole: its contents are not entered.
Status read_fn_pointer(Parser& p) {
  p.eat_keyword("unsafe");
  if (p.eat_keyword("extern")) {
    const Token* abi = p.peek();
    if (abi && is_string_literal(*abi)) p.next();
  }
  MV_TRY(p.parse_keyword("fn"));
  MV_TRY(p.parse_group(Delimiter::Parenthesis, "expected parentheses"));
  if (p.peek_puncts("->")) {
    p.skip(2);
    MV_TRY(read_type(p, false));
  }
  return ok_status();
}

bool peek_fn_pointer(const Parser& p) {
  return p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern");
}

// A path type, a macro in type position, or a bare trait object (`Trait + Send`).
Status read_path_type(Parser& p, bool allow_plus) {
  MV_TRY(read_path(p, PathStyle::Type));
  const Token* group = p.peek2();
  if (p.peek_punct('!') && !p.peek_puncts("!=") && group && group->is_group() &&
      !group->is_group(Delimiter::None)) {
    p.skip(2);
    return ok_status();
  }
  if (allow_plus && p.eat_punct('+')) return read_bounds(p);
  return ok_status();
}

// A slice, array or tuple type. Its group is taken whole: nothing after it depends on its
// contents, so they are not entered (for the compiler's tokens, not even fetched). The one
// exception is a parenthesised type followed by `+` with `allow_plus`: `(Trait) + Send` goes on
// as a bound list, a tuple does not.
Status read_group_type(Parser& p, bool allow_plus) {
  const Token& group = p.next();
  if (group.delimiter != Delimiter::Parenthesis || !allow_plus || !p.peek_punct('+')) {
    return ok_status();
  }
  Parser inner = p.enter(group);
  if (inner.at_end()) return ok_status();
  MV_TRY(read_type(inner));
  if (inner.at_end()) {
    p.next();
    return read_bounds(p);
  }
  return ok_status();
}

bool peek_dyn(const Parser& p) {
  if (!p.peek_keyword("dyn")) return false;
  const Token* after = p.peek2();
  if (!after) return false;
  return after->is_ident() || after->is_punct('?') || after->is_punct('\'') ||
         after->is_punct('~') || after->is_group(Delimiter::Parenthesis) || after->is_punct(':');
}

}  // namespace

Status read_type(Parser& p, bool allow_plus) {
  MV_NESTING_GUARD(p);
  const Token* t = p.peek();
  if (!t) return p.expected("expected type");
  if (t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::Bracket)) {
    return read_group_type(p, allow_plus);
  }
  if (t->is_punct('&')) {
    p.next();
    if (p.peek_lifetime()) MV_TRY(p.parse_lifetime());
    p.eat_keyword("mut");
    return read_type(p, false);
  }
  if (t->is_punct('*')) {
    p.next();
    if (!p.eat_keyword("const") && !p.eat_keyword("mut")) {
      return p.expected("expected `mut` or `const`");
    }
    return read_type(p, false);
  }
  if (t->is_punct('!') || t->is_underscore()) {
    p.next();
    return ok_status();
  }
  if (t->is_punct('<')) {
    MV_TRY(read_qualified_self(p));
    if (!p.peek_puncts("::")) return p.expected("expected `::`");
    return read_path_type(p, allow_plus);
  }
  if (peek_fn_pointer(p)) return read_fn_pointer(p);
  if (t->is_keyword("for")) {
    MV_TRY(read_for_binder(p));
    if (peek_fn_pointer(p)) return read_fn_pointer(p);
    return read_path_type(p, allow_plus);
  }
  if (t->is_keyword("impl")) {
    p.next();
    return read_bounds_after_keyword(p, allow_plus);
  }
  if (peek_dyn(p)) {
    p.next();
    return read_bounds_after_keyword(p, allow_plus);
  }
  if (t->is_punct('?') || (allow_plus && p.peek_lifetime())) {
    return read_bounds(p);  // bare trait objects of old code: `?Sized`, `'a + Trait`
  }
  if (peek_path_start(p)) return read_path_type(p, allow_plus);
  return p.expected("expected type");
}

Result<Tokens> read_type_tokens(Parser& p, bool allow_plus) {
  size_t start = p.mark();
  MV_TRY(read_type(p, allow_plus));
  return p.since(start);
}

Status read_bounds(Parser& p) {
  while (peek_bound_start(p)) {
    MV_TRY(read_bound(p));
    if (!p.eat_punct('+')) break;
  }
  return ok_status();
}

Status read_for_binder(Parser& p) {
  MV_TRY(p.parse_keyword("for"));
  if (!p.peek_punct('<')) return p.expected("expected `<`");
  MV_TRY(read_generics(p));
  return ok_status();
}

bool peek_const_arg(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_group(Delimiter::Brace) || t->is_ident()) return true;
  const Token* after = p.peek2();
  return t->is_punct('-') && after && after->is_literal();
}

Status read_const_arg(Parser& p) {
  const Token* t = p.peek();
  if (t && t->is_punct('-')) {
    p.next();
    if (!p.peek_literal()) return p.expected("expected literal");
    p.next();
    return ok_status();
  }
  if (t && (t->is_literal() || t->is_group(Delimiter::Brace))) {
    p.next();
    return ok_status();
  }
  if (!peek_path_start(p)) return p.expected("expected const argument");
  MV_TRY(read_path(p, PathStyle::Expr));
  return ok_status();
}

}  // namespace morvith::syntax::detail
