#include "support/error.h"

namespace morvith {

using syntax::Delimiter;
using syntax::Spacing;

syntax::OutStream compile_error(const syntax::SyntaxError& error) {
  const syntax::SpanId start = error.start;
  const syntax::SpanId end = error.end;
  syntax::OutStream out;
  std::string_view message = out.save(error.message);
  syntax::Quote(out)
      .punct(':', Spacing::Joint, start)
      .punct(':', Spacing::Alone, start)
      .ident("core", start)
      .punct(':', Spacing::Joint, start)
      .punct(':', Spacing::Alone, start)
      .ident("compile_error", start)
      .punct('!', Spacing::Alone, start)
      .open(Delimiter::Brace, end)
      .string_lit(message, end)
      .close(Delimiter::Brace);
  return out;
}

}  // namespace morvith
