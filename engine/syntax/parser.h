// The reader's working cursor (internal to src/syntax): a Cursor that logs every token it takes,
// so the tokens of a node are a slice of the log between two marks, plus the depth counter all
// readers of one call share.
#pragma once

#include <string_view>

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/cursor.h"
#include "syntax/reader.h"

namespace morvith::syntax::detail {

// Where an item stands: decides how `default`, `safe` and the like are read.
enum class ItemPlace { Module, Impl, Trait, Foreign };

struct ReadContext {
  TokenBuffer* buffer = nullptr;
  ReadOptions options;
  int depth = 0;
};

class Parser {
 public:
  Parser(ReadContext& ctx, const Stream& stream) : ctx_(&ctx), cursor_(*ctx.buffer, stream) {}
  // A parser that goes on from `cursor`'s position.
  Parser(ReadContext& ctx, const Cursor& cursor) : ctx_(&ctx), cursor_(cursor) {}

  // A parser over the contents of `group`, sharing this one's context.
  Parser enter(const Token& group) const { return Parser(*ctx_, ctx_->buffer->contents(group)); }

  ReadContext& context() const { return *ctx_; }
  const Cursor& cursor() const { return cursor_; }
  const ReadOptions& options() const { return ctx_->options; }
  TokenBuffer& buffer() const { return *ctx_->buffer; }

  const Token* peek() const { return cursor_.peek(); }
  const Token* peek2() const { return cursor_.peek2(); }
  // The token `n` places ahead (0: the next one); nullptr past the end.
  const Token* peek_nth(size_t n) const;
  bool at_end() const { return cursor_.at_end(); }

  bool peek_punct(char c) const { return cursor_.peek_punct(c); }
  bool peek_keyword(std::string_view kw) const { return cursor_.peek_keyword(kw); }
  // A run of punctuation written together, such as "::", "->", "..=" or "...": every character
  // but the last is joint.
  bool peek_puncts(std::string_view chars) const;
  // `:` that does not begin `::` (a bound or type annotation follows).
  bool peek_single_colon() const { return peek_punct(':') && !peek_puncts("::"); }
  // `=` that does not begin `==` or `=>` (a default or initialiser follows).
  bool peek_single_eq() const {
    return peek_punct('=') && !peek_puncts("==") && !peek_puncts("=>");
  }
  bool peek_group(Delimiter d) const {
    const Token* t = peek();
    return t && t->is_group(d);
  }
  bool peek_ident() const {
    const Token* t = peek();
    return t && t->is_ident();
  }
  bool peek_literal() const {
    const Token* t = peek();
    return t && t->is_literal();
  }
  // `'` joint-followed by an identifier.
  bool peek_lifetime() const;

  const Token& next();
  // Takes `n` tokens (they must be there).
  void skip(size_t n);
  // Takes the next token if it is punctuation `c` / keyword `kw`.
  bool eat_punct(char c);
  bool eat_keyword(std::string_view kw);

  Result<Token> parse_ident();
  Result<Token> parse_punct(char c);
  Result<Token> parse_keyword(std::string_view kw);
  Result<Token> parse_group(Delimiter d, std::string_view message);
  // "expected `,`", never with the end-of-input prefix.
  Result<Token> parse_comma();
  // `'` and its identifier.
  Status parse_lifetime();
  Status expect_end() const { return cursor_.expect_end(); }

  SyntaxError expected(std::string_view message) const { return cursor_.expected(message); }
  SyntaxError expected_no_prefix(std::string_view message) const {
    return cursor_.expected_no_prefix(message);
  }
  SyntaxError too_deep() const { return cursor_.expected_no_prefix("nesting too deep"); }

  size_t mark() const { return log_.size(); }
  // The last token taken; null before the first.
  const Token* last_taken() const { return log_.empty() ? nullptr : &log_.back(); }
  Tokens since(size_t mark) const;

  struct Checkpoint {
    Cursor cursor;
    size_t log;
  };
  Checkpoint checkpoint() const;
  void rewind(const Checkpoint& c);

 private:
  ReadContext* ctx_;
  Cursor cursor_;
  Tokens log_;
};

// Counts one nesting level for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(const Parser& p) : ctx_(p.context()) { ++ctx_.depth; }
  ~DepthGuard() { --ctx_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool too_deep() const { return ctx_.depth > kMaxNesting; }

 private:
  ReadContext& ctx_;
};

#define MV_NESTING_GUARD(parser)                                 \
  ::morvith::syntax::detail::DepthGuard mv_depth_guard_(parser); \
  if (mv_depth_guard_.too_deep()) return (parser).too_deep()

// Runs `read(parser)` from `cursor`'s position; on success moves `cursor` past what was read.
template <class Read>
auto read_from(Cursor& cursor, const ReadOptions& options, Read read) {
  ReadContext ctx{&cursor.buffer(), options, 0};
  Parser p(ctx, cursor);
  auto result = read(p);
  if (result.ok()) cursor = p.cursor();
  return result;
}

}  // namespace morvith::syntax::detail
