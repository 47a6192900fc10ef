// The cursor's error conventions: message and anchor of each failing expectation, at the top
// level and inside groups, and invisible groups looked through.
#include "syntax/cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "harness/source.h"
#include "support/internal_error.h"
#include "support/vec.h"

namespace morvith::syntax {
namespace {

using test::TestSource;

using Reader = std::function<Status(Cursor&)>;

template <class R>
Status ignore_value(R result) {
  if (!result.ok()) return std::move(result).error();
  return ok_status();
}

const std::map<std::string, Reader>& readers() {
  static const std::map<std::string, Reader> kReaders = {
      {"string", [](Cursor& c) { return ignore_value(c.parse_string_literal()); }},
      {"comma", [](Cursor& c) { return ignore_value(c.parse_comma()); }},
      {"eq", [](Cursor& c) { return ignore_value(c.parse_punct('=')); }},
      {"fn", [](Cursor& c) { return ignore_value(c.parse_keyword("fn")); }},
      {"ident", [](Cursor& c) { return ignore_value(c.parse_ident()); }},
      {"parens", [](Cursor& c) { return ignore_value(c.parse_parenthesized()); }},
      {"end", [](Cursor& c) { return c.expect_end(); }},
  };
  return kReaders;
}

struct ErrorCase {
  const char* reader;
  const char* text;
  const char* message;  // "" when the reader succeeds
  const char* start;    // LINE:COL of the error's start span (= its end span)
};

// `MESSAGE @ START` of running the reader on `cursor`, or "ok".
std::string outcome(TestSource& source, Cursor& cursor, const std::string& reader) {
  Status status = readers().at(reader)(cursor);
  if (status.ok()) return "ok";
  const SyntaxError& e = status.error();
  EXPECT_EQ(e.start, e.end) << "the cursor's own errors have one anchor";
  return e.message + " @ " + source.at(e.start);
}

std::string expected_outcome(const ErrorCase& c) {
  return *c.message ? std::string(c.message) + " @ " + c.start : "ok";
}

TEST(Cursor, ExpectationsAtTheTopLevel) {
  const ErrorCase cases[] = {
      {"string", "\"s\"", "", ""},
      {"string", "r#\"s\"#", "", ""},
      {"string", "\"s\"suffix", "", ""},
      {"string", "  x", "expected string literal", "1:3"},
      {"string", "b\"bytes\"", "expected string literal", "1:1"},
      {"string", "c\"c\"", "expected string literal", "1:1"},
      {"string", "'c'", "expected string literal", "1:1"},
      {"string", "\n (\"s\")", "expected string literal", "2:2"},  // a group: its open delimiter
      {"string", "", "unexpected end of input, expected string literal", "0:0"},
      {"eq", " +", "expected `=`", "1:2"},
      {"eq", "", "unexpected end of input, expected `=`", "0:0"},
      {"fn", "r#fn", "expected `fn`", "1:1"},  // a raw identifier is no keyword
      {"fn", "", "unexpected end of input, expected `fn`", "0:0"},
      {"ident", "1", "expected identifier", "1:1"},
      {"ident", "", "unexpected end of input, expected identifier", "0:0"},
      {"parens", "[x]", "expected parentheses", "1:1"},
      {"parens", "", "unexpected end of input, expected parentheses", "0:0"},
      // "expected `,`" never takes the end-of-input prefix
      {"comma", "x", "expected `,`", "1:1"},
      {"comma", "", "expected `,`", "0:0"},
      {"end", "", "", ""},
      {"end", " x y", "unexpected token", "1:2"},
  };
  for (const ErrorCase& c : cases) {
    TestSource source(c.text);
    Cursor cursor = source.cursor();
    EXPECT_EQ(outcome(source, cursor, c.reader), expected_outcome(c))
        << c.reader << " on " << c.text;
  }
}

// The same expectations inside a group: the text is the group's contents, written on line 2 of
// `[\n` TEXT `\n]`, so the scope (the closing delimiter) is at 3:1.
TEST(Cursor, ExpectationsInsideAGroup) {
  const ErrorCase cases[] = {
      {"string", "\"s\"", "", ""},
      {"string", "  x", "expected string literal", "2:3"},
      {"string", "{}", "expected string literal", "2:1"},
      {"string", "", "unexpected end of input, expected string literal", "3:1"},
      {"ident", "", "unexpected end of input, expected identifier", "3:1"},
      {"parens", "", "unexpected end of input, expected parentheses", "3:1"},
      {"comma", "", "expected `,`", "3:1"},
      {"comma", ";", "expected `,`", "2:1"},
      {"end", "a", "unexpected token", "2:1"},
      {"end", "", "", ""},
  };
  for (const ErrorCase& c : cases) {
    TestSource source("[\n" + std::string(c.text) + "\n]");
    Cursor top = source.cursor();
    Cursor inner = top.enter(top.next());
    EXPECT_EQ(outcome(source, inner, c.reader), expected_outcome(c))
        << c.reader << " on " << c.text;
  }
}

TEST(Cursor, LeftoverGroupIsReportedOnItsWholeSpan) {
  TestSource source("a (b c)");
  Cursor cursor = source.cursor();
  ASSERT_TRUE(cursor.parse_ident().ok());
  const Token& group = *cursor.peek();
  Status status = cursor.expect_end();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "unexpected token");
  // The whole group (a group's token span is its whole span), not just its open delimiter.
  EXPECT_NE(span_part(status.error().start), SpanPart::Open);
  EXPECT_NE(span_part(status.error().start), SpanPart::Close);
  EXPECT_EQ(span_token_id(status.error().start), group.id);
  EXPECT_EQ(source.at(status.error().start), "1:3");
}

// The elements a comma-separated list of `read_one` collects, or its error.
template <class ReadOne>
Result<morvith::Vec<Token>> comma_list(Cursor& c, ReadOne read_one) {
  morvith::Vec<Token> items;
  MV_TRY(parse_comma_separated(c, [&](Cursor& e) -> Status {
    MV_TRY_ASSIGN(item, read_one(e));
    items.push_back(item);
    return ok_status();
  }));
  return items;
}

TEST(Cursor, CommaSeparatedListsAndTheirErrors) {
  auto ident_list = [](Cursor& c) {
    return comma_list(c, [](Cursor& e) { return e.parse_ident(); });
  };
  struct ListCase {
    const char* text;
    const char* outcome;
  };
  const ListCase cases[] = {
      {"", "0 items"},
      {"a", "1 items"},
      {"a, b", "2 items"},
      {"a, b,", "2 items"},
      {"a b", "expected `,` @ 1:3"},
      {"a,, b", "expected identifier @ 1:3"},
  };
  for (const ListCase& c : cases) {
    TestSource source(c.text);
    Cursor cursor = source.cursor();
    auto list = ident_list(cursor);
    std::string got = list.ok() ? std::to_string(list->size()) + " items"
                                : list.error().message + " @ " + source.at(list.error().start);
    EXPECT_EQ(got, c.outcome) << c.text;
  }
  // Inside a group, an element cut short reports at the closing delimiter, with the prefix.
  TestSource source("(a = b, c =)");
  Cursor top = source.cursor();
  Cursor inner = top.enter(top.next());
  auto list = comma_list(inner, [](Cursor& e) -> Result<Token> {
    MV_TRY(e.parse_ident());
    MV_TRY(e.parse_punct('='));
    return e.parse_ident();
  });
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message, "unexpected end of input, expected identifier");
  EXPECT_EQ(source.at(list.error().start), "1:12");
}

