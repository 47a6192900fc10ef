/*
 * Lexes test text into a source that TestSource owns together with its token buffer, turning a lex
 * failure into an exception.
 */
#include "harness/source.h"

#include <stdexcept>

namespace morvith::test {

std::unique_ptr<syntax::LexedSource> lex_source(std::string_view text) {
  syntax::LexError error;
  std::unique_ptr<syntax::LexedSource> source = syntax::LexedSource::lex(std::string(text), &error);
  if (!source) {
    throw std::runtime_error("lex error: " + error.message + " at " + line_col(error.at) +
                             " in:\n" + std::string(text));
  }
  return source;
}

std::string line_col(syntax::LineCol at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// source_ is declared before buffer_, so it is already set when buffer_ dereferences it.
TestSource::TestSource(std::string_view text) : source_(lex_source(text)), buffer_(*source_) {}

}  // namespace morvith::test
