// The Rust source lexer: text -> token trees with line:column spans, giving the tokens rustc's
// proc-macro interface gives a macro for the same text (doc comments as `#[doc = "..."]`,
// lifetimes as a joint `'` and an identifier, one token per punctuation character).
//
// Lexing is iterative (an explicit stack of open groups), so any nesting depth lexes without
// recursion. The whole tree is built up front; load_group serves any level by id, which makes a
// LexedSource a drop-in TokenSource for the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/vec.h"
#include "syntax/arena.h"
#include "syntax/token.h"

namespace morvith::syntax {

// 1-based line and column as rustc counts them (columns in chars; a tab is one column).
// {0, 0} is the call site.
struct LineCol {
  uint32_t line = 0;
  uint32_t column = 0;
};
inline bool operator==(LineCol a, LineCol b) {
  return a.line == b.line && a.column == b.column;
}
inline bool operator!=(LineCol a, LineCol b) {
  return !(a == b);
}

struct LexError {
  std::string message;
  LineCol at;
};

class LexedSource final : public TokenSource {
 public:
  // The tokens of `text`, or nullptr with *error set (when `error` is not null) when the text is
  // not Rust tokens: an unterminated string or comment, an unbalanced delimiter, a stray
  // character, a malformed literal. A leading byte order mark and a shebang line are skipped;
  // CRLF line ends read as LF, as rustc reads them.
  static std::unique_ptr<LexedSource> lex(std::string text, LexError* error);

  LexedSource(const LexedSource&) = delete;
  LexedSource& operator=(const LexedSource&) = delete;

  // The top-level stream; its end scope is the call site.
  const Stream& top() const { return top_; }
  // Serves the contents of any group by id.
  bool load_group(uint32_t group_id, Vec<Token>& out) override;

  // Any token tree by id (an empty punct token for an unknown id).
  const Token& token(uint32_t id) const;
  // The contents of group `group_id` (empty for an unknown id or a non-group).
  const Vec<Token>& contents(uint32_t group_id) const;
  // Number of token trees; ids are 0 .. size()-1 in source order (a group before its contents).
  uint32_t size() const { return static_cast<uint32_t>(tokens_.size()); }

  // Where `span` starts: the token, the open or close delimiter, or the whole group (= its open
  // delimiter). {0, 0} for the call site and for ids this source did not make.
  LineCol position(SpanId span) const;

 private:
  friend class Lexer;
  LexedSource() = default;

  struct TreeInfo {
    LineCol at;                 // the token, or a group's open delimiter
    LineCol close;              // a group's close delimiter
    uint32_t contents = kNoId;  // a group's index into groups_
  };

  std::string text_;
  Arena arena_;  // texts of synthesized doc-comment literals
  Vec<Token> tokens_;
  Vec<TreeInfo> info_;
  Vec<Vec<Token>> groups_;
  Stream top_;
};

}  // namespace morvith::syntax
