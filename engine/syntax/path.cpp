// Paths and their generic arguments.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// One generic argument: a lifetime, a const argument, a type, or an associated item binding
// (`Item = T`, `Assoc<'a> = T`, `Item: Bound`).
Status read_generic_arg(Parser& p) {
  if (p.peek_lifetime()) return p.parse_lifetime();
  // An argument that starts with an identifier goes on to read_type even if it could be a
  // constant, as `N` in `Foo<N>` looks just like a type.
  if (peek_const_arg(p) && !p.peek_ident()) return read_const_arg(p);
  MV_TRY(read_type(p));
  // The name of a binding has by now been read as a type, generic arguments included; the token
  // after it shows whether this is `Item = T`, `Item: Bound` or a plain argument.
  if (p.peek_single_eq()) {
    p.next();
    if (peek_const_arg(p) && !p.peek_ident()) return read_const_arg(p);
    return read_type(p);
  }
  if (p.peek_single_colon()) {
    p.next();
    return read_bounds(p);
  }
  return ok_status();
}

// `(A, B) -> C` of `Fn(A, B) -> C`; `(..)` of a return type notation. The group is copied whole:
// its contents are not entered.
Status read_parenthesized_args(Parser& p) {
  p.next();
  if (p.peek_puncts("->")) {
    p.skip(2);
    MV_TRY(read_type(p, false));
  }
  return ok_status();
}

bool peek_turbofish(const Parser& p) {
  // `::` takes places 0 and 1, which puts the `<` at 2.
  const Token* lt = p.peek_nth(2);
  return p.peek_puncts("::") && lt && lt->is_punct('<');
}

}  // namespace

bool peek_path_start(const Parser& p) {
  return p.peek_ident() || p.peek_puncts("::");
}

// Paths, generic arguments and qualified selves recurse only through read_type and read_bound,
// which count the nesting.
Result<Path> read_path(Parser& p, PathStyle style) {
  Path path;
  size_t start = p.mark();
  if (p.peek_puncts("::")) {
    p.skip(2);
    path.leading_colon = true;
  }
  for (;;) {
    MV_TRY_ASSIGN(ident, p.parse_ident());
    PathSegment segment{ident, false};
    // In expression style a bare `<` is left unread, since it may be a comparison; arguments there
    // need `::<`, a form that type style accepts as well.
    if (style == PathStyle::Type && p.peek_punct('<') && !p.peek_puncts("<=")) {
      MV_TRY(read_generic_args(p));
      segment.has_arguments = true;
    } else if (peek_turbofish(p)) {
      p.skip(2);
      MV_TRY(read_generic_args(p));
      segment.has_arguments = true;
    } else if (style == PathStyle::Type && p.peek_group(Delimiter::Parenthesis)) {
      MV_TRY(read_parenthesized_args(p));
      segment.has_arguments = true;
    }
    path.segments.push_back(segment);
    const Token* after = p.peek_nth(2);
    // The `::` is taken only with an identifier behind it. In `a::*` the path ends after `a` and
    // the `::` stays for the caller.
    if (p.peek_puncts("::") && after && after->is_ident()) {
      p.skip(2);
      continue;
    }
    break;
  }
  path.tokens = p.since(start);
  return path;
}

Status read_generic_args(Parser& p) {
  MV_TRY(p.parse_punct('<'));
  for (;;) {
    // Tested at the start of each round, which admits both an empty `<>` and a comma before the
    // closing `>`.
    if (p.eat_punct('>')) return ok_status();
    MV_TRY(read_generic_arg(p));
    if (p.eat_punct(',')) continue;
    if (p.eat_punct('>')) return ok_status();
    return p.expected("expected `,` or `>`");
  }
}

Status read_qualified_self(Parser& p) {
  MV_TRY(p.parse_punct('<'));
  MV_TRY(read_type(p));
  if (p.eat_keyword("as")) MV_TRY(read_path(p, PathStyle::Type));
  MV_TRY(p.parse_punct('>'));
  return ok_status();
}

}  // namespace morvith::syntax::detail

namespace morvith::syntax {

// Compares segment by segment: for `a::b`, the first separator is at 1, giving `a`, and the search
// resumes at 3, giving `b`. A segment with generic arguments never matches. Leading colons are not
// looked at, so `::a::b` matches too.
bool is_path_eq(const Path& path, std::string_view text) {
  size_t segment = 0;
  size_t start = 0;
  for (;;) {
    size_t sep = text.find("::", start);
    std::string_view piece = text.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (segment >= path.segments.size()) return false;
    const PathSegment& s = path.segments[segment++];
    if (s.has_arguments || s.ident.text != piece) return false;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  // The text has run out; the path must have as well, or `a::b::c` would equal `a::b`.
  return segment == path.segments.size();
}

Result<Path> parse_path(Cursor& cursor) {
  return detail::read_from(
      cursor, {}, [](detail::Parser& p) { return detail::read_path(p, detail::PathStyle::Type); });
}

// Also accepts a qualified start such as `<T as Trait>::f`. On an error `cursor` stays where it
// was, because read_from moves it only on success.
Result<Path> parse_expr_path(Cursor& cursor) {
  return detail::read_from(cursor, {}, [](detail::Parser& p) -> Result<Path> {
    size_t start = p.mark();
    bool qualified = p.peek_punct('<');
    if (qualified) {
      MV_TRY(detail::read_qualified_self(p));
      if (!p.peek_puncts("::")) return p.expected("expected `::`");
    } else if (!detail::peek_path_start(p)) {
      return p.expected("expected path");
    }
    MV_TRY_ASSIGN(path, detail::read_path(p, detail::PathStyle::Expr));
    path.qualified_self = qualified;
    // Replaces the slice set by read_path, which starts after the qualified self and would lack
    // `<T as Trait>`.
    path.tokens = p.since(start);
    return path;
  });
}

}  // namespace morvith::syntax
