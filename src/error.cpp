/*
 * Turns a syntax error into the tokens `::core::compile_error! { "message" }`, which make rustc
 * report the message when it expands them.
 */
#include "error.h"

namespace morvith {

using syntax::Delimiter;
using syntax::Spacing;

namespace {

void append_compile_error(syntax::Quote& q, syntax::Arena& arena,
                          const syntax::SyntaxError& error) {
  // The path and `!` carry the start span, the braces and the literal the end span, so rustc's
  // report can cover the source from one to the other.
  const syntax::SpanId start = error.start;
  const syntax::SpanId end = error.end;
  q.punct(':', Spacing::Joint, start)
      .punct(':', Spacing::Alone, start)
      .ident("core", start)
      .punct(':', Spacing::Joint, start)
      .punct(':', Spacing::Alone, start)
      .ident("compile_error", start)
      .punct('!', Spacing::Alone, start)
      .open(Delimiter::Brace, end)
      .string_lit(arena.save(error.message), end)
      .close(Delimiter::Brace);
}

}  // namespace

syntax::OutStream compile_error(syntax::Arena& arena, const syntax::SyntaxError& error) {
  syntax::OutStream out;
  syntax::Quote q(out);
  append_compile_error(q, arena, error);
  return out;
}

}  // namespace morvith
