// The C ABI entry and the engine's half of the wire format: input records become tokens (also
// when served lazily through the callback), output streams become records, and every malformed
// input or internal failure comes back as a non-zero status with a message, never an exception.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "abi/ffi.h"
#include "abi/wire.h"
#include "support/internal_error.h"

namespace morvith::wire {
namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::TokenKind;

// Builds record bytes as the bridge writes them.
struct Bytes {
  std::string s;
  Bytes& u8(uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& text(std::string_view t) {
    u32(static_cast<uint32_t>(t.size()));
    s.append(t);
    return *this;
  }
  mv_slice slice() const { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }
};

struct Expansion {
  int32_t status;
  std::string bytes;
};

Expansion expand(uint32_t kind, const Bytes& args, const Bytes& item,
                 mv_load_group_fn load = nullptr, void* ctx = nullptr) {
  mv_buffer out{nullptr, 0};
  const int32_t status = morvith_expand(kind, args.slice(), item.slice(), load, ctx, &out);
  Expansion e{status, std::string(reinterpret_cast<const char*>(out.ptr), out.len)};
  morvith_free(&out);
  EXPECT_EQ(out.ptr, nullptr);
  return e;
}

// The compile-error records: the path and `!` on the start span, the group and literal on the end.
void expect_error_records(Bytes& expected, uint32_t span, std::string_view message) {
  expected.u8(MV_OUT_PUNCT_JOINT).u32(span).u8(':').u8(MV_OUT_PUNCT_ALONE).u32(span).u8(':');
  expected.u8(MV_OUT_IDENT).u32(span).text("core");
  expected.u8(MV_OUT_PUNCT_JOINT).u32(span).u8(':').u8(MV_OUT_PUNCT_ALONE).u32(span).u8(':');
  expected.u8(MV_OUT_IDENT)
      .u32(span)
      .text("compile_error")
      .u8(MV_OUT_PUNCT_ALONE)
      .u32(span)
      .u8('!');
  expected.u8(MV_OUT_OPEN_BRACE).u32(span);
  expected.u8(MV_OUT_STRING).u32(span).text(message);
  expected.u8(MV_OUT_CLOSE);
}

TEST(Entry, RefusedItemBecomesCompileErrorRecordsAtItsFirstToken) {
  Bytes args, item, expected;
  args.u8(MV_IN_LITERAL).u32(0).text("\"sse2\"");
  item.u8(MV_IN_IDENT).u32(1).text("struct").u8(MV_IN_IDENT).u32(2).text("S");
  item.u8(MV_IN_PUNCT_ALONE).u32(3).u8(';');
  expect_error_records(expected, syntax::make_span(1, syntax::SpanPart::Token),
                       "unsupported by #[unsafe_target_feature(...)]");
  const Expansion e = expand(MV_MACRO_UNSAFE_TARGET_FEATURE, args, item);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.bytes, expected.s);
}

TEST(Entry, SpecializedCopiesMixBuiltAndCopiedRecords) {
  // `mod m;` under "a": the copy keeps `mod` and `;` as copies and gets the name `m_a` on the
  // span of `m`.
  Bytes args, item, expected;
  args.u8(MV_IN_LITERAL).u32(0).text("\"a\"");
  item.u8(MV_IN_IDENT).u32(1).text("mod").u8(MV_IN_IDENT).u32(2).text("m");
  item.u8(MV_IN_PUNCT_ALONE).u32(3).u8(';');
  expected.u8(MV_OUT_COPY).u32(1);
  expected.u8(MV_OUT_IDENT).u32(syntax::make_span(2, syntax::SpanPart::Token)).text("m_a");
  expected.u8(MV_OUT_COPY).u32(3);
  const Expansion e = expand(MV_MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE, args, item);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.bytes, expected.s);
}