TEST(Cursor, PeekingAndJointPunctuation) {
  TestSource source("a::b : :c");
  Cursor cursor = source.cursor();
  EXPECT_EQ(cursor.peek()->text, "a");
  EXPECT_EQ(cursor.peek2()->text, ":");
  cursor.next();
  EXPECT_TRUE(cursor.peek_punct2(':', ':'));
  cursor.next();
  cursor.next();
  cursor.next();
  EXPECT_TRUE(cursor.peek_punct(':'));
  EXPECT_FALSE(cursor.peek_punct2(':', ':')) << "`: :` is not a path separator";
  morvith::Vec<Token> rest = cursor.parse_rest();
  EXPECT_EQ(rest.size(), 3u);
  EXPECT_TRUE(cursor.at_end());
  EXPECT_EQ(cursor.peek2(), nullptr);
}

// A token source with invisible groups, which the lexer never makes: the compiler hands them
// over for `$x` fragments of macro_rules expansions.
class HandMadeSource : public TokenSource {
 public:
  Token ident(std::string_view name) {
    Token t;
    t.kind = TokenKind::Ident;
    t.text = name;
    t.id = next_id_++;
    return t;
  }
  Token group(Delimiter d, morvith::Vec<Token> contents) {
    Token t;
    t.kind = TokenKind::Group;
    t.delimiter = d;
    t.id = next_id_++;
    groups_[t.id] = std::move(contents);
    return t;
  }
  bool load_group(uint32_t id, morvith::Vec<Token>& out) override {
    auto found = groups_.find(id);
    if (found == groups_.end()) return false;
    out = found->second;
    return true;
  }

 private:
  uint32_t next_id_ = 0;
  std::map<uint32_t, morvith::Vec<Token>> groups_;
};

