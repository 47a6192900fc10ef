/*
 * Parses a comma-separated argument list of feature literals, `conditional("...", condition)`
 * groups and at most one `dispatch(fallback = path)`. SpecializeArgs::parse looks at the first
 * token of each item and passes the shared cursor to DispatchArg or SpecializeArg, which read the
 * item from it. A SpecializeArg comes back with either its plain literal or its conditional set,
 * not both.
 */
#include "specialize/args.h"

#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace kw {

bool conditional::peek(const Cursor& cursor) {
  return cursor.peek_keyword("conditional");
}

Result<conditional> conditional::parse(Cursor& cursor) {
  MV_TRY_ASSIGN(ident, cursor.parse_keyword("conditional"));
  return conditional{ident.span()};
}

}  // namespace kw

Result<Conditional> Conditional::parse(Cursor& content) {
  MV_TRY_ASSIGN(lit, content.parse_string_literal());
  MV_TRY(content.parse_comma());
  Conditional conditional;
  conditional.lit = lit;
  // Everything after the first comma belongs to the condition, further commas included, and is
  // kept as tokens without a check of its form.
  conditional.condition = content.parse_rest();
  return conditional;
}

Result<SpecializeArg> SpecializeArg::parse(Cursor& cursor) {
  // A one-token peek: anything not starting with the keyword is read as a string literal, so a
  // wrong argument always gives "expected string literal".
  if (kw::conditional::peek(cursor)) {
    MV_TRY(kw::conditional::parse(cursor));
    MV_TRY_ASSIGN(group, cursor.parse_parenthesized());
    Cursor content = cursor.enter(group);
    MV_TRY_ASSIGN(conditional, Conditional::parse(content));
    SpecializeArg arg;
    arg.conditional = std::move(conditional);
    return arg;
  }
  MV_TRY_ASSIGN(lit, cursor.parse_string_literal());
  SpecializeArg arg;
  arg.plain = lit;
  return arg;
}

Result<DispatchArg> DispatchArg::parse(Cursor& cursor) {
  DispatchArg arg;
  MV_TRY_ASSIGN(keyword, cursor.parse_keyword("dispatch"));
  arg.keyword = keyword;
  // With no token left to point at, the error goes on the keyword.
  if (cursor.at_end()) return SyntaxError::at(keyword.span(), "expected `(fallback = path)`");
  MV_TRY_ASSIGN(group, cursor.parse_parenthesized());
  Cursor content = cursor.enter(group);
  MV_TRY(content.parse_keyword("fallback"));
  MV_TRY(content.parse_punct('='));
  if (content.at_end()) return content.expected("expected a module path");
  MV_TRY_ASSIGN(path, parse_path(content));
  for (const PathSegment& segment : path.segments) {
    // A path may carry generic arguments, but a module has none, so they are refused on every
    // segment.
    if (segment.has_arguments) {
      return SyntaxError::at(segment.ident.span(), "expected a module path");
    }
  }
  // Nothing may follow the path inside the parentheses.
  MV_TRY(content.expect_end());
  arg.fallback = std::move(path);
  return arg;
}

Result<SpecializeArgs> SpecializeArgs::parse(Cursor& cursor) {
  SpecializeArgs list;
  MV_TRY(parse_comma_separated(cursor, [&list](Cursor& c) -> Status {
    // Tested first, since SpecializeArg would refuse the keyword as a missing string literal.
    if (c.peek_keyword("dispatch")) {
      // Checked before the second one is read, so the repeat is reported even if its own contents
      // are malformed.
      if (list.dispatch) return SyntaxError::at(c.peek()->span(), "`dispatch` is given twice");
      MV_TRY_ASSIGN(dispatch, DispatchArg::parse(c));
      list.dispatch = std::move(dispatch);
      return ok_status();
    }
    MV_TRY_ASSIGN(arg, SpecializeArg::parse(c));
    list.args.push_back(std::move(arg));
    return ok_status();
  }));
  return list;
}

}  // namespace morvith
