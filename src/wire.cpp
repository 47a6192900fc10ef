#include "wire.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "internal_error.h"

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

  bool at_end() const { return pos_ == bytes_.size(); }

  uint8_t u8() {
    need(1);
    return static_cast<uint8_t>(bytes_[pos_++]);
  }

  uint32_t u32() {
    need(4);
    uint32_t v = 0;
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
    if (bytes_.size() - pos_ < n) fail("truncated record");
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

Token decode_record(RecordReader& in, syntax::Arena& arena) {
  Token t;
  const uint8_t kind = in.u8();
  t.id = in.u32();
  if (t.id >= kIdLimit) in.fail("token id out of range");
  switch (kind) {
    case MV_IN_IDENT:
      t.kind = TokenKind::Ident;
      t.text = in.text();
      break;
    case MV_IN_RAW_IDENT:
      t.kind = TokenKind::Ident;
      t.raw = true;
      t.text = arena.save("r#" + std::string(in.text()));  // the token model keeps `r#`
      break;
    case MV_IN_PUNCT_ALONE:
    case MV_IN_PUNCT_JOINT: {
      t.kind = TokenKind::Punct;
      t.spacing = kind == MV_IN_PUNCT_JOINT ? Spacing::Joint : Spacing::Alone;
      const char c = static_cast<char>(in.u8());
      if (kPunctChars.find(c) == std::string_view::npos) in.fail("not a punctuation character");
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
// output token through here, so there is no per-byte growth check (and, inline, no call).
inline char* put_u8(char* p, uint8_t v) {
  *p = static_cast<char>(v);
  return p + 1;
}

inline char* put_u32(char* p, uint32_t v) {
  const char le[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                      static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
  std::memcpy(p, le, 4);
  return p + 4;
}

inline char* put_text(char* p, std::string_view text) {
  p = put_u32(p, static_cast<uint32_t>(text.size()));
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// The size of the record of `t`, checking what the bridge could not resolve.
inline size_t record_size(const OutToken& t) {
  switch (t.kind) {
    case OutToken::Kind::Ident:
    case OutToken::Kind::StringLit:
      MV_CHECK(t.text.size() <= UINT32_MAX, "output text too long");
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

inline uint8_t open_kind(Delimiter d) {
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

std::vector<Token> decode_level(mv_slice records, syntax::Arena& arena) {
  if (records.len != 0 && records.ptr == nullptr) {
    throw InternalError("internal error: null record buffer from the compiler bridge");
  }
  const std::string_view copy =
      records.len == 0
          ? std::string_view()
          : arena.save(std::string(reinterpret_cast<const char*>(records.ptr), records.len));
  RecordReader in(copy);
  std::vector<Token> tokens;
  tokens.reserve(copy.size() / 8);  // about the size of an identifier's record
  while (!in.at_end()) tokens.push_back(decode_record(in, arena));
  return tokens;
}

bool WireSource::load_group(uint32_t group_id, std::vector<Token>& out) {
  return load(group_id, UINT32_MAX, out);
}

bool WireSource::load_group_head(uint32_t group_id, size_t count, std::vector<Token>& out) {
  return load(group_id, count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX, out);
}

bool WireSource::load(uint32_t group_id, uint32_t max_trees, std::vector<Token>& out) {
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
    if (t.id <= group_id) return false;
  }
  return true;
}

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// Where the records of a stream were written: the byte offset of each record (plus the end), the
// open records in order, and the partner of each open and close record.
struct Layout {
  std::vector<size_t> offsets;
  std::vector<uint32_t> opens;
  std::vector<uint32_t> partner;
};

// Writes the record of `t` at `p`, which has room for it; returns its end.
inline char* put_record(char* p, const OutToken& t) {
  switch (t.kind) {
    case OutToken::Kind::Ident:
      p = put_u8(p, t.raw ? MV_OUT_RAW_IDENT : MV_OUT_IDENT);
      p = put_u32(p, t.span);
      return put_text(p, t.text);
    case OutToken::Kind::Punct:
      p = put_u8(p, t.spacing == Spacing::Joint ? MV_OUT_PUNCT_JOINT : MV_OUT_PUNCT_ALONE);
      p = put_u32(p, t.span);
      return put_u8(p, static_cast<uint8_t>(t.ch));
    case OutToken::Kind::StringLit:
      p = put_u8(p, MV_OUT_STRING);
      p = put_u32(p, t.span);
      return put_text(p, t.text);
    case OutToken::Kind::Open:
      p = put_u8(p, open_kind(t.delimiter));
      return put_u32(p, t.span);
    case OutToken::Kind::Close:
      return put_u8(p, MV_OUT_CLOSE);
    case OutToken::Kind::Copy:
      p = put_u8(p, MV_OUT_COPY);
      return put_u32(p, t.id);
  }
  return p;
}

// Writes the records of `records` at the end of `bytes`, which has `size` bytes of room for them
// after `start`, noting their layout.
void encode_records(const std::vector<OutToken>& records, std::string& bytes, size_t start,
                    Layout& layout) {
  char* const base = bytes.data();
  char* p = base + start;
  layout.offsets.resize(records.size() + 1);
  layout.partner.assign(records.size(), kNone);
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < records.size(); ++i) {
    const OutToken& t = records[i];
    layout.offsets[i] = static_cast<size_t>(p - base);
    p = put_record(p, t);
    if (t.kind == OutToken::Kind::Open) {
      layout.opens.push_back(i);
      open.push_back(i);
    } else if (t.kind == OutToken::Kind::Close) {
      MV_CHECK(!open.empty(), "a close record without its open");
      layout.partner[i] = open.back();
      layout.partner[open.back()] = i;
      open.pop_back();
    }
  }
  MV_CHECK(open.empty(), "an open record without its close");
  layout.offsets[records.size()] = static_cast<size_t>(p - base);
}

// Groups whose records take more bytes than this are not looked for again: recurring groups are
// small (attributes, argument lists), and the bound keeps the search linear in the output.
constexpr size_t kMaxSharedGroupBytes = 1024;
// Below this many groups (one function's expansion has about 7) the search costs more than the
// few repeats it could find save: measured on the expansion benchmark.
constexpr size_t kMinGroupsToShare = 16;

// The first group of each distinct record text, by open record: open addressing over the texts'
// hashes, sized for every group, so finding one costs no allocation.
class FirstGroups {
 public:
  FirstGroups(std::string_view bytes, const Layout& layout)
      : bytes_(bytes), layout_(layout), slots_(table_size(layout.opens.size()), kNone) {}

  // The earlier open record whose group has the same records as `open`'s, else kNone (and
  // `open` becomes the first of its text).
  uint32_t find_or_add(uint32_t open) {
    const std::string_view text = group_text(open);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = std::hash<std::string_view>()(text) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == kNone) {
        slots_[slot] = open;
        return kNone;
      }
      if (group_text(slots_[slot]) == text) return slots_[slot];
    }
  }

  std::string_view group_text(uint32_t open) const {
    const size_t from = layout_.offsets[open];
    return bytes_.substr(from, layout_.offsets[layout_.partner[open] + 1] - from);
  }

 private:
  // A power of two of at least twice the groups, so probes stay short and a free slot remains.
  static size_t table_size(size_t groups) {
    size_t size = 16;
    while (size < 2 * groups) size *= 2;
    return size;
  }

  std::string_view bytes_;
  const Layout& layout_;
  std::vector<uint32_t> slots_;
};

// Rewrites the records in `bytes` from `start` so that a group recurring with the same records is
// built once: its first occurrence closes with CLOSE_KEEP, every later one is a REPEAT of it. The
// compiler then builds its tokens and stream once and clones it after.
void share_repeated_groups(std::string& bytes, size_t start, const Layout& layout) {
  FirstGroups first(bytes, layout);
  // The records to rewrite, in any order: a repeat (its open; the group up to its close goes)
  // or the close of a kept group.
  struct Edit {
    uint32_t record;
    uint32_t first;  // for a repeat, the open record of the group it repeats; else kNone
  };
  std::vector<Edit> edits;
  std::vector<uint32_t> kept_opens;
  // Outermost first: the inside of a repeat is not looked at.
  uint32_t skip_to = 0;
  for (const uint32_t open : layout.opens) {
    if (open < skip_to) continue;
    const uint32_t close = layout.partner[open];
    if (layout.offsets[close + 1] - layout.offsets[open] > kMaxSharedGroupBytes) continue;
    const uint32_t earlier = first.find_or_add(open);
    if (earlier == kNone) continue;
    edits.push_back({open, earlier});
    kept_opens.push_back(earlier);
    skip_to = close + 1;
  }
  if (edits.empty()) return;
  std::sort(kept_opens.begin(), kept_opens.end());
  kept_opens.erase(std::unique(kept_opens.begin(), kept_opens.end()), kept_opens.end());
  for (const uint32_t open : kept_opens) edits.push_back({layout.partner[open], kNone});
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.record < b.record; });

  // Kept groups are numbered in the order their CLOSE_KEEP records come; a group's first
  // occurrence closes before any repeat of it opens.
  std::vector<uint32_t> number(layout.partner.size(), kNone);  // by open record
  uint32_t kept = 0;
  std::string shared;
  shared.reserve(bytes.size() - start);
  const std::string_view all(bytes);
  size_t copied_to = layout.offsets[0];
  char record[5];
  for (const Edit& edit : edits) {
    shared.append(all.substr(copied_to, layout.offsets[edit.record] - copied_to));
    if (edit.first == kNone) {
      number[layout.partner[edit.record]] = kept++;
      put_u8(record, MV_OUT_CLOSE_KEEP);
      shared.append(record, 1);
      copied_to = layout.offsets[edit.record + 1];
    } else {
      MV_CHECK(number[edit.first] != kNone, "a repeat of a group that was not kept before it");
      put_u32(put_u8(record, MV_OUT_REPEAT), number[edit.first]);
      shared.append(record, 5);
      copied_to = layout.offsets[layout.partner[edit.record] + 1];
    }
  }
  shared.append(all.substr(copied_to));
  bytes.resize(start);
  bytes.append(shared);
}

}  // namespace

void encode_output(const syntax::OutStream& stream, std::string& bytes) {
  size_t size = 0;
  size_t opens = 0;
  for (const OutToken& t : stream.records) {
    size += record_size(t);
    opens += t.kind == OutToken::Kind::Open;
  }
  const size_t start = bytes.size();
  bytes.resize(start + size);
  if (opens < kMinGroupsToShare) {
    char* p = bytes.data() + start;
    for (const OutToken& t : stream.records) p = put_record(p, t);
    return;
  }
  Layout layout;
  layout.opens.reserve(opens);
  encode_records(stream.records, bytes, start, layout);
  share_repeated_groups(bytes, start, layout);
}

}  // namespace morvith::wire