TEST(Entry, MalformedInputIsAnInternalFailureWithAMessage) {
  struct Case {
    const char* name;
    Bytes item;
    const char* message_part;
  };
  const Case cases[] = {
      {"unknown kind", Bytes().u8(9).u32(0), "unknown record kind 9"},
      {"truncated id", Bytes().u8(MV_IN_IDENT).u8(0).u8(0), "truncated record"},
      {"text past the end", Bytes().u8(MV_IN_LITERAL).u32(0).u32(5).u8('1'), "truncated record"},
      {"empty text", Bytes().u8(MV_IN_IDENT).u32(0).u32(0), "an empty text"},
      {"letter as punctuation", Bytes().u8(MV_IN_PUNCT_ALONE).u32(0).u8('a'),
       "not a punctuation character"},
      {"id without a span", Bytes().u8(MV_IN_GROUP_BRACE).u32(kIdLimit), "token id out of range"},
  };
  for (const Case& c : cases) {
    const Expansion e = expand(MV_MACRO_UNSAFE_TARGET_FEATURE, Bytes(), c.item);
    EXPECT_NE(e.status, 0) << c.name;
    EXPECT_NE(e.bytes.find("internal error: malformed input record"), std::string::npos) << c.name;
    EXPECT_NE(e.bytes.find(c.message_part), std::string::npos) << c.name << ": " << e.bytes;
  }
  const Expansion unknown_macro = expand(7, Bytes(), Bytes());
  EXPECT_NE(unknown_macro.status, 0);
  EXPECT_EQ(unknown_macro.bytes, "internal error: unknown macro kind 7");
}

TEST(Entry, NullOutputSlotAndEmptyBuffersAreHarmless) {
  EXPECT_NE(morvith_expand(0, {nullptr, 0}, {nullptr, 0}, nullptr, nullptr, nullptr), 0);
  mv_buffer empty{nullptr, 0};
  morvith_free(&empty);
  morvith_free(nullptr);
}

// A bridge double: serves fixed levels from one reused buffer, as the real bridge does.
struct FakeBridge {
  std::map<uint32_t, std::string> levels;
  std::string buffer;
  int calls = 0;

  static int32_t load(void* ctx, uint32_t id, uint32_t /*max_trees*/, mv_slice* out) {
    auto* self = static_cast<FakeBridge*>(ctx);
    ++self->calls;
    auto found = self->levels.find(id);
    if (found == self->levels.end()) return 1;
    self->buffer = found->second;
    *out = {reinterpret_cast<const uint8_t*>(self->buffer.data()), self->buffer.size()};
    return 0;
  }
};

TEST(WireSource, DecodesEachLevelAndKeepsTextsWhenTheBridgeReusesItsBuffer) {
  FakeBridge bridge;
  bridge.levels[0] = Bytes()
                         .u8(MV_IN_RAW_IDENT)
                         .u32(1)
                         .text("match")
                         .u8(MV_IN_PUNCT_JOINT)
                         .u32(2)
                         .u8('\'')
                         .u8(MV_IN_IDENT)
                         .u32(3)
                         .text("a")
                         .u8(MV_IN_LITERAL)
                         .u32(4)
                         .text("b\"x\"")
                         .u8(MV_IN_GROUP_NONE)
                         .u32(5)
                         .s;
  bridge.levels[5] = Bytes().u8(MV_IN_PUNCT_ALONE).u32(6).u8(';').s;
  WireSource source(&FakeBridge::load, &bridge);
  morvith::Vec<syntax::Token> outer, inner;
  ASSERT_TRUE(source.load_group(0, outer));
  ASSERT_TRUE(source.load_group(5, inner));  // overwrites the bridge's buffer
  ASSERT_EQ(outer.size(), 5u);
  EXPECT_TRUE(outer[0].is_ident() && outer[0].raw);
  EXPECT_EQ(outer[0].text, "r#match");
  EXPECT_EQ(outer[0].name(), "match");
  EXPECT_TRUE(outer[1].is_punct('\''));
  EXPECT_EQ(outer[1].spacing, Spacing::Joint);
  EXPECT_EQ(outer[2].text, "a");
  EXPECT_EQ(outer[3].kind, TokenKind::Literal);
  EXPECT_EQ(outer[3].text, "b\"x\"");
  EXPECT_TRUE(outer[4].is_group(Delimiter::None));
  EXPECT_EQ(outer[4].id, 5u);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_TRUE(inner[0].is_punct(';'));
  EXPECT_EQ(inner[0].spacing, Spacing::Alone);
}

