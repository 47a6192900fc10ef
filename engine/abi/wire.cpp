/*
 * Converts the bridge's record buffers into tokens, and the engine's output stream back into
 * records. Decoding copies a whole level into the arena and walks the copy with a reader that
 * checks the remaining length before it consumes bytes. WireSource runs the same decoder on what
 * the callback returns, but reports a malformed level as false where a direct decode_level call
 * throws. Encoding passes over the stream twice: first to check and size the records, then to
 * write them without bounds checks. The two passes must therefore agree on the length of every
 * record kind.
 */
#include "abi/wire.h"

#include <cstring>
#include <string_view>

#include "support/internal_error.h"

namespace morvith::wire {

using syntax::Delimiter;
using syntax::OutToken;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;

namespace {

// The punctuation characters a token tree can hold.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  // Equality is enough because need() runs before every advance, so the position cannot pass the
  // end.
  bool at_end() const { return pos_ == bytes_.size(); }

  uint8_t u8() {
    need(1);
    return static_cast<uint8_t>(bytes_[pos_++]);
  }

  uint32_t u32() {
    need(4);
    uint32_t v = 0;
    // The cast to uint8_t comes first so that a byte of 0x80 or more is not sign-extended. Bytes
    // 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes_[pos_ + i])} << (8 * i);
    pos_ += 4;
    return v;
  }

  // A length-prefixed text; never empty.
  std::string_view text() {
    const uint32_t len = u32();
    need(len);
    if (len == 0) fail("an empty text");
    std::string_view t = bytes_.substr(pos_, len);
    pos_ += len;
    return t;
  }

  // A view of the byte just read, so punctuation texts point into the copied level.
  std::string_view last_byte() const { return bytes_.substr(pos_ - 1, 1); }

  [[noreturn]] void fail(const std::string& what) const {
    throw InternalError("internal error: malformed input record from the compiler bridge (" + what +
                        " at byte " + std::to_string(pos_) + ")");
  }

