// The lexer against the tokens rustc hands a macro (checked with scripts/token-oracle).
#include "source/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/source.h"
#include "support/vec.h"
#include "syntax/cursor.h"

namespace morvith::syntax {
namespace {

using test::lex_source;
using test::line_col;

// The tokens of `text` as `I(ident) P(alone) J(joint) L(literal)` and delimiters, depth first.
std::string describe(const LexedSource& source, const morvith::Vec<Token>& tokens) {
  // The string is compared literally, so one blank goes before each token except the first of its
  // level.
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident:
        // A raw identifier keeps `r#` in its text, so `r#type` shows as `R(r#type)` and cannot be
        // mistaken for a plain `type`.
        out += (t.raw ? "R(" : "I(") + std::string(t.text) + ")";
        break;
      case TokenKind::Punct:
        out += (t.spacing == Spacing::Joint ? "J(" : "P(") + std::string(t.text) + ")";
        break;
      case TokenKind::Literal:
        out += "L(" + std::string(t.text) + ")";
        break;
      case TokenKind::Group: {
        // Whatever is neither a parenthesis nor a bracket is shown as braces.
        const char* delims = t.delimiter == Delimiter::Parenthesis ? "()"
                             : t.delimiter == Delimiter::Bracket   ? "[]"
                                                                   : "{}";
        // The children are not stored in the group token but fetched from the source by its id.
        // The recursion goes as deep as the nesting, so the test with 100000 levels walks with a
        // cursor instead.
        std::string inner = describe(source, source.contents(t.id));
        out += delims[0];
        // An empty group prints as `()`, a filled one with blanks inside, as in `( P(+) )`.
        // Expected strings have to follow both forms.
        if (!inner.empty()) out += " " + inner + " ";
        out += delims[1];
        break;
      }
    }
  }
  return out;
}

std::string describe(std::string_view text) {
  auto source = lex_source(text);
  return describe(*source, source->top().tokens);
}

// Every leaf and delimiter as `TEXT@LINE:COL`.
std::string positions(std::string_view text) {
  // Walks the tree with its own stack instead of recursion: a group adds `open` and pushes its
  // contents, and running out of tokens adds `close` and returns to the level below.
  auto source = lex_source(text);
  std::string out;
  auto add = [&](std::string_view shown, SpanId span) {
    if (!out.empty()) out += ' ';
    out += std::string(shown) + "@" + line_col(source->position(span));
  };
  struct Level {
    const morvith::Vec<Token>* tokens;
    size_t next;
    // The group whose contents this level walks, kept for its closing position. It is null for the
    // top level, which has no delimiters to report.
    const Token* group;
  };
  morvith::Vec<Level> stack{{&source->top().tokens, 0, nullptr}};
  while (!stack.empty()) {
    // This reference points into `stack`, and the push below may move the elements. `next` is
    // therefore advanced before the push, and `level` is not touched after it.
    Level& level = stack.back();
    if (level.next == level.tokens->size()) {
      if (level.group) add("close", level.group->close_span());
      stack.pop_back();
      continue;
    }
    const Token& t = (*level.tokens)[level.next++];
    if (t.is_group()) {
      add("open", t.open_span());
      // `&t` stays usable after the push because it points into the token list, not into the
      // stack.
      stack.push_back(Level{&source->contents(t.id), 0, &t});
    } else {
      add(t.text, t.span());
    }
  }
  return out;
}

// Gives `lexed` on success, so a table can also hold text that must be accepted, such as `'a`,
// which is a lifetime and not an unfinished character.
std::string lex_error(std::string_view text) {
  LexError error;
  auto source = LexedSource::lex(std::string(text), &error);
  if (source) return "lexed";
  return error.message + " at " + line_col(error.at);
}

// One input and the exact string that `describe`, `positions` or `lex_error` has to give for it.
struct Case {
  const char* text;
  const char* expected;
};

