/*
 * Reads a string literal from an empty stream and checks that the failure carries the end-of-input
 * message, anchored at the call site since no token exists to point at.
 */
#include <gtest/gtest.h>

#include "syntax/cursor.h"

namespace morvith::syntax {
namespace {

class NoGroups : public TokenSource {
 public:
  bool load_group(uint32_t, std::vector<Token>&) override { return false; }
};

TEST(CursorSmoke, EmptyStreamReportsEndOfInputAtCallSite) {
  NoGroups source;
  TokenBuffer buffer(source);
  Stream stream;
  Cursor c(buffer, stream);
  auto lit = c.parse_string_literal();
  ASSERT_FALSE(lit.ok());
  EXPECT_EQ(lit.error().message, "unexpected end of input, expected string literal");
  EXPECT_EQ(lit.error().start, kCallSite);
}

}  // namespace
}  // namespace morvith::syntax
