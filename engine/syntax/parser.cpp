/*
 * Moves a cursor over the input while logging each token taken, so that a reader can mark a
 * position, read on, and slice out the tokens in between. Peeking works on the cursor or on a copy
 * and leaves the log alone. Taking tokens has to go through the methods here, because a token
 * taken from the cursor directly would be absent from the slices. A group is logged as one token;
 * a parser entered for its contents keeps its own log.
 */
#include "syntax/parser.h"

namespace morvith::syntax::detail {

const Token& Parser::next() {
  const Token& t = cursor_.next();
  log_.push_back(t);
  return t;
}

void Parser::skip(size_t n) {
  for (size_t i = 0; i < n; ++i) next();
}

Tokens Parser::since(size_t mark) const {
  return Tokens(log_.begin() + mark, log_.end());
}

Parser::Checkpoint Parser::checkpoint() const {
  return Checkpoint{cursor_, log_.size()};
}

void Parser::rewind(const Checkpoint& c) {
  // Cursor and log go back together, or later slices would hold tokens read twice. Marks taken
  // after the checkpoint are void from here on.
  cursor_ = c.cursor;
  log_.resize(c.log);
}

const Token* Parser::peek_nth(size_t n) const {
  if (n == 0) return peek();
  if (n == 1) return peek2();
  Cursor ahead = cursor_;
  for (size_t i = 0; i < n; ++i) {
    if (ahead.at_end()) return nullptr;
    ahead.next();
  }
  return ahead.peek();
}

bool Parser::peek_puncts(std::string_view chars) const {
  Cursor ahead = cursor_;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Token* t = ahead.peek();
    if (!t || !t->is_punct(chars[i])) return false;
    // The last character's spacing is ignored, so `..` also matches the start of `..=` and `...`;
    // callers that care test the longer run first.
    if (i + 1 < chars.size() && t->spacing != Spacing::Joint) return false;
    ahead.next();
  }
  return true;
}

bool Parser::peek_lifetime() const {
  const Token* t = peek();
  if (!t || !t->is_punct('\'') || t->spacing != Spacing::Joint) return false;
  const Token* name = peek2();
  return name && name->is_ident();
}

bool Parser::eat_punct(char c) {
  if (!peek_punct(c)) return false;
  next();
  return true;
}

bool Parser::eat_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) return false;
  next();
  return true;
}

Result<Token> Parser::parse_ident() {
  Result<Token> t = cursor_.parse_ident();
  // A failed parse logs nothing, here and in the wrappers below.
  if (t.ok()) log_.push_back(t.value());
  return t;
}

Result<Token> Parser::parse_punct(char c) {
  Result<Token> t = cursor_.parse_punct(c);
  if (t.ok()) log_.push_back(t.value());
  return t;
}

Result<Token> Parser::parse_keyword(std::string_view kw) {
  Result<Token> t = cursor_.parse_keyword(kw);
  if (t.ok()) log_.push_back(t.value());
  return t;
}

Result<Token> Parser::parse_group(Delimiter d, std::string_view message) {
  Result<Token> t = cursor_.parse_group(d, message);
  if (t.ok()) log_.push_back(t.value());
  return t;
}

Result<Token> Parser::parse_comma() {
  Result<Token> t = cursor_.parse_comma();
  if (t.ok()) log_.push_back(t.value());
  return t;
}

Status Parser::parse_lifetime() {
  if (!peek_lifetime()) return expected("expected lifetime");
  skip(2);
  return ok_status();
}

}  // namespace morvith::syntax::detail
