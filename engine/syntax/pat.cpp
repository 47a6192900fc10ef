// Patterns. Function arguments need the kind told apart (identifier, `_`, anything else) and the
// extent; the contents of tuple, slice and struct patterns are read too, so a malformed pattern
// is an error.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// A pattern, with top-level `|` alternatives when `top_alt`.
Status read_pattern(Parser& p, bool top_alt);

// Words the tokenizer reports as identifiers but that can't be bound as names; peek_ident_pattern
// turns them down so that they are read as paths.
bool is_path_keyword(const Token& t) {
  return t.is_keyword("self") || t.is_keyword("Self") || t.is_keyword("crate") ||
         t.is_keyword("super") || t.is_keyword("true") || t.is_keyword("false");
}

bool peek_range_op(const Parser& p) {
  // This matches all three operators, since the longer ones begin with a joint `..`.
  return p.peek_puncts("..");
}

// `..=`, `...` or `..`.
void take_range_op(Parser& p) {
  // The three-character forms are tested first; otherwise `..=` would lose only its dots and leave
  // `=` behind.
  if (p.peek_puncts("..=") || p.peek_puncts("...")) {
    p.skip(3);
  } else {
    p.skip(2);
  }
}

// Tells whether an end follows an open `..`. In `[a, .., b]` the comma after the dots is no end,
// so the dots stand alone.
bool peek_range_end(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_punct('-') || t->is_punct('<') || p.peek_puncts("::")) return true;
  return t->is_ident() && !t->is_underscore();
}

// Reads one bound: a literal with an optional minus, or a path that may start with a qualified
// self. It also reads the first literal of a pattern, so `-1` is handled the same on either side
// of a range.
Status read_range_end(Parser& p) {
  if (p.eat_punct('-')) {
    if (!p.peek_literal()) return p.expected("expected literal");
    p.next();
    return ok_status();
  }
  if (p.peek_literal()) {
    p.next();
    return ok_status();
  }
  if (p.peek_punct('<')) {
    MV_TRY(read_qualified_self(p));
    // The `::` is only checked here, because read_path takes it as the path's leading colons.
    if (!p.peek_puncts("::")) return p.expected("expected `::`");
  }
  if (!peek_path_start(p)) return p.expected("expected range pattern end");
  MV_TRY(read_path(p, PathStyle::Expr));
  return ok_status();
}

// After a literal or a path: an optional range operator and end.
Status read_range_tail(Parser& p) {
  if (!peek_range_op(p)) return ok_status();
  bool closed = p.peek_puncts("..=") || p.peek_puncts("...");
  take_range_op(p);
  // `..=` and `...` must have an end, so read_range_end runs regardless and reports a missing one.
  // After a plain `..` it runs only if an end is in sight: `1..` is complete, `1..=` is an error.
  if (closed || peek_range_end(p)) return read_range_end(p);
  return ok_status();
}

// Comma-separated patterns filling a tuple, slice or tuple-struct group.
Status read_pattern_list(Parser& p, const Token& group) {
  Parser inner = p.enter(group);
  // Alternatives are allowed inside the group, as in `(A | B, c)`. A rest `..` needs no case of
  // its own, being read as a range with neither start nor end.
  return parse_comma_separated(inner, [](Parser& element) { return read_pattern(element, true); });
}

Status read_struct_pattern_fields(Parser& p, const Token& group) {
  Parser inner = p.enter(group);
  return parse_comma_separated(inner, [](Parser& field) -> Status {
    MV_TRY(read_outer_attrs(field));
    const Token* t = field.peek();
    const Token* after = field.peek2();
    if (field.peek_puncts("..")) {
      field.skip(2);
    } else if (t && (t->is_ident() || t->is_literal()) && after && after->is_punct(':')) {
      field.skip(2);
      MV_TRY(read_pattern(field, true));
    } else {
      // Shorthand such as `ref mut x`, where the field name is also the binding. The modifiers are
      // optional but are accepted only in this order.
      field.eat_keyword("box");
      field.eat_keyword("ref");
      field.eat_keyword("mut");
      MV_TRY(field.parse_ident());
    }
    return ok_status();
  });
}

// `ref`? `mut`? identifier, then this is an identifier pattern rather than a path.
bool peek_ident_pattern(const Parser& p) {
  size_t i = 0;
  if (p.peek_nth(i) && p.peek_nth(i)->is_keyword("ref")) ++i;
  if (p.peek_nth(i) && p.peek_nth(i)->is_keyword("mut")) ++i;
  const Token* t = p.peek_nth(i);
  // After `ref` or `mut` nothing but a binding can follow, so the answer is yes even without an
  // identifier; read_ident_pattern then reports the missing name.
  if (i > 0) return true;
  if (!t || !t->is_ident() || t->is_underscore() || is_path_keyword(*t)) return false;
  const Token* after = p.peek_nth(i + 1);
  if (!after) return true;
  // Here `box` is a prefix to another pattern. Before a `:` or a comma, it is an ordinary name.
  if (t->is_keyword("box") && (after->is_ident() || after->is_group() || after->is_punct('&'))) {
    return false;
  }
  // `Some(x)`, `Point { x }`, `m!(..)` and `A..=B` all begin with a path, which read_path_pattern
  // handles.
  if (after->is_group(Delimiter::Parenthesis) || after->is_group(Delimiter::Brace)) return false;
  if (after->is_punct('!') || after->is_punct('.')) return false;
  const Token* third = p.peek_nth(i + 2);
  // In `a::b` the first colon is joint and another follows, so this is a path. In the parameter
  // `a: T` the colon stands alone and `a` is a binding.
  if (after->is_punct(':') && after->spacing == Spacing::Joint && third && third->is_punct(':')) {
    return false;
  }
  return true;
}

