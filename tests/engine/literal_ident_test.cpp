// String literal values and identifier checks.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "harness/source.h"
#include "syntax/ident.h"
#include "syntax/literal.h"

namespace morvith::syntax {
namespace {

// Builds the token by hand instead of lexing it, so malformed literals that the lexer would refuse
// can also reach `string_value`.
std::optional<std::string> value_of(std::string_view literal_text) {
  Token t;
  t.kind = TokenKind::Literal;
  t.text = literal_text;
  return string_value(t);
}

TEST(StringValue, EscapesAndForms) {
  struct Case {
    const char* literal;
    const char* value;
  };
  const Case cases[] = {
      {R"("avx2")", "avx2"},
      {R"("a\nb\rc\td\\e\'f\"g")", "a\nb\rc\td\\e'f\"g"},
      {R"("\x41\x7F")", "A\x7F"},
      {R"("\u{41}\u{e9}\u{1F600}\u{1_F600}")", "A\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"\"a\\\n   \t b\"", "ab"},
      {"\"a\\\r\n  b\"", "ab"},
      {"\"line\r\nnext\"", "line\nnext"},
      {R"("sse4.1"suffix)", "sse4.1"},
      {R"(r"raw \n")", "raw \\n"},
      {R"(r#"a "quoted" b"#)", "a \"quoted\" b"},
      {R"(r##"x"#y"##s)", "x\"#y"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    std::optional<std::string> v = value_of(c.literal);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.value);
  }
  // A `\0` escape is a NUL character of the value.
  EXPECT_EQ(value_of(R"("a\0b")"), std::string("a\0b", 3));
}

TEST(StringValue, RefusesOtherTokensAndMalformedEscapes) {
  const char* const refused[] = {
      R"(b"bytes")",     R"(c"cstr")",    R"('c')",           "1",
      R"(br"x")",        R"("\x80")",     R"("\q")",          R"("\u{}")",
      R"("\u{110000}")", R"("\u{D800}")", R"("\u{1234567}")", R"("\u41")",
      "\"bare\rcr\"",    R"("\x4")",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(value_of(text).has_value());
  }
  // The kind of the token matters, not just its text.
  Token ident;
  ident.kind = TokenKind::Ident;
  ident.text = "avx2";
  EXPECT_FALSE(string_value(ident).has_value());
}

TEST(StringValue, LexedLiteral) {
  auto source = test::lex_source("\"a\\u{2764}b\"");
  ASSERT_EQ(source->top().tokens.size(), 1u);
  // The literal is split because `b` is a hex digit and would be read as part of the `\xA4`
  // escape.
  EXPECT_EQ(string_value(source->top().tokens[0]),
            "a\xE2\x9D\xA4"
            "b");
}

// This checks the form of a name, not whether Rust reserves it, so `fn` and `_` pass. A raw prefix
// is refused even in the middle, as in `_impl_r#x`, so a name built from a raw identifier has to
// drop the `r#` first.
TEST(IdentifierCheck, Texts) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"x", true},
      {"_impl_f", true},
      {"_", true},
      {"__arg_0__", true},
      {"fn", true},
      {"\xC3\xA9t\xC3\xA9", true},  // été
      {"\xE6\x97\xA5", true},       // 日
      {"", false},
      {"r#x", false},
      {"_impl_r#x", false},
      {"1x", false},
      {"a-b", false},
      {"a b", false},
      {"\xF0\x9F\x98\x80", false},  // an emoji
      {"\xC3", false},              // truncated UTF-8
      {"a\xCC\x81", true},          // combining mark continues
      {"\xCC\x81", false},          // but cannot start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_identifier(c.text), c.valid);
  }
}

}  // namespace
}  // namespace morvith::syntax
