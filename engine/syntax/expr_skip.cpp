// Delimiting expressions at item level (initialisers, discriminants) without parsing them. Groups
// are single token trees, so only the pieces that may hold a `,` outside any group are read by
// their grammar: turbofish arguments, qualified paths, the type after `as`, and closure parameter
// lists with their return type.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// Keywords after which an operand is expected (so `<` opens a qualified path, `|` a closure).
bool is_operand_keyword(const Token& t) {
  static const char* const kKeywords[] = {"return", "break", "in",    "if",     "match",
                                          "while",  "move",  "async", "yield",  "else",
                                          "static", "mut",   "const", "unsafe", "box"};
  for (const char* kw : kKeywords) {
    if (t.is_keyword(kw)) return true;
  }
  return false;
}

// A closure from its first `|`: parameters to the next `|`, then an optional `-> type`.
Status read_closure_head(Parser& p) {
  if (p.peek_puncts("||")) {
    p.skip(2);
  } else {
    p.next();
    while (!p.peek_punct('|')) {
      if (p.at_end()) return p.expected("expected `|`");
      p.next();
    }
    p.next();
  }
  if (p.peek_puncts("->")) {
    p.skip(2);
    MV_TRY(read_type(p, false));
  }
  return ok_status();
}

}  // namespace

Status skip_expression(Parser& p) {
  bool operand = true;       // whether the next token starts an operand
  bool in_operator = false;  // the previous token was joint to this one (`<<`, `||`, `&&`)
  while (const Token* t = p.peek()) {
    bool continues_operator = in_operator;
    in_operator = false;
    if (t->is_punct(',') || t->is_punct(';')) break;
    if (t->is_keyword("as")) {
      p.next();
      MV_TRY(read_type(p, false));
      operand = false;
      continue;
    }
    const Token* after = p.peek_nth(2);
    if (p.peek_puncts("::") && after && after->is_punct('<')) {
      p.skip(2);
      MV_TRY(read_generic_args(p));
      operand = false;
      continue;
    }
    if (operand && !continues_operator && t->is_punct('<')) {
      MV_TRY(read_qualified_self(p));
      operand = false;
      continue;
    }
    if (operand && !continues_operator && t->is_punct('|')) {
      MV_TRY(read_closure_head(p));
      operand = true;
      continue;
    }
    p.next();
    in_operator = t->is_punct() && t->spacing == Spacing::Joint && !t->is_punct('\'');
    if (t->is_punct()) {
      // After a postfix `?` or the `'` of a label/lifetime no new operand starts.
      operand = !t->is_punct('?') && !t->is_punct('\'');
    } else {
      operand = t->is_ident() && is_operand_keyword(*t);
    }
  }
  return ok_status();
}

}  // namespace morvith::syntax::detail
