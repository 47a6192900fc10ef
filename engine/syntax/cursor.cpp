#include "syntax/cursor.h"

namespace morvith::syntax {

namespace {

constexpr std::string_view kEndPrefix = "unexpected end of input, ";

// The anchor of an error at token `t`: a group is anchored at its opening delimiter.
SpanId anchor_of(const Token& t) {
  return t.is_group() ? t.open_span() : t.span();
}

}  // namespace

bool is_string_literal(const Token& t) {
  if (!t.is_literal() || t.text.empty()) return false;
  if (t.text[0] == '"') return true;
  return t.text.size() >= 2 && t.text[0] == 'r' && (t.text[1] == '"' || t.text[1] == '#');
}

Cursor::Cursor(TokenBuffer& buffer, const Stream& stream)
    : buffer_(&buffer), scope_(stream.end_scope), root_{&stream, 0} {
  settle();
}

Cursor Cursor::enter(const Token& group) const {
  return Cursor(*buffer_, buffer_->contents(group));
}

void Cursor::settle() {
  for (;;) {
    Frame& f = top();
    if (f.pos < f.stream->tokens.size()) {
      const Token& t = f.stream->tokens[f.pos];
      if (!t.is_group(Delimiter::None)) return;
      const Stream& inner = buffer_->contents(t);
      ++f.pos;  // the invisible group is consumed as it is entered
      extra_.push_back(Frame{&inner, 0});
      continue;
    }
    if (extra_.empty()) return;
    extra_.pop_back();
  }
}

const Token* Cursor::peek() const {
  const Frame& f = top();
  return f.pos < f.stream->tokens.size() ? &f.stream->tokens[f.pos] : nullptr;
}

const Token* Cursor::peek2() const {
  if (at_end()) return nullptr;
  Cursor copy = *this;
  copy.next();
  return copy.peek();
}

const Token& Cursor::next() {
  Frame& f = top();
  const Token& t = f.stream->tokens[f.pos++];
  settle();
  return t;
}

bool Cursor::peek_punct2(char c1, char c2) const {
  const Token* a = peek();
  if (!a || !a->is_punct(c1) || a->spacing != Spacing::Joint) return false;
  const Token* b = peek2();
  return b && b->is_punct(c2);
}

SyntaxError Cursor::expected(std::string_view message) const {
  if (const Token* t = peek()) return SyntaxError::at(anchor_of(*t), std::string(message));
  std::string text(kEndPrefix);
  text += message;
  return SyntaxError::at(scope_, std::move(text));
}

SyntaxError Cursor::expected_no_prefix(std::string_view message) const {
  const Token* t = peek();
  return SyntaxError::at(t ? anchor_of(*t) : scope_, std::string(message));
}

Result<Token> Cursor::parse_string_literal() {
  const Token* t = peek();
  if (!t || !is_string_literal(*t)) return expected("expected string literal");
  return next();
}

Result<Token> Cursor::parse_comma() {
  if (!peek_punct(',')) return expected_no_prefix("expected `,`");
  return next();
}

Result<Token> Cursor::parse_punct(char c) {
  if (!peek_punct(c)) {
    std::string message = "expected `";
    message += c;
    message += '`';
    return expected(message);
  }
  return next();
}

Result<Token> Cursor::parse_keyword(std::string_view kw) {
  if (!peek_keyword(kw)) {
    std::string message = "expected `";
    message += kw;
    message += '`';
    return expected(message);
  }
  return next();
}

Result<Token> Cursor::parse_ident() {
  const Token* t = peek();
  if (!t || !t->is_ident()) return expected("expected identifier");
  return next();
}

Result<Token> Cursor::parse_parenthesized() {
  return parse_group(Delimiter::Parenthesis, "expected parentheses");
}

Result<Token> Cursor::parse_group(Delimiter d, std::string_view message) {
  const Token* t = peek();
  if (!t || !t->is_group(d)) return expected(message);
  return next();
}

Vec<Token> Cursor::parse_rest() {
  Vec<Token> rest;
  while (!at_end()) rest.push_back(next());
  return rest;
}

Status Cursor::expect_end() const {
  // settle() already passed over empty invisible groups.
  if (const Token* t = peek()) return SyntaxError::at(t->span(), "unexpected token");
  return ok_status();
}

}  // namespace morvith::syntax