// A literal must keep its prefix, quotes, `#` marks, escapes and suffix exactly as written:
// `1_000i32` is neither split before `i32` nor normalized.
TEST(Lexer, EveryLiteralFormIsOneTokenWithItsSourceText) {
  const char* literals[] = {
      // integers and floats with bases, `_`, exponents and suffixes
      "0",
      "1_000",
      "1u8",
      "1_000i32",
      "0x1F_u8",
      "0xABu64",
      "0b1010",
      "0b1_0u8",
      "0o777",
      "0_1",
      "1e10",
      "1E-3",
      "1.5e+3",
      "1.0f32",
      "1.0_f64",
      "2.",
      "1_f32",
      "1_2.3_4e5_6f64",
      "0.1",
      "1e3f32",
      "0e0",
      // chars and bytes
      "'a'",
      "'\\n'",
      "'\\''",
      "'\"'",
      "'\\\\'",
      "'\\x7f'",
      "'\\u{1F600}'",
      "'\\u{1_0}'",
      "'é'",
      "'\\0'",
      "b'x'",
      "b'\\xff'",
      "b'\\''",
      "'\"'",
      // strings, with escapes, newlines, continuations and suffixes
      "\"\"",
      "\"s\\\"t\"",
      "\"line\ntwo\"",
      "\"cont\\\n   inued\"",
      "\"\\u{10FFFF}\"",
      "\"tab\t\"",
      "\"x\"suffix",
      "'c'suf",
      "\"// not a comment\"",
      "\"/* nor this\"",
      // raw strings with any number of `#`
      "r\"raw\"",
      "r\"a\\b\"",
      "r#\"has \"quote\"\"#",
      "r###\"x\"##y\"###",
      "r\"\"",
      "r##\"\"#\"##",
      // byte, raw byte, C and raw C strings
      "b\"bytes\\x00\"",
      "br\"raw\"",
      "br#\"r\"#",
      "c\"c\\xff\"",
      "c\"\\u{e9}\"",
      "cr\"craw\"",
      "cr#\"x\"#",
  };
  for (const char* text : literals) {
    SCOPED_TRACE(text);
    auto source = lex_source(text);
    // Stops the test if the literal was split or lost, since the next lines index the first token.
    ASSERT_EQ(source->top().tokens.size(), 1u);
    const Token& t = source->top().tokens[0];
    EXPECT_TRUE(t.is_literal());
    EXPECT_EQ(t.text, text);
  }
}