// `out` may be null: nested patterns are read only for their extent and errors, while a
// parameter's parts are stored.
Status read_ident_pattern(Parser& p, Pattern* out) {
  if (p.peek_keyword("ref")) {
    const Token& t = p.next();
    if (out) out->ref_token = t;
  }
  if (p.peek_keyword("mut")) {
    const Token& t = p.next();
    if (out) out->mut_token = t;
  }
  MV_TRY_ASSIGN(ident, p.parse_ident());
  if (out) out->ident = ident;
  if (p.peek_punct('@')) {
    // Marked before the `@` is taken, so the stored subpattern begins with it.
    size_t start = p.mark();
    p.next();
    // Alternatives are off after `@`, so in `x @ A | B` the bar is left to the caller. Only `x @
    // (A | B)` puts both under the binding.
    MV_TRY(read_pattern(p, false));
    if (out) out->subpattern = p.since(start);
  }
  return ok_status();
}

// A path pattern, or one that starts with a path: tuple struct, struct, macro, range.
Status read_path_pattern(Parser& p) {
  if (p.peek_punct('<')) {
    MV_TRY(read_qualified_self(p));
    if (!p.peek_puncts("::")) return p.expected("expected `::`");
  }
  MV_TRY(read_path(p, PathStyle::Expr));
  const Token* t = p.peek();
  const Token* after = p.peek2();
  // A macro call is taken as three parts, path, `!` and group, with the group's contents left
  // unread. An undelimited group does not count as the macro's arguments.
  if (t && t->is_punct('!') && after && after->is_group() && !after->is_group(Delimiter::None)) {
    p.skip(2);
    return ok_status();
  }
  if (t && t->is_group(Delimiter::Parenthesis)) return read_pattern_list(p, p.next());
  if (t && t->is_group(Delimiter::Brace)) return read_struct_pattern_fields(p, p.next());
  return read_range_tail(p);
}

Status read_pattern_no_alt(Parser& p) {
  // Prefixes such as `&` recurse straight into this function, and groups reach it through a parser
  // that shares the context, so both add to one depth count.
  MV_NESTING_GUARD(p);
  const Token* t = p.peek();
  if (!t) return p.expected("expected pattern");
  if (peek_range_op(p)) {  // rest `..`, or a range with no start
    bool closed = p.peek_puncts("..=") || p.peek_puncts("...");
    take_range_op(p);
    if (closed || peek_range_end(p)) return read_range_end(p);
    return ok_status();
  }
  if (t->is_punct('&')) {
    p.next();
    p.eat_keyword("mut");
    return read_pattern_no_alt(p);
  }
  if (t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::Bracket)) {
    return read_pattern_list(p, p.next());
  }
  if (t->is_underscore()) {
    p.next();
    return ok_status();
  }
  if (t->is_literal() || t->is_punct('-')) {
    MV_TRY(read_range_end(p));
    return read_range_tail(p);
  }
  const Token* after = p.peek2();
  // The block of an inline const is skipped as a single token, its contents unread.
  if (t->is_keyword("const") && after && after->is_group(Delimiter::Brace)) {
    p.skip(2);
    return ok_status();
  }
  if (t->is_keyword("box") && !peek_ident_pattern(p)) {
    p.next();
    return read_pattern_no_alt(p);
  }
  // Tried before the path branch because a lone name satisfies both tests; it has to count as a
  // binding here.
  if (peek_ident_pattern(p)) return read_ident_pattern(p, nullptr);
  if (peek_path_start(p) || t->is_punct('<')) return read_path_pattern(p);
  return p.expected("expected pattern");
}

// Nesting is counted by read_pattern_no_alt, which every level goes through.
Status read_pattern(Parser& p, bool top_alt) {
  // Two joined bars are not a separator, so `||` ends the pattern and stays unread.
  auto peek_bar = [&p] { return p.peek_punct('|') && !p.peek_puncts("||"); };
  if (top_alt && peek_bar()) p.next();
  MV_TRY(read_pattern_no_alt(p));
  while (top_alt && peek_bar()) {
    p.next();
    MV_TRY(read_pattern_no_alt(p));
  }
  return ok_status();
}

}  // namespace

// Top-level alternatives are not read: a `|` after the parameter is left for the caller. `tokens`
// covers the whole pattern for each kind, modifiers and subpattern included.
Result<Pattern> read_param_pattern(Parser& p) {
  Pattern pat;
  size_t start = p.mark();
  const Token* t = p.peek();
  if (t && t->is_underscore()) {
    pat.kind = Pattern::Kind::Wild;
    pat.underscore = p.next();
  } else if (peek_ident_pattern(p)) {
    pat.kind = Pattern::Kind::Ident;
    MV_TRY(read_ident_pattern(p, &pat));
  } else {
    pat.kind = Pattern::Kind::Other;
    MV_TRY(read_pattern_no_alt(p));
  }
  pat.tokens = p.since(start);
  return pat;
}

}  // namespace morvith::syntax::detail
