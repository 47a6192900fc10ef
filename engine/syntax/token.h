// The token model shared by every layer of the engine.
//
// A stream is the contiguous array of the token trees of one nesting level. A group token refers
// to the stream of its contents by the group's input id; the contents are materialised the first
// time a reader enters the group (TokenBuffer::contents), from whatever TokenSource serves the
// call: the compiler's bridge (lazily, one level per callback) or the source lexer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "support/vec.h"

namespace morvith::syntax {

// A span id names a source position without holding it. 0 is the call site; any other id is
// (input token id + 1) * 4 + part, so the holder of the real spans (the bridge's token table or
// the lexer's position table) can resolve it, and the engine needs no span table of its own.
using SpanId = uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class SpanPart : uint8_t { Token = 0, Open = 1, Close = 2, Whole = 3 };

inline constexpr SpanId make_span(uint32_t token_id, SpanPart part) {
  return (token_id + 1) * 4 + static_cast<uint32_t>(part);
}
inline constexpr bool is_call_site(SpanId s) {
  return s < 4;
}
inline constexpr uint32_t span_token_id(SpanId s) {
  return s / 4 - 1;
}
inline constexpr SpanPart span_part(SpanId s) {
  return static_cast<SpanPart>(s % 4);
}

enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : uint8_t { Parenthesis, Bracket, Brace, None };
enum class Spacing : uint8_t { Alone, Joint };

// The delimiter of one of `()[]{}`, and the characters of a delimiter (braces for an invisible
// one).
inline Delimiter delimiter_of(char c) {
  return c == '(' || c == ')'   ? Delimiter::Parenthesis
         : c == '[' || c == ']' ? Delimiter::Bracket
                                : Delimiter::Brace;
}
inline char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : '{';
}
inline char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : '}';
}

// Id given to tokens that do not come from the input (never resolvable, never copied).
inline constexpr uint32_t kNoId = UINT32_MAX;

struct Token {
  TokenKind kind = TokenKind::Punct;
  Delimiter delimiter = Delimiter::None;  // Group only
  Spacing spacing = Spacing::Alone;       // Punct only
  bool raw = false;                       // Ident only: written `r#name`
  uint32_t id = kNoId;                    // the source's id of this token tree
  // Ident: the text as printed (a raw identifier keeps `r#`); Punct: its one character;
  // Literal: the exact source text; Group: empty.
  std::string_view text;

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }
  bool is_punct(char c) const {
    return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
  }
  // An identifier (not raw) with exactly this text: keywords and contextual keywords.
  bool is_keyword(std::string_view kw) const {
    return kind == TokenKind::Ident && !raw && text == kw;
  }
  // `_`, which the compiler's token model gives as an identifier (the lexer as a punct).
  bool is_underscore() const { return (is_ident() && text == "_") || is_punct('_'); }
  // Identifier text without the `r#` prefix.
  std::string_view name() const { return raw ? text.substr(2) : text; }

  // The token's span; for a group its whole span.
  SpanId span() const { return id == kNoId ? kCallSite : make_span(id, SpanPart::Token); }
  SpanId open_span() const { return id == kNoId ? kCallSite : make_span(id, SpanPart::Open); }
  SpanId close_span() const { return id == kNoId ? kCallSite : make_span(id, SpanPart::Close); }
  SpanId whole_span() const { return id == kNoId ? kCallSite : make_span(id, SpanPart::Whole); }
};

// The token trees of one nesting level, and the span that errors at its end anchor at: the
// call site for a macro's top-level stream, the closing delimiter for a group's contents.
struct Stream {
  Vec<Token> tokens;
  SpanId end_scope = kCallSite;
};

// Serves the contents of groups on demand.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // Appends the token trees directly inside the group with input id `group_id` to `out`. Text
  // views must stay valid as long as the source lives. Returns false when the source cannot
  // serve the group (the engine then reports an internal failure).
  virtual bool load_group(uint32_t group_id, Vec<Token>& out) = 0;
  // Appends the first token trees inside the group: at least `count` of them, unless it holds
  // fewer. A source that has the whole level at hand may give all of it, as this default does.
  virtual bool load_group_head(uint32_t group_id, size_t count, Vec<Token>& out) {
    (void)count;
    return load_group(group_id, out);
  }
};

// The per-call token store: top-level streams plus every group entered so far.
class TokenBuffer {
 public:
  explicit TokenBuffer(TokenSource& source);
  ~TokenBuffer();
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;

  // The contents of `group`, loaded from the source on first entry. A group the source cannot
  // serve reads as empty and sets failed().
  const Stream& contents(const Token& group);
  // The first `count` token trees of `group`'s contents (fewer when it holds fewer; possibly more),
  // for a reader that only peeks at the head of a level. Served from the whole contents when they
  // are loaded; the view is valid until the next call for a longer head of the same group.
  const Stream& head(const Token& group, size_t count);
  bool failed() const { return failed_; }

 private:
  // The loaded streams by group id, defined in token.cpp: only it needs the hash table.
  struct Loaded;

  TokenSource& source_;
  std::unique_ptr<Loaded> loaded_;
  bool failed_ = false;
};

}  // namespace morvith::syntax
