// Deep nesting reads to a result below the nesting limit and to an error far beyond it, never to
// a stack overflow.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness/read.h"
#include "syntax/reader.h"

namespace morvith::syntax {
namespace {

// The exact size is reserved up front, so even 100000 copies append without regrowing the string;
// `n == 0` gives an empty one.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `<<T as A>::B as A>::B` nested `n` times.
std::string qualified(size_t n) {
  // All the `<` come first because the self type of each level is the whole level inside it; `n ==
  // 1` gives `<T as A>::B`.
  return repeat("<", n) + "T" + repeat(" as A>::B", n);
}

TEST(ReaderDepth, NestingBelowTheLimitReadsAndFarBeyondItFails) {
  struct Case {
    const char* name;
    std::function<std::string(size_t)> make;
  };
  const Case cases[] = {
      {"modules", [](size_t n) { return repeat("mod m { ", n) + repeat("} ", n); }},
      {"generic types",
       [](size_t n) { return "fn f(x: " + repeat("Vec<", n) + "u8" + repeat(">", n) + ") {}"; }},
      {"references", [](size_t n) { return "fn f(x: " + repeat("&", n) + "u8) {}"; }},
      {"parenthesised trait objects",
       [](size_t n) {
         // The `+ Send` after each `)` is what makes the reader enter the group; without it the
         // group would be copied whole and add no depth.
         return "fn f(x: Box<" + repeat("(", n) + "dyn A" + repeat(") + Send", n) + ">) {}";
       }},
      {"qualified paths", [](size_t n) { return "type X = " + qualified(n) + ";"; }},
      {"paren bounds",
       [](size_t n) { return "fn f(x: impl " + repeat("(", n) + "Tr" + repeat(")", n) + ") {}"; }},
      {"tuple patterns",
       [](size_t n) { return "fn f(" + repeat("(", n) + "x" + repeat(")", n) + ": u8) {}"; }},
      {"reference patterns", [](size_t n) { return "fn f(" + repeat("&", n) + "x: u8) {}"; }},
      {"use trees",
       [](size_t n) { return "use " + repeat("a::{", n) + "b" + repeat("}", n) + ";"; }},
      {"initialisers", [](size_t n) { return "const C: u8 = " + qualified(n) + ";"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner scope releases this 60-level source before the far larger one is built.
      test::TestSource src(c.make(60));
      Result<Item> item = parse_item_stream(src.buffer(), src.top());
      EXPECT_TRUE(item.ok()) << test::describe(src, item.error());
    }
    test::TestSource src(c.make(100000));
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    // This has to stop the test, since `error()` is read next. The message is compared so that a
    // failure for some other reason does not pass.
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().message, "nesting too deep");
  }
}

// The groups of a type are taken whole, never entered, so their nesting costs the reader nothing.
TEST(ReaderDepth, GroupsInsideTypesReadAtAnyDepth) {
  for (const char* open : {"(", "[", "Fn("}) {
    SCOPED_TRACE(open);
    // `Fn(` closes with `)` just as `(` does, so `[` is the one opener that needs a different
    // closer.
    const char* close = *open == '[' ? "]" : ")";
    test::TestSource src("fn f(x: " + repeat(open, 100000) + "u8" + repeat(close, 100000) + ") {}");
    Result<Item> item = parse_item_stream(src.buffer(), src.top());
    ASSERT_TRUE(item.ok()) << test::describe(src, item.error());
    ASSERT_EQ(item->fn()->sig.args.size(), 1u);
    // A group is one token whatever it holds, so `((u8))` has size 1, while `Fn((u8))` is the name
    // plus its group, size 2.
    EXPECT_EQ(item->fn()->sig.args[0].ty.size(), *open == 'F' ? 2u : 1u);
  }
}

}  // namespace
}  // namespace morvith::syntax