 private:
  void need(size_t n) const {
    // Written as a subtraction because pos_ never exceeds the size, so it cannot wrap, whereas
    // pos_ + n could overflow a 32-bit size_t for a huge length prefix.
    if (bytes_.size() - pos_ < n) fail("truncated record");
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads exactly one record and leaves the reader at the start of the next. A group yields only its
// id and delimiter here; its contents are fetched separately by that id.
Token decode_record(RecordReader& in, syntax::Arena& arena) {
  Token t;
  const uint8_t kind = in.u8();
  t.id = in.u32();
  // The largest id let through is 1073741821, whose highest span id is (1073741821 + 1) * 4 + 3 =
  // 4294967291, which still fits in 32 bits.
  if (t.id >= kIdLimit) in.fail("token id out of range");
  switch (kind) {
    case MV_IN_IDENT:
      t.kind = TokenKind::Ident;
      t.text = in.text();
      break;
    case MV_IN_RAW_IDENT:
      t.kind = TokenKind::Ident;
      t.raw = true;
      // The record lacks the prefix, so this text cannot be a view of the copied level like the
      // others and needs an arena string of its own.
      t.text = arena.save("r#" + std::string(in.text()));  // the token model keeps `r#`
      break;
    case MV_IN_PUNCT_ALONE:
    case MV_IN_PUNCT_JOINT: {
      t.kind = TokenKind::Punct;
      t.spacing = kind == MV_IN_PUNCT_JOINT ? Spacing::Joint : Spacing::Alone;
      const char c = static_cast<char>(in.u8());
      if (kPunctChars.find(c) == std::string_view::npos) in.fail("not a punctuation character");
      // Has to come before any further read: last_byte looks just behind the current position.
      t.text = in.last_byte();
      break;
    }
    case MV_IN_LITERAL:
      t.kind = TokenKind::Literal;
      t.text = in.text();
      break;
    case MV_IN_GROUP_PAREN:
    case MV_IN_GROUP_BRACKET:
    case MV_IN_GROUP_BRACE:
    case MV_IN_GROUP_NONE:
      t.kind = TokenKind::Group;
      t.delimiter = kind == MV_IN_GROUP_PAREN     ? Delimiter::Parenthesis
                    : kind == MV_IN_GROUP_BRACKET ? Delimiter::Bracket
                    : kind == MV_IN_GROUP_BRACE   ? Delimiter::Brace
                                                  : Delimiter::None;
      break;
    default:
      in.fail("unknown record kind " + std::to_string(kind));
  }
  return t;
}

// The bytes of a record written at `p`, which the caller has sized: the engine encodes every
// output token through here, so there is no per-byte growth check.
char* put_u8(char* p, uint8_t v) {
  *p = static_cast<char>(v);
  return p + 1;
}

char* put_u32(char* p, uint32_t v) {
  // Shifting the bytes out fixes the order whatever the host's endianness.
  const char le[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                      static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
  std::memcpy(p, le, 4);
  return p + 4;
}

char* put_text(char* p, std::string_view text) {
  // The narrowing loses nothing, since record_size has already refused texts longer than
  // UINT32_MAX.
  p = put_u32(p, static_cast<uint32_t>(text.size()));
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The size of the record of `t`, checking what the bridge could not resolve.
size_t record_size(const OutToken& t) {
  switch (t.kind) {
    case OutToken::Kind::Ident:
    case OutToken::Kind::StringLit:
      MV_CHECK(t.text.size() <= UINT32_MAX, "output text too long");
      // One byte of kind, four of span and four of length come before the text, so the identifier
      // `abc` takes 12 bytes. Any change to a record's layout must be made both here and in
      // encode_output.
      return 9 + t.text.size();
    case OutToken::Kind::Punct:
      return 6;
    case OutToken::Kind::Open:
      return 5;
    case OutToken::Kind::Close:
      return 1;
    case OutToken::Kind::Copy:
      MV_CHECK(t.id != syntax::kNoId, "copy of a token that is not from the input");
      return 5;
  }
  return 0;
}

uint8_t open_kind(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return MV_OUT_OPEN_PAREN;
    case Delimiter::Bracket:
      return MV_OUT_OPEN_BRACKET;
    case Delimiter::Brace:
      return MV_OUT_OPEN_BRACE;
    case Delimiter::None:
      break;
  }
  return MV_OUT_OPEN_NONE;
}

}  // namespace

Vec<Token> decode_level(mv_slice records, syntax::Arena& arena) {
  // A null pointer is accepted with length zero, which is how an empty level may arrive; the copy
  // below then skips building a string from it.
  if (records.len != 0 && records.ptr == nullptr) {
    throw InternalError("internal error: null record buffer from the compiler bridge");
  }
  const std::string_view copy =
      records.len == 0
          ? std::string_view()
          : arena.save(std::string(reinterpret_cast<const char*>(records.ptr), records.len));
  RecordReader in(copy);
  Vec<Token> tokens;
  // Only an estimate: 80 bytes reserve 10 slots, though they could hold 16 group records of 5
  // bytes each.
  tokens.reserve(copy.size() / 8);  // about the size of an identifier's record
  while (!in.at_end()) tokens.push_back(decode_record(in, arena));
  return tokens;
}

bool WireSource::load_group(uint32_t group_id, Vec<Token>& out) {
  return load(group_id, UINT32_MAX, out);
}

bool WireSource::load_group_head(uint32_t group_id, size_t count, Vec<Token>& out) {
  // Clamped rather than just cast: with a 64-bit size_t, a count of 2^32 would be cut to 0 and ask
  // for no trees, while UINT32_MAX asks for the whole level.
  return load(group_id, count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX, out);
}

// Use `out` only when this returns true, because the id check runs after it has been filled. Only
// InternalError becomes false; other exceptions pass through.
bool WireSource::load(uint32_t group_id, uint32_t max_trees, Vec<Token>& out) {
  if (load_group_ == nullptr) return false;
  mv_slice records{nullptr, 0};
  if (load_group_(ctx_, group_id, max_trees, &records) != 0) return false;
  try {
    out = decode_level(records, arena_);
  } catch (const InternalError&) {
    return false;
  }
  // Contents with ids above their group's make every chain of nested groups finite: a bridge
  // that served a group inside itself would otherwise send readers round it forever.
  for (const Token& t : out) {
    // Equality is refused too, which catches a group listed directly inside itself: group 7 may
    // hold ids from 8 up.
    if (t.id <= group_id) return false;
  }
  return true;
}

// The sizing pass runs before `bytes` is touched, so a record that fails its check leaves the
// buffer as it was. Existing contents are kept and the new records follow them.
void encode_output(const syntax::OutStream& stream, std::string& bytes) {
  size_t size = 0;
  for (const OutToken& t : stream.records) size += record_size(t);
  const size_t start = bytes.size();
  bytes.resize(start + size);
  // Taken after the resize, which may move the string's storage.
  char* p = bytes.data() + start;
  for (const OutToken& t : stream.records) {
    switch (t.kind) {
      case OutToken::Kind::Ident:
        p = put_u8(p, t.raw ? MV_OUT_RAW_IDENT : MV_OUT_IDENT);
        p = put_u32(p, t.span);
        p = put_text(p, t.text);
        break;
      case OutToken::Kind::Punct:
        p = put_u8(p, t.spacing == Spacing::Joint ? MV_OUT_PUNCT_JOINT : MV_OUT_PUNCT_ALONE);
        p = put_u32(p, t.span);
        p = put_u8(p, static_cast<uint8_t>(t.ch));
        break;
      case OutToken::Kind::StringLit:
        p = put_u8(p, MV_OUT_STRING);
        p = put_u32(p, t.span);
        p = put_text(p, t.text);
        break;
      case OutToken::Kind::Open:
        p = put_u8(p, open_kind(t.delimiter));
        p = put_u32(p, t.span);
        break;
      case OutToken::Kind::Close:
        p = put_u8(p, MV_OUT_CLOSE);
        break;
      case OutToken::Kind::Copy:
        p = put_u8(p, MV_OUT_COPY);
        p = put_u32(p, t.id);
        break;
    }
  }
}

}  // namespace morvith::wire