TEST(WireSource, RefusedOrMalformedLevelsReadAsFailures) {
  FakeBridge bridge;
  bridge.levels[1] = Bytes().u8(MV_IN_IDENT).u32(2).u32(3).s;  // text cut short
  // A group inside itself, and contents numbered before their group.
  bridge.levels[4] = Bytes().u8(MV_IN_GROUP_NONE).u32(4).s;
  bridge.levels[6] = Bytes().u8(MV_IN_PUNCT_ALONE).u32(7).u8(';').u8(MV_IN_GROUP_NONE).u32(5).s;
  WireSource source(&FakeBridge::load, &bridge);
  morvith::Vec<syntax::Token> tokens;
  EXPECT_FALSE(source.load_group(0, tokens));  // the bridge refuses
  EXPECT_FALSE(source.load_group(1, tokens));
  EXPECT_FALSE(source.load_group(4, tokens));
  EXPECT_FALSE(source.load_group(6, tokens));
  EXPECT_EQ(bridge.calls, 4);
  WireSource no_bridge(nullptr, nullptr);
  EXPECT_FALSE(no_bridge.load_group(0, tokens));
}

TEST(EncodeOutput, WritesEveryRecordKind) {
  syntax::OutStream out;
  syntax::Quote q(out);
  syntax::Token copied;
  copied.id = 42;
  q.ident("x", 8).ident("match", 9, true).punct('-', Spacing::Joint, 12).punct('>');
  q.open(Delimiter::Parenthesis, 13).open(Delimiter::Bracket).open(Delimiter::None);
  q.close(Delimiter::None).close(Delimiter::Bracket).close(Delimiter::Parenthesis);
  q.open(Delimiter::Brace).string_lit("m\"").close(Delimiter::Brace).copy(copied);
  Bytes expected;
  expected.u8(MV_OUT_IDENT).u32(8).text("x").u8(MV_OUT_RAW_IDENT).u32(9).text("match");
  expected.u8(MV_OUT_PUNCT_JOINT).u32(12).u8('-').u8(MV_OUT_PUNCT_ALONE).u32(0).u8('>');
  expected.u8(MV_OUT_OPEN_PAREN).u32(13).u8(MV_OUT_OPEN_BRACKET).u32(0);
  expected.u8(MV_OUT_OPEN_NONE).u32(0).u8(MV_OUT_CLOSE).u8(MV_OUT_CLOSE).u8(MV_OUT_CLOSE);
  expected.u8(MV_OUT_OPEN_BRACE).u32(0).u8(MV_OUT_STRING).u32(0).text("m\"").u8(MV_OUT_CLOSE);
  expected.u8(MV_OUT_COPY).u32(42);
  std::string bytes;
  encode_output(out, bytes);
  EXPECT_EQ(bytes, expected.s);
}

// A stream owns the texts it made and shares them with the streams it is appended to, so the
// output of a transformation stays whole after the streams it was built from are gone.
TEST(EncodeOutput, MadeTextsOutliveTheStreamsThatMadeThem) {
  syntax::OutStream out;
  {
    syntax::OutStream piece;
    std::string name = "__arg_0__";
    syntax::Quote(piece).ident(piece.save(name), 8).string_lit(piece.save(name + " message"));
    name.assign(name.size(), '?');  // the stream keeps copies, not views of the caller's text
    syntax::Quote(out).append(piece);
  }
  Bytes expected;
  expected.u8(MV_OUT_IDENT).u32(8).text("__arg_0__");
  expected.u8(MV_OUT_STRING).u32(0).text("__arg_0__ message");
  std::string bytes;
  encode_output(out, bytes);
  EXPECT_EQ(bytes, expected.s);
}

TEST(EncodeOutput, ACopyOfATokenNotFromTheInputIsAnInternalError) {
  syntax::OutStream out;
  syntax::Quote(out).copy(syntax::Token{});  // id kNoId
  std::string bytes;
  EXPECT_THROW(encode_output(out, bytes), InternalError);
}

}  // namespace
}  // namespace morvith::wire
