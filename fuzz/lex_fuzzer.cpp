// Arbitrary bytes through the source lexer. Text that lexes is walked group by group with a
// cursor (peeks and all) and rendered; the rendered text must lex back to the same tokens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "source/lexer.h"
#include "source/render.h"
#include "support/vec.h"
#include "syntax/cursor.h"
#include "syntax/output.h"

using namespace morvith::syntax;

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Every token of every group, visited with an explicit stack of cursors.
void walk(TokenBuffer& buffer, const Stream& top) {
  morvith::Vec<Cursor> stack{Cursor(buffer, top)};
  while (!stack.empty()) {
    Cursor& c = stack.back();
    if (c.at_end()) {
      if (c.expect_end().ok() == false) fail("a cursor at its end has leftover tokens", "");
      stack.pop_back();
      continue;
    }
    (void)c.peek2();
    (void)c.peek_punct2(':', ':');
    const Token& t = c.next();
    if (t.is_group()) {
      Cursor inner = c.enter(t);
      stack.push_back(inner);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  LexError error;
  std::unique_ptr<LexedSource> source = LexedSource::lex(text, &error);
  if (!source) return 0;
  TokenBuffer buffer(*source);
  walk(buffer, source->top());
  if (buffer.failed()) fail("the lexer could not serve one of its groups", text);

  OutStream out;
  Quote(out).copy(source->top().tokens);
  const std::string rendered = render_source(out, source.get());
  const std::string canonical = render_canonical(out, source.get());
  (void)flatten(out, *source);
  // A string literal keeps the carriage returns of the whitespace after a line-continuation
  // `\`, which does not change its value; the lexer reads CRLF as LF, so those are left out.
  auto without_cr = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  };
  const std::string again = canonical_source(rendered);
  if (without_cr(again) != without_cr(canonical)) {
    fail("rendered source does not lex back to its tokens", rendered + "\n" + canonical);
  }
  return 0;
}
