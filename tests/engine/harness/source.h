// Test helpers: Rust text lexed into a token source, with the token buffer and cursor a reader
// takes. Free of GoogleTest so the benchmarks can link it too: text that does not lex throws
// std::runtime_error, which GoogleTest reports as a failure of the test.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "source/lexer.h"
#include "syntax/cursor.h"

namespace morvith::test {

// Lexes `text`; throws std::runtime_error("lex error: MESSAGE at LINE:COL") when it does not lex.
std::unique_ptr<syntax::LexedSource> lex_source(std::string_view text);

// "LINE:COL" of a position, for readable expectations.
std::string line_col(syntax::LineCol at);

// A lexed text and the per-call token buffer over it.
class TestSource {
 public:
  explicit TestSource(std::string_view text);

  syntax::LexedSource& lexed() { return *source_; }
  syntax::TokenBuffer& buffer() { return buffer_; }
  const syntax::Stream& top() const { return source_->top(); }
  // A cursor over the top level (scope: the call site).
  syntax::Cursor cursor() { return syntax::Cursor(buffer_, source_->top()); }
  // "LINE:COL" where `span` starts; "0:0" for the call site.
  std::string at(syntax::SpanId span) const { return line_col(source_->position(span)); }

 private:
  std::unique_ptr<syntax::LexedSource> source_;
  syntax::TokenBuffer buffer_;
};

}  // namespace morvith::test