TEST(Cursor, InvisibleGroupsAreLookedThrough) {
  HandMadeSource source;
  // a ⟦b ⟦⟧ ⟦c⟧⟧ ⟦⟧ (d ⟦e⟧) ⟦⟧
  Token a = source.ident("a");
  Token b = source.ident("b");
  Token c = source.ident("c");
  Token d = source.ident("d");
  Token e = source.ident("e");
  Token outer = source.group(
      Delimiter::None, {b, source.group(Delimiter::None, {}), source.group(Delimiter::None, {c})});
  Token paren = source.group(Delimiter::Parenthesis, {d, source.group(Delimiter::None, {e})});
  Stream top{
      {a, outer, source.group(Delimiter::None, {}), paren, source.group(Delimiter::None, {})},
      kCallSite};
  TokenBuffer buffer(source);

  Cursor cursor(buffer, top);
  EXPECT_EQ(cursor.next().text, "a");
  EXPECT_EQ(cursor.peek()->text, "b");
  EXPECT_EQ(cursor.peek2()->text, "c") << "an empty invisible group is passed over";
  EXPECT_EQ(cursor.next().text, "b");
  EXPECT_EQ(cursor.next().text, "c");
  ASSERT_TRUE(cursor.peek()->is_group(Delimiter::Parenthesis));
  Cursor inner = cursor.enter(cursor.next());
  EXPECT_EQ(inner.scope(), paren.close_span());
  EXPECT_EQ(inner.parse_rest().size(), 2u) << "d and e";
  EXPECT_TRUE(cursor.expect_end().ok()) << "trailing empty invisible groups are passed over";
  EXPECT_TRUE(cursor.at_end());

  // An expectation failing at the end of an invisible group's contents is at the end of the
  // stream in hand only when nothing follows the group.
  Cursor again(buffer, top);
  again.next();
  again.next();
  Status status = again.expect_end();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().start, c.span()) << "the leftover token inside the invisible group";
  Result<Token> lit = again.parse_string_literal();
  ASSERT_FALSE(lit.ok());
  EXPECT_EQ(lit.error().message, "expected string literal");
  EXPECT_EQ(lit.error().start, c.span());

  Stream only_empty{{source.group(Delimiter::None, {}), source.group(Delimiter::None, {})},
                    kCallSite};
  Cursor empty(buffer, only_empty);
  EXPECT_TRUE(empty.at_end());
  EXPECT_TRUE(empty.expect_end().ok());
  Result<Token> ident = empty.parse_ident();
  ASSERT_FALSE(ident.ok());
  EXPECT_EQ(ident.error().message, "unexpected end of input, expected identifier");
  EXPECT_EQ(ident.error().start, kCallSite);
}

TEST(Cursor, AGroupTheSourceCannotServeReadsAsEmptyAndFlagsTheBuffer) {
  HandMadeSource source;
  Token lost;
  lost.kind = TokenKind::Group;
  lost.delimiter = Delimiter::Brace;
  lost.id = 77;
  Stream top{{lost}, kCallSite};
  TokenBuffer buffer(source);
  Cursor cursor(buffer, top);
  Cursor inner = cursor.enter(cursor.next());
  EXPECT_TRUE(inner.at_end());
  EXPECT_TRUE(buffer.failed());
}

// A reader that asks a failed result for its value has broken an invariant: that is an internal
// error (which the entry turns into a compile error), never a read of an empty slot.
TEST(Result, TheMissingSideIsAnInternalError) {
  Result<Token> failed = SyntaxError::at(kCallSite, "expected identifier");
  EXPECT_THROW(failed.value(), InternalError);
  EXPECT_THROW(std::move(failed).value(), InternalError);
  Status ok = ok_status();
  EXPECT_THROW(ok.error(), InternalError);
}

// Values and errors keep their contents through copies, moves and assignments between the two
// sides (the sanitizer builds check that nothing is leaked or released twice), and an error
// handed on to another result leaves none behind to read.
TEST(Result, CopiesMovesAndAssignmentsKeepEachSide) {
  using Text = Result<std::string>;
  const std::string long_text(64, 'v');  // beyond the small-string buffer
  Text value = long_text;
  Text error = SyntaxError{"expected type", 8, 12};

  Text value_copy = value;
  Text error_copy = error;
  EXPECT_EQ(value.value(), long_text);
  EXPECT_EQ(value_copy.value(), long_text);
  EXPECT_EQ(error.error().message, "expected type");
  EXPECT_EQ(error_copy.error().end, 12u);

  Text moved_value = std::move(value_copy);
  Text moved_error = std::move(error_copy);
  EXPECT_EQ(moved_value.value(), long_text);
  EXPECT_EQ(moved_error.error().start, 8u);

  moved_value = error;  // a value replaced by an error, and back
  EXPECT_FALSE(moved_value.ok());
  EXPECT_EQ(moved_value.error().message, "expected type");
  moved_value = value;
  EXPECT_EQ(moved_value.value(), long_text);
  moved_error = std::move(moved_value);
  EXPECT_EQ(moved_error.value(), long_text);

  Status handed_on = std::move(error).failure();
  EXPECT_EQ(handed_on.error().message, "expected type");
  EXPECT_FALSE(error.ok());
  EXPECT_THROW(error.error(), InternalError);
}

}  // namespace
}  // namespace morvith::syntax
