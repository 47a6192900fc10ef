/*
 * Renders reader input, macro output and plain Rust source to one canonical text, so that tests
 * compare tokens and not spacing.
 */
#include "harness/read.h"

#include "source/render.h"

namespace morvith::test {

std::string text_of(TestSource& source, const syntax::Tokens& tokens) {
  syntax::OutStream out;
  // Copied into a temporary stream so that both overloads share one renderer.
  syntax::Quote(out).copy(tokens);
  return text_of(source, out);
}

std::string text_of(TestSource& source, const syntax::OutStream& out) {
  return syntax::render_canonical(out, &source.lexed());
}

std::string canon(std::string_view rust) {
  return syntax::canonical_source(rust);
}

std::string describe(TestSource& source, const syntax::SyntaxError& error) {
  return error.message + " @" + source.at(error.start);
}

}  // namespace morvith::test
