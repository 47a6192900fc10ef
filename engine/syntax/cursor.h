// The reader's cursor over one stream, with the error conventions every parser follows:
// - an expectation that fails at a token gives its message at that token (at the opening
//   delimiter when the token is a group);
// - at the end of the stream in hand it gives "unexpected end of input, " + the message, at the
//   scope span (the call site at the top level, the closing delimiter inside a group);
// - a whole-stream parse that leaves tokens gives "unexpected token" at the first leftover token
//   (a group there: its whole span);
// - invisible (undelimited) groups are looked through when reading a token.
#pragma once

#include <string>
#include <string_view>

#include "support/vec.h"
#include "syntax/result.h"
#include "syntax/token.h"

namespace morvith::syntax {

class Cursor {
 public:
  // A cursor over `stream`; errors at its end anchor at `stream.end_scope`.
  Cursor(TokenBuffer& buffer, const Stream& stream);

  // A cursor over the contents of `group` (scope: its closing delimiter).
  Cursor enter(const Token& group) const;

  // The next token, looking through invisible groups; nullptr at the end.
  const Token* peek() const;
  // The token after the next one (looking through invisible groups); nullptr past the end.
  const Token* peek2() const;
  bool at_end() const { return peek() == nullptr; }

  // Consumes and returns the next token (looking through invisible groups). Requires !at_end().
  const Token& next();

  bool peek_punct(char c) const {
    const Token* t = peek();
    return t && t->is_punct(c);
  }
  bool peek_keyword(std::string_view kw) const {
    const Token* t = peek();
    return t && t->is_keyword(kw);
  }
  // `c1` joint-followed by `c2` (such as `::` or `->`).
  bool peek_punct2(char c1, char c2) const;

  SpanId scope() const { return scope_; }
  TokenBuffer& buffer() const { return *buffer_; }

  // The error of an expectation that fails here, under the conventions above.
  SyntaxError expected(std::string_view message) const;
  // "expected `,`" style errors that never take the end-of-input prefix.
  SyntaxError expected_no_prefix(std::string_view message) const;

  // Stock readers.
  Result<Token> parse_string_literal();              // "expected string literal"
  Result<Token> parse_comma();                       // "expected `,`"
  Result<Token> parse_punct(char c);                 // "expected `c`"
  Result<Token> parse_keyword(std::string_view kw);  // "expected `kw`"
  Result<Token> parse_ident();                       // "expected identifier"
  Result<Token> parse_parenthesized();               // "expected parentheses": the group token
  Result<Token> parse_group(Delimiter d, std::string_view message);
  // Every remaining token of the stream (invisible groups looked through).
  Vec<Token> parse_rest();
  // Whole-stream parse: "unexpected token" at the first leftover token. Empty invisible groups
  // are passed over.
  Status expect_end() const;

 private:
  struct Frame {
    const Stream* stream;
    size_t pos;
  };
  // Enters invisible groups at the current position and leaves exhausted ones, so the top frame
  // is either at a visible token or at the end of the root stream.
  void settle();
  const Frame& top() const { return extra_.empty() ? root_ : extra_.back(); }
  Frame& top() { return extra_.empty() ? root_ : extra_.back(); }

  TokenBuffer* buffer_;
  SpanId scope_;
  Frame root_;
  Vec<Frame> extra_;  // invisible groups entered; empty in the common case
};

// A comma-separated list running to the end of the stream in hand: nothing; or an element, then
// (`,` element)*, then an optional `,`. `read_one(reader)` reads one element and returns a Result
// of any type (an element's value is the callback's to keep); the first error ends the list. The
// reader is a Cursor or the item reader's Parser.
template <class Reader, class ReadOne>
Status parse_comma_separated(Reader& reader, ReadOne read_one) {
  while (!reader.at_end()) {
    MV_TRY(read_one(reader));
    if (reader.at_end()) break;
    MV_TRY(reader.parse_comma());
  }
  return ok_status();
}

// True for a plain or raw string literal token (`"..."`, `r"..."`, `r#"..."#`, a suffix allowed).
bool is_string_literal(const Token& t);

}  // namespace morvith::syntax