// A dot joins the number unless another dot or an identifier follows it. So `2.;` starts with the
// literal `2.`, while `1..2` and `1.foo()` start with a bare `1`. `1.e3` is therefore not an
// exponent. `x.0.1` yields the single literal `0.1`, so whoever reads tuple fields has to split
// it. A minus sign is never part of the literal.
TEST(Lexer, NumbersSplitAsRustcSplitsThem) {
  const Case cases[] = {
      {"1.foo()", "L(1) P(.) I(foo) ()"},
      {"1..2", "L(1) J(.) P(.) L(2)"},
      {"1..=2", "L(1) J(.) J(.) P(=) L(2)"},
      {"x.0.1", "I(x) P(.) L(0.1)"},
      {"t.0", "I(t) P(.) L(0)"},
      {"3.e", "L(3) P(.) I(e)"},
      {"1.e3", "L(1) P(.) I(e3)"},
      {".5", "P(.) L(5)"},
      {"-1", "P(-) L(1)"},
      {"2.;", "L(2.) P(;)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

// A mark is joint when another punctuation mark follows with nothing between. In `a<<=b` both `<`
// are joint and `=` is alone because an identifier comes next. Delimiters do not count as
// punctuation here: in `#![x]` the `#` is joint with `!`, but `!` before `[` is alone.
TEST(Lexer, PunctuationIsJointOnlyBeforePunctuation) {
  const Case cases[] = {
      {"a+=b", "I(a) J(+) P(=) I(b)"},
      {"a->b=>c", "I(a) J(-) P(>) I(b) J(=) P(>) I(c)"},
      {"a::b::<c>", "I(a) J(:) P(:) I(b) J(:) J(:) P(<) I(c) P(>)"},
      {"a<<=b", "I(a) J(<) J(<) P(=) I(b)"},
      {"&&x ||y", "J(&) P(&) I(x) J(|) P(|) I(y)"},
      {"#![x]", "J(#) P(!) [ I(x) ]"},
      {"#[y]", "P(#) [ I(y) ]"},
      {"(+) [-] {*}", "( P(+) ) [ P(-) ] { P(*) }"},
      {"a+ +b", "I(a) P(+) P(+) I(b)"},
      {";,;", "J(;) J(,) P(;)"},
      {"$x ?; ~ @ ^ % !", "P($) I(x) J(?) P(;) P(~) P(@) P(^) P(%) P(!)"},
      // a comment is whitespace to rustc: it breaks jointness, even when it is a doc comment
      {"a+/*c*/+b", "I(a) P(+) P(+) I(b)"},
      {"a+//c\n+b", "I(a) P(+) P(+) I(b)"},
      {"a;/// d\nb", "I(a) P(;) P(#) [ I(doc) P(=) L(\" d\") ] I(b)"},
      // a lifetime or char literal after punctuation leaves it alone; the quote itself is joint
      {"&'a", "P(&) J(') I(a)"},
      {"&&'b", "J(&) P(&) J(') I(b)"},
      {"<'c>", "P(<) J(') I(c) P(>)"},
      {"='x'", "P(=) L('x')"},
      {"a/b", "I(a) P(/) I(b)"},
      {"a/=b", "I(a) J(/) P(=) I(b)"},
      {"-\"s\"", "P(-) L(\"s\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

// A lifetime is two tokens, a joint `'` and an identifier, so `'static` gives `J(') I(static)` and
// keywords are allowed as its name. The letters `b`, `r`, `c` and `br` are literal prefixes only
// when a quote follows; on their own they are identifiers.
TEST(Lexer, IdentifiersLifetimesAndLabels) {
  const Case cases[] = {
      {"r#type r#match r#foo", "R(r#type) R(r#match) R(r#foo)"},
      {"é_ü _x __ _ ɑ 日本語 Ωmega", "I(é_ü) I(_x) I(__) I(_) I(ɑ) I(日本語) I(Ωmega)"},
      {"'lt: loop {}", "J(') I(lt) P(:) I(loop) {}"},
      {"'static '_", "J(') I(static) J(') I(_)"},
      {"'r#a", "J(') R(r#a)"},
      {"foo::<'d>", "I(foo) J(:) J(:) P(<) J(') I(d) P(>)"},
      {"b r c br", "I(b) I(r) I(c) I(br)"},
      {"self Self crate super", "I(self) I(Self) I(crate) I(super)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

TEST(Lexer, DocCommentsBecomeDocAttributes) {
  const Case cases[] = {
      {"/// Outer \"doc\" it's", "P(#) [ I(doc) P(=) L(\" Outer \\\"doc\\\" it\\'s\") ]"},
      {"//! inner", "P(#) P(!) [ I(doc) P(=) L(\" inner\") ]"},
      {"/** block */", "P(#) [ I(doc) P(=) L(\" block \") ]"},
      {"/*! inner block */", "P(#) P(!) [ I(doc) P(=) L(\" inner block \") ]"},
      {"/**\n * multi\n */", "P(#) [ I(doc) P(=) L(\"\\n * multi\\n \") ]"},
      {"///", "P(#) [ I(doc) P(=) L(\"\") ]"},
      {"/*!*/", "P(#) P(!) [ I(doc) P(=) L(\"\") ]"},
      {"/** a /* nested */ b */", "P(#) [ I(doc) P(=) L(\" a /* nested */ b \") ]"},
      // plain comments
      {"//// four\n/***/ /**/ /* a /* b */ c */ /*** x */ // two\nend", "I(end)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;

  // char::escape_debug of each char: tab, backslash, NUL, a combining mark, a zero-width space,
  // a no-break space, DEL; printable non-ASCII stays as it is.
  static const char kDoc[] =
      "/// \t\\ \0 e\xcc\x81 \xe2\x80\x8b \xc2\xa0 \x7f \xf0\x9f\x98\x80 \xc3\xa9";
  // The length is passed because the text holds a NUL, where a conversion from a plain char
  // pointer would stop. The subtracted 1 drops the terminator that `sizeof` counts.
  std::string text(kDoc, sizeof kDoc - 1);
  EXPECT_EQ(describe(text),
            "P(#) [ I(doc) P(=) L(\" \\t\\\\ \\0 e\\u{301} \\u{200b} \\u{a0} \\u{7f} "
            "\xf0\x9f\x98\x80 \xc3\xa9\") ]");
}

TEST(Lexer, EveryDocTokenIsOnTheCommentsSpan) {
  EXPECT_EQ(positions("x\n  //! a\n/** b */ y"),
            "x@1:1 #@2:3 !@2:3 open@2:3 doc@2:3 =@2:3 \" a\"@2:3 close@2:3 "
            "#@3:1 open@3:1 doc@3:1 =@3:1 \" b \"@3:1 close@3:1 y@3:10");
}

// Lines and columns start at 1. In the CRLF case the literal begins at 3:1 and runs over a line
// break, so `z` is at 4:4, and the literal's own text has lost its carriage return. U+2028 and
// U+0085 separate tokens but do not start a new line: each takes one column, which puts `y` at
// 1:7. After `#!`, blanks and comments are skipped to look for `[`, which is why `#! // c`
// followed by `[a]` is not dropped as a shebang line.
TEST(Lexer, LinesAndColumnsCountAsRustcCounts) {
  const Case cases[] = {
      // a tab is one column; columns count chars, not bytes
      {"a\tb\t\tc", "a@1:1 b@1:3 c@1:6"},
      {"\té ü x\n\"é\"\tz 日本語 q", "é@1:2 ü@1:4 x@1:6 \"é\"@2:1 z@2:5 日本語@2:7 q@2:11"},
      // CRLF reads as LF, also inside literals
      {"x\r\ny\r\n\"a\r\nb\" z", "x@1:1 y@2:1 \"a\nb\"@3:1 z@4:4"},
      // a byte order mark takes no column
      {"\xEF\xBB\xBF"
       "a b",
       "a@1:1 b@1:3"},
      // a shebang line is skipped, `#![` is an inner attribute
      {"#!/usr/bin/env rust\nfn", "fn@2:1"},
      {"#![allow(x)]", "#@1:1 !@1:2 open@1:3 allow@1:4 open@1:9 x@1:10 close@1:11 close@1:12"},
      {"#! // c\n [a]", "#@1:1 !@1:2 open@2:2 a@2:3 close@2:4"},
      // a group's open and close delimiters have their own positions
      {"f(\n  a,\n)", "f@1:1 open@1:2 a@2:3 ,@2:4 close@3:1"},
      // the lifetime's identifier shares the quote's span, as rustc gives it
      {"  'a x", "'@1:3 a@1:3 x@1:6"},
      // Unicode whitespace separates tokens
      {"1\xe2\x80\xa8x \xc2\x85 y", "1@1:1 x@1:3 y@1:7"},
  };
  for (const Case& c : cases) EXPECT_EQ(positions(c.text), c.expected) << c.text;
}

TEST(Lexer, TextThatIsNotRustTokensIsAnErrorAtItsPosition) {
  const Case cases[] = {
      {"a \"open", "unterminated double quote string at 1:3"},
      {"x\n  b\"open", "unterminated double quote string at 2:3"},
      {"'a", "lexed"},
      {"'", "unterminated character literal at 1:1"},
      {"b'", "unterminated byte constant at 1:1"},
      {"r#\"x\"", "unterminated raw string at 1:1"},
      {"r##x\"\"##",
       "found invalid character; only `#` is allowed in raw string delimitation at 1:4"},
      {"/* a /* b */", "unterminated block comment at 1:1"},
      {"f(a]", "mismatched closing delimiter: `]` at 1:4"},
      {"a)", "unexpected closing delimiter: `)` at 1:2"},
      {"fn f() {\n  (\n}", "mismatched closing delimiter: `}` at 3:1"},
      {"{ [ x", "unclosed delimiter `[` at 1:3"},
      {"é €", "unknown start of token: \\u{20ac} at 1:3"},
      {"a \\ b", "unknown start of token: \\ at 1:3"},
      {"`", "unknown start of token: ` at 1:1"},
      {"x\x01", "unknown start of token: \\u{1} at 1:2"},
      {"a \xff", "stream did not contain valid UTF-8 at 1:3"},
      {"''", "empty character literal at 1:1"},
      {"'ab'", "character literal may only contain one codepoint at 1:1"},
      {"b'ab'", "byte literal may only contain one byte at 1:1"},
      {"'''", "character constant must be escaped at 1:2"},
      {"'\t'", "character constant must be escaped at 1:2"},
      {"\"\\q\"", "unknown character escape at 1:2"},
      {"\"\\x80\"", "out of range hex escape at 1:2"},
      {"\"\\x1\"", "invalid numeric character escape at 1:2"},
      {"b\"\\u{41}\"", "unicode escape in byte string at 1:3"},
      {"b\"é\"", "non-ASCII character in byte literal at 1:3"},
      {"br\"é\"", "non-ASCII character in raw byte string literal at 1:4"},
      {"\"\\u{D800}\"", "invalid unicode character escape: surrogate at 1:2"},
      {"\"\\u{110000}\"", "invalid unicode character escape at 1:2"},
      {"\"\\u{1234567}\"", "overlong unicode escape at 1:2"},
      {"\"\\u{}\"", "empty unicode escape at 1:2"},
      {"\"\\u{12\"", "unterminated unicode escape at 1:2"},
      {"c\"\\0\"", "null characters in C string literals are not supported at 1:3"},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead at 1:3"},
      {"/// a\rb", "bare CR not allowed in doc-comment at 1:6"},
      {"0x", "no valid digits found for number at 1:1"},
      {"0b102", "invalid digit for a base 2 literal at 1:5"},
      {"0o78", "invalid digit for a base 8 literal at 1:4"},
      {"1e", "expected at least one digit in exponent at 1:1"},
      {"1.5e+", "expected at least one digit in exponent at 1:1"},
      {"0x1.5", "hexadecimal float literal is not supported at 1:1"},
      {"0b1e3", "binary float literal is not supported at 1:1"},
      {"'1a", "lifetimes cannot start with a number at 1:1"},
      {"r#self", "`self` cannot be a raw identifier at 1:1"},
      {"r#_", "`_` cannot be a raw identifier at 1:1"},
      {"foo\"x\"", "prefix `foo` is unknown at 1:1"},
      {"rb\"x\"", "prefix `rb` is unknown at 1:1"},
  };
  for (const Case& c : cases) EXPECT_EQ(lex_error(c.text), c.expected) << c.text;
  // 256 marks are one more than the limit. The string is otherwise well formed, so the count alone
  // causes the error.
  EXPECT_EQ(lex_error("r" + std::string(256, '#') + "\"\"" + std::string(256, '#')),
            "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols at 1:1");
}

// In `a (b [c]) d` the top level holds three tokens: `a`, the parenthesis group and `d`. `b` and
// the bracket group are reached through the id of the parenthesis.
TEST(Lexer, ServesEveryGroupByIdAndResolvesEverySpanPart) {
  auto source = lex_source("a (b [c]) d");
  const morvith::Vec<Token>& top = source->top().tokens;
  ASSERT_EQ(top.size(), 3u);
  // The top level has no closing delimiter that could mark its end, so its end scope is the call
  // site.
  EXPECT_EQ(source->top().end_scope, kCallSite);
  const Token& paren = top[1];
  morvith::Vec<Token> inner;
  ASSERT_TRUE(source->load_group(paren.id, inner));
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(describe(*source, source->contents(inner[1].id)), "I(c)");
  EXPECT_EQ(source->token(inner[1].id).delimiter, Delimiter::Bracket);
  // The loop at the end of this test still reads `inner[0]` and `inner[1]`, so a refused load must
  // leave the vector as the earlier load filled it.
  EXPECT_FALSE(source->load_group(top[0].id, inner)) << "an identifier is no group";
  EXPECT_FALSE(source->load_group(9999, inner));

  EXPECT_EQ(line_col(source->position(paren.open_span())), "1:3");
  EXPECT_EQ(line_col(source->position(paren.close_span())), "1:9");
  // The whole group and its plain span both resolve to the opening delimiter at 1:3. Just the
  // close part gives the `)` at 1:9.
  EXPECT_EQ(line_col(source->position(paren.whole_span())), "1:3");
  EXPECT_EQ(line_col(source->position(paren.span())), "1:3");
  EXPECT_EQ(line_col(source->position(top[2].span())), "1:11");
  // The call site and an id that no token has both give 0:0, which no real token can have because
  // lines and columns start at 1.
  EXPECT_EQ(line_col(source->position(kCallSite)), "0:0");
  EXPECT_EQ(line_col(source->position(make_span(9999, SpanPart::Token))), "0:0");

  // Ids are unique and name the same token everywhere.
  morvith::Vec<bool> seen(source->size());
  for (const Token* t :
       morvith::Vec<const Token*>{&top[0], &top[1], &top[2], &inner[0], &inner[1]}) {
    // The bound is checked first and ends the test on failure, because the id is used as an index
    // into `seen` on the next line.
    ASSERT_LT(t->id, source->size());
    EXPECT_FALSE(seen[t->id]);
    seen[t->id] = true;
    EXPECT_EQ(source->token(t->id).text, t->text);
  }
}

// With 100000 nested groups, one stack frame per level could exhaust the call stack. The lexer and
// the cursor therefore both have to handle depth without recursing, and the test itself descends
// in a loop.
TEST(Lexer, DeepNestingLexesAndWalksWithoutRecursion) {
  constexpr size_t kDepth = 100000;
  std::string text = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  auto source = lex_source(text);
  TokenBuffer buffer(*source);
  Cursor cursor(buffer, source->top());
  size_t depth = 0;
  while (true) {
    const Token* t = cursor.peek();
    ASSERT_NE(t, nullptr);
    if (!t->is_group()) break;
    // `peek` has already shown that the next token is a group. It is taken with `next`, and the
    // cursor is replaced by one over the group's contents, so nothing is kept for the outer
    // levels.
    cursor = cursor.enter(cursor.next());
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_TRUE(cursor.parse_ident().ok());
  // `x` is the whole content of the innermost group, so the cursor must be at its end after one
  // identifier, although 100000 closing parentheses follow in the text.
  EXPECT_TRUE(cursor.expect_end().ok());
  // The scope of the cursor is the closing delimiter of its group. The openers fill columns 1 to
  // 100000 and `x` is at 100001, so the first `)` is at 100002.
  EXPECT_EQ(line_col(source->position(cursor.scope())), "1:100002");

  // The innermost opener is blamed, here the last of 100000. In the next check the stray `)` comes
  // right after the openers, at column 100001.
  EXPECT_EQ(lex_error(std::string(kDepth, '[')), "unclosed delimiter `[` at 1:100000");
  EXPECT_EQ(lex_error(std::string(kDepth, '{') + ")"),
            "mismatched closing delimiter: `)` at 1:100001");
}

}  // namespace
}  // namespace morvith::syntax
