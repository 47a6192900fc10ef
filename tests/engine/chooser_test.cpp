// The chooser's calls of an `unsafe` choice: inside `unsafe { }` wherever it is called, and only
// that choice's calls.
#include "dispatch/chooser.h"

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "harness/expansion.h"

namespace morvith::testing {
namespace {

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(Chooser, UnsafeChoiceIsCalledInsideUnsafeBlocks) {
  Expanded e;
  syntax::LexError lex_error;
  e.source = syntax::LexedSource::lex(
      "fn f(x: u8) -> u8 { \"avx2\" => g, \"sse4.1\" => k, _ => h }", &lex_error);
  ASSERT_TRUE(e.source);
  e.buffer = std::make_unique<syntax::TokenBuffer>(*e.source);
  syntax::Result<DispatchInput> in = read_dispatch(*e.buffer, e.source->top());
  ASSERT_TRUE(in.ok());
  in->arms[1].is_unsafe = true;
  const syntax::FnItem& fn = *in->item.fn();
  syntax::Result<ArgumentLists> args = walk_arguments(fn.sig, false);
  ASSERT_TRUE(args.ok());
  syntax::Quote q(e.out);
  emit_chooser(q, choices_of(in->arms), *args, fn.body.span());

  const std::string text = e.text();
  // `k` is referenced, called at compile time and after its run-time check: each time unsafe.
  EXPECT_EQ(count(text, canonical("unsafe { k(x) }")), 3u) << text;
  EXPECT_EQ(count(text, canonical("k(x)")), 3u) << text;
  EXPECT_EQ(count(text, "unsafe {"), 3u) << text;
}

}  // namespace
}  // namespace morvith::testing
