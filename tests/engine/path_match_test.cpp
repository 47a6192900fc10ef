// is_path_eq: the attribute-path test the transformations share.
#include <gtest/gtest.h>

#include "harness/source.h"
#include "syntax/reader.h"

namespace morvith::syntax {
namespace {

struct PathCase {
  const char* path;  // as written in source
  const char* text;
  bool equal;
};

TEST(IsPathEq, ComparesSegmentsWithThePieces) {
  const PathCase cases[] = {
      {"rustfmt::skip", "rustfmt::skip", true},
      {"::rustfmt::skip", "rustfmt::skip", true},  // the leading `::` takes no part
      {"skip", "rustfmt::skip", false},
      {"rustfmt", "rustfmt::skip", false},
      {"rustfmt::skip::x", "rustfmt::skip", false},
      {"r#test", "test", false},  // a raw identifier reads with its `r#`
      {"r#test", "r#test", true},
      {"test::<u8>", "test", false},  // a segment with arguments never matches
      {"Fn(u8)", "Fn", false},
      {"test", "", false},  // empty pieces match no segment
      {"test", "::test", false},
      {"a::b", "a::b::", false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " vs \"" + c.text + "\"");
    test::TestSource source(c.path);
    syntax::Cursor cursor = source.cursor();
    syntax::Result<syntax::Path> path = syntax::parse_path(cursor);
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(is_path_eq(*path, c.text), c.equal);
  }
}

}  // namespace
}  // namespace morvith::syntax
