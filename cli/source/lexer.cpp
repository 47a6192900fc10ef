/*
 * Turns Rust source text into token trees with a position for each token. LexedSource::lex first
 * normalizes the text and checks that it is UTF-8; then a Lexer walks it, picking a routine by the
 * next character. Each open group is a frame on a stack that collects its tokens; closing it moves
 * them into the group table and hands the group token to the enclosing frame. A token's id indexes
 * the token and info tables, which the lookups at the end rely on. The first error stops the pass,
 * and no source is returned.
 */
#include "source/lexer.h"

#include <cstring>
#include <string_view>

#include "source/string_quote.h"
#include "syntax/escape.h"
#include "syntax/unicode_ident.h"

namespace morvith::syntax {

namespace {

// The error text in lex_raw_string spells this number out, so the two must change together.
constexpr size_t kMaxRawHashes = 255;

bool is_punct_char(char c) {
  // The test for 0 is needed because strchr also finds the terminator, and byte() returns 0 past
  // the end of the text. `'` is absent: lex_quote handles it.
  return c != 0 && std::strchr(";,.@#~?:$=!<>-&|+*/^%", c) != nullptr;
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_id_start(char32_t c) {
  // `_` is not in XID_Start, so it has to be added by hand.
  return c == '_' || is_xid_start(c);
}
// Pattern_White_Space, which is what Rust skips between tokens.
bool is_whitespace(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

// What a quoted literal's body may hold.
enum class Quoted { Char, Byte, Str, ByteStr, CStr };

// Literals that may hold only ASCII characters. CStr is not among them: it takes any character but
// NUL.
bool is_byte_kind(Quoted k) {
  return k == Quoted::Byte || k == Quoted::ByteStr;
}
bool is_char_kind(Quoted k) {
  return k == Quoted::Char || k == Quoted::Byte;
}

}  // namespace

// Builds a LexedSource from its (normalized) text in one forward pass.
class Lexer {
 public:
  // `out.text_` must be complete before this runs: `text_` is a view of it, and token texts are
  // views too, so a later reallocation would leave them dangling. `error` may be null. The frame
  // pushed here is the top level, which close_group must not be called on.
  Lexer(LexedSource& out, LexError* error) : out_(out), text_(out.text_), error_(error) {
    stack_.push_back(Frame{kNoId, Delimiter::None, {}});
  }

  bool run();

 private:
  // A group still being read. `id` indexes the output tables, where the group already has its
  // entry; the top level has none and carries kNoId.
  struct Frame {
    uint32_t id;
    Delimiter delimiter;
    Vec<Token> tokens;
  };

  // --- positions ---
  LineCol at(size_t p);
  bool fail(size_t p, std::string message);

  // --- characters ---
  char byte(size_t p) const { return p < text_.size() ? text_[p] : '\0'; }
  // The char at `p` (0 at the end); `len` gets its length in bytes.
  char32_t char_at(size_t p, size_t* len = nullptr) const;
  size_t skip_ident(size_t p) const;
  size_t skip_suffix(size_t p) const;
  size_t skip_digits(size_t p, bool hex, bool* any) const;

  // --- tokens ---
  void add(Token t, LineCol where);
  void add_punct(char c, Spacing spacing, LineCol where);
  void add_literal(size_t start, size_t end) {
    Token t;
    t.kind = TokenKind::Literal;
    t.text = text_.substr(start, end - start);
    add(t, at(start));
  }
  void open_group(Delimiter d, LineCol where);
  void close_group(LineCol where);
  Spacing spacing_after(size_t p) const;

  bool skip_shebang();
  bool lex_line_comment();
  bool lex_block_comment();
  void emit_doc(LineCol where, bool inner, std::string_view data);
  bool lex_word();
  bool lex_ident(size_t start, size_t name_start, bool raw);
  bool lex_number();
  bool lex_quote();
  bool lex_quoted(size_t start, size_t body, Quoted kind);
  bool lex_raw_string(size_t start, size_t hashes, Quoted kind);
  bool check_body(size_t start, size_t begin, size_t end, Quoted kind);
  bool lex_close(char c);

  LexedSource& out_;
  std::string_view text_;
  LexError* error_;
  size_t pos_ = 0;
  Vec<Frame> stack_;  // [0] is the top level
  // Line:col tracking: positions are asked in increasing order, so each byte is counted once.
  size_t track_pos_ = 0;
  LineCol track_{1, 1};
};

LineCol Lexer::at(size_t p) {
  if (p < track_pos_) {  // only error paths look back
    track_pos_ = 0;
    track_ = LineCol{1, 1};
  }
  // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are passed over. In
  // `é x` the `é` takes two bytes but one column, so `x` is at column 3. A `p` past the end stops
  // at the end.
  for (; track_pos_ < p && track_pos_ < text_.size(); ++track_pos_) {
    auto b = static_cast<unsigned char>(text_[track_pos_]);
    if (b == '\n') {
      ++track_.line;
      track_.column = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++track_.column;
    }
  }
  return track_;
}

// Returns false in every case, so a caller can report and leave in one statement. Without an error
// slot the position is not computed.
bool Lexer::fail(size_t p, std::string message) {
  if (error_) *error_ = LexError{std::move(message), at(p)};
  return false;
}

char32_t Lexer::char_at(size_t p, size_t* len) const {
  size_t q = p;
  char32_t c = 0;
  if (!decode_utf8(text_, q, c)) c = 0;  // the text was validated: only the end gets here
  if (len) *len = q - p;
  return c;
}

// Returns `p` itself when no identifier character is there. The length is tested as well as the
// character, because a NUL in the text also reads as 0 and only length 0 means the end.
size_t Lexer::skip_ident(size_t p) const {
  for (;;) {
    size_t len;
    char32_t c = char_at(p, &len);
    if (len == 0 || !is_xid_continue(c)) return p;
    p += len;
  }
}

size_t Lexer::skip_suffix(size_t p) const {
  size_t len;
  char32_t c = char_at(p, &len);
  // A suffix must begin like an identifier: from the end of the digits in `1u8` this moves past
  // `u8`, while in `1+2` it returns `p` unchanged.
  return len != 0 && is_id_start(c) ? skip_ident(p + len) : p;
}

size_t Lexer::skip_digits(size_t p, bool hex, bool* any) const {
  *any = false;
  for (;; ++p) {
    char c = byte(p);
    // Underscores are passed over without setting `any`, so `0x_` is still reported as having no
    // digits.
    if (c == '_') continue;
    if (hex ? is_hex_digit(c) : is_digit(c)) {
      *any = true;
      continue;
    }
    return p;
  }
}

void Lexer::add(Token t, LineCol where) {
  // The id is the index the token is about to get. `tokens_` and `info_` must grow together, since
  // one id is used for both; a contents value of kNoId marks a token that is not a finished group.
  t.id = static_cast<uint32_t>(out_.tokens_.size());
  out_.tokens_.push_back(t);
  out_.info_.push_back(LexedSource::TreeInfo{where, {}, kNoId});
  stack_.back().tokens.push_back(t);
}

void Lexer::add_punct(char c, Spacing spacing, LineCol where) {
  Token t;
  t.kind = TokenKind::Punct;
  t.spacing = spacing;
  // Views of the one-character punctuation texts; static storage outlives every source.
  static const char kPunct[] = ";,.@#~?:$=!<>-&|+*/^%'";
  // `c` must be in kPunct, or strchr returns null. The list is that of is_punct_char plus `'`,
  // which lex_quote emits, so a new punctuation character belongs in both.
  t.text = std::string_view(std::strchr(kPunct, c), 1);
  add(t, where);
}

void Lexer::open_group(Delimiter d, LineCol where) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = d;
  // The group gets its id when it opens, so ids follow source order. Its token does not go into
  // the parent's frame yet, which is why this does not use add(); close_group puts it there.
  t.id = static_cast<uint32_t>(out_.tokens_.size());
  out_.tokens_.push_back(t);
  out_.info_.push_back(LexedSource::TreeInfo{where, {}, kNoId});
  stack_.push_back(Frame{t.id, d, {}});
}

void Lexer::close_group(LineCol where) {
  // The frame is popped first so that stack_.back() is then the parent. Groups are stored in
  // closing order: for `(a[b])` the ids are 0 to 3, but groups_[0] holds `b` and groups_[1] holds
  // `a` and the bracket group. `info.contents` maps an id to that index.
  Frame frame = std::move(stack_.back());
  stack_.pop_back();
  LexedSource::TreeInfo& info = out_.info_[frame.id];
  info.close = where;
  info.contents = static_cast<uint32_t>(out_.groups_.size());
  out_.groups_.push_back(std::move(frame.tokens));
  stack_.back().tokens.push_back(out_.tokens_[frame.id]);
}

// rustc makes a punctuation character joint when the next token starts right after it and is
// punctuation too; a comment, a lifetime, a literal or a delimiter leaves it alone.
Spacing Lexer::spacing_after(size_t p) const {
  char c = byte(p);
  // In `&&x` the first `&` is joint, as another `&` follows, and the second is alone.
  if (!is_punct_char(c)) return Spacing::Alone;
  if (c == '/' && (byte(p + 1) == '/' || byte(p + 1) == '*')) return Spacing::Alone;
  return Spacing::Joint;
}

bool Lexer::run() {
  // The comment branches below must come before the punctuation branch, because `/` is punctuation
  // as well. Each routine moves `pos_` past what it consumed when it succeeds.
  if (!skip_shebang()) return false;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    auto b = static_cast<unsigned char>(c);
    bool ok = true;
    if (b >= 0x80) {
      size_t len;
      char32_t u = char_at(pos_, &len);
      if (is_whitespace(u)) {
        pos_ += len;
        continue;
      }
      if (!is_xid_start(u)) return fail(pos_, "unknown start of token: \\u{" + hex(u) + "}");
      ok = lex_ident(pos_, pos_, false);
    } else if (is_whitespace(b)) {
      ++pos_;
      continue;
    } else if (c == '/' && byte(pos_ + 1) == '/') {
      ok = lex_line_comment();
    } else if (c == '/' && byte(pos_ + 1) == '*') {
      ok = lex_block_comment();
    } else if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      ok = lex_word();
    } else if (is_digit(b)) {
      ok = lex_number();
    } else if (c == '\'') {
      ok = lex_quote();
    } else if (c == '"') {
      ok = lex_quoted(pos_, pos_ + 1, Quoted::Str);
    } else if (c == '(' || c == '[' || c == '{') {
      open_group(delimiter_of(c), at(pos_));
      ++pos_;
    } else if (c == ')' || c == ']' || c == '}') {
      ok = lex_close(c);
    } else if (is_punct_char(c)) {
      add_punct(c, spacing_after(pos_ + 1), at(pos_));
      ++pos_;
    } else {
      std::string message = "unknown start of token: ";
      if (b < 0x20 || b == 0x7F) {
        message += "\\u{" + hex(b) + "}";
      } else {
        message += c;
      }
      return fail(pos_, std::move(message));
    }
    if (!ok) return false;
  }
  if (stack_.size() > 1) {
    const Frame& open = stack_.back();
    std::string message = "unclosed delimiter `";
    message += open_char(open.delimiter);
    message += '`';
    // The innermost open group is reported, at its opening delimiter. That position is already
    // recorded, so it is read from the info table instead of being counted again from the start of
    // the text.
    if (error_) *error_ = LexError{std::move(message), out_.info_[open.id].at};
    return false;
  }
  out_.top_.tokens = std::move(stack_[0].tokens);
  out_.top_.end_scope = kCallSite;
  return true;
}

// `#!` on the first line is a shebang unless what follows it (past whitespace and plain
// comments) is `[`, which makes it an inner attribute.
bool Lexer::skip_shebang() {
  if (text_.substr(0, 2) != "#!") return true;
  size_t p = 2;
  for (;;) {
    size_t len;
    char32_t c = char_at(p, &len);
    if (len != 0 && is_whitespace(c)) {
      p += len;
    } else if (text_.substr(p, 2) == "//" && byte(p + 2) != '/' && byte(p + 2) != '!') {
      while (p < text_.size() && text_[p] != '\n') ++p;
    } else if (text_.substr(p, 2) == "/*" &&
               !(byte(p + 2) == '!' ||
                 (byte(p + 2) == '*' && byte(p + 3) != '*' && byte(p + 3) != '/'))) {
      size_t depth = 0;
      do {
        if (text_.substr(p, 2) == "/*") {
          ++depth, p += 2;
        } else if (text_.substr(p, 2) == "*/") {
          --depth, p += 2;
        } else {
          ++p;
        }
      } while (depth > 0 && p < text_.size());
    } else {
      break;
    }
  }
  // For `#![allow(x)]` `pos_` is still 0, so run() lexes the attribute from its `#`. For
  // `#!/bin/sh` it moves to the line end; the newline is left for run(), and at() still counts the
  // skipped bytes, so later positions stay right.
  if (byte(p) == '[') return true;
  size_t end = text_.find('\n');
  pos_ = end == std::string_view::npos ? text_.size() : end;
  return true;
}

bool Lexer::lex_line_comment() {
  size_t start = pos_;
  size_t end = text_.find('\n', start);
  if (end == std::string_view::npos) end = text_.size();
  pos_ = end;
  char third = byte(start + 2);
  bool inner = third == '!';
  bool outer = third == '/' && byte(start + 3) != '/';
  if (!inner && !outer) return true;
  std::string_view data = text_.substr(start + 3, end - (start + 3));
  // LexedSource::lex has already turned CRLF into LF, so a CR found here is a bare one. Plain
  // comments have returned above and may contain it.
  size_t cr = data.find('\r');
  if (cr != std::string_view::npos)
    return fail(start + 3 + cr, "bare CR not allowed in doc-comment");
  emit_doc(at(start), inner, data);
  return true;
}

bool Lexer::lex_block_comment() {
  size_t start = pos_;
  size_t p = start + 2;
  size_t depth = 1;
  while (depth > 0) {
    if (p >= text_.size()) return fail(start, "unterminated block comment");
    if (text_[p] == '/' && byte(p + 1) == '*') {
      ++depth;
      p += 2;
    } else if (text_[p] == '*' && byte(p + 1) == '/') {
      --depth;
      p += 2;
    } else {
      ++p;
    }
  }
  pos_ = p;
  char third = byte(start + 2);
  bool inner = third == '!';
  // `/**/` and `/***...` are plain comments.
  bool outer = third == '*' && byte(start + 3) != '*' && byte(start + 3) != '/';
  if (!inner && !outer) return true;
  std::string_view data = text_.substr(start + 3, p - 2 - (start + 3));
  size_t cr = data.find('\r');
  if (cr != std::string_view::npos)
    return fail(start + 3 + cr, "bare CR not allowed in doc-comment");
  emit_doc(at(start), inner, data);
  return true;
}

// rustc hands a doc comment to a macro as `#` [`!`] `[doc = "..."]`, every token on the
// comment's span, each punctuation alone.
void Lexer::emit_doc(LineCol where, bool inner, std::string_view data) {
  add_punct('#', Spacing::Alone, where);
  if (inner) add_punct('!', Spacing::Alone, where);
  open_group(Delimiter::Bracket, where);
  Token doc;
  doc.kind = TokenKind::Ident;
  doc.text = "doc";
  add(doc, where);
  add_punct('=', Spacing::Alone, where);
  Token lit;
  lit.kind = TokenKind::Literal;
  // The quoted text does not occur in the source, so it is saved in the arena that the LexedSource
  // owns; the token only holds a view.
  lit.text = out_.arena_.save(quote_string(data));
  add(lit, where);
  close_group(where);
}

// An identifier, a raw identifier, or a literal with a letter prefix (r, b, br, c, cr).
bool Lexer::lex_word() {
  size_t p = pos_;
  char c = text_[p];
  char c1 = byte(p + 1);
  char c2 = byte(p + 2);
  if (c == 'r') {
    if (c1 == '#') {
      size_t len;
      char32_t after = char_at(p + 2, &len);
      // `r#name` is a raw identifier. Any other `r#` goes to the raw string routine, which also
      // reports the error when no quote follows the hashes.
      if (len != 0 && is_id_start(after)) return lex_ident(p, p + 2, true);
      return lex_raw_string(p, p + 1, Quoted::Str);
    }
    if (c1 == '"') return lex_raw_string(p, p + 1, Quoted::Str);
  } else if (c == 'b') {
    if (c1 == '\'') return lex_quoted(p, p + 2, Quoted::Byte);
    if (c1 == '"') return lex_quoted(p, p + 2, Quoted::ByteStr);
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) return lex_raw_string(p, p + 2, Quoted::ByteStr);
  } else if (c == 'c') {
    if (c1 == '"') return lex_quoted(p, p + 2, Quoted::CStr);
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) return lex_raw_string(p, p + 2, Quoted::CStr);
  }
  return lex_ident(p, p, false);
}

bool Lexer::lex_ident(size_t start, size_t name_start, bool raw) {
  size_t len;
  // The first character is consumed without a test, as the callers have already checked it. For a
  // raw identifier `name_start` lies two bytes after `start`; the token text keeps the `r#`.
  char_at(name_start, &len);
  size_t end = skip_ident(name_start + len);
  std::string_view name = text_.substr(name_start, end - name_start);
  if (raw &&
      (name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self")) {
    return fail(start, "`" + std::string(name) + "` cannot be a raw identifier");
  }
  // An identifier directly followed by `#` or a quote, as in `foo"x"`, is a reserved literal
  // prefix in Rust. The known prefixes were taken by lex_word before it came here.
  char next = byte(end);
  if (!raw && (next == '#' || next == '"' || next == '\'')) {
    return fail(start, "prefix `" + std::string(name) + "` is unknown");
  }
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  t.text = text_.substr(start, end - start);
  add(t, at(start));
  pos_ = end;
  return true;
}

// Integers and floats the way rustc splits them: `1.` is a float, but `1.foo`, `1..2` and
// `1.e3` start with the integer `1`; `x.0.1` holds the float `0.1`.
bool Lexer::lex_number() {
  size_t start = pos_;
  size_t p = start + 1;
  char base = 'd';
  bool any = true;
  if (text_[start] == '0') {
    char c = byte(p);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c;
      // Binary and octal literals are scanned with all decimal digits, so that a wrong digit is
      // reported where it stands: in `0o78` the scan covers `78` and the loop below stops at `8`.
      p = skip_digits(p + 1, c == 'x', &any);
      if (!any) return fail(start, "no valid digits found for number");
      char max = c == 'b' ? '1' : c == 'o' ? '7' : '9';
      for (size_t q = start + 2; q < p; ++q) {
        if (c != 'x' && text_[q] != '_' && text_[q] > max) {
          return fail(
              q, std::string("invalid digit for a base ") + (c == 'b' ? "2" : "8") + " literal");
        }
      }
    } else if (is_digit(c) || c == '_') {
      p = skip_digits(p, false, &any);
    }
  } else {
    p = skip_digits(p, false, &any);
  }
  bool is_float = false;
  bool exponent_ok = true;
  auto exponent = [&] {  // at `e` / `E`
    ++p;
    if (byte(p) == '+' || byte(p) == '-') ++p;
    p = skip_digits(p, false, &exponent_ok);
  };
  char c = byte(p);
  // The dot joins the number unless another dot or an identifier start follows. `1.5e3` is one
  // float; in `1..2` and `1.foo` the dot is left for run().
  if (c == '.' && byte(p + 1) != '.' && !is_id_start(char_at(p + 1))) {
    is_float = true;
    ++p;
    if (is_digit(byte(p))) {
      p = skip_digits(p, false, &any);
      if (byte(p) == 'e' || byte(p) == 'E') exponent();
    }
  } else if (c == 'e' || c == 'E') {
    is_float = true;
    exponent();
  }
  // Hexadecimal scanning takes `e` as a digit, so `0x1e5` is an integer; `0b1e5` does reach the
  // exponent and is rejected here.
  if (is_float && base != 'd') {
    return fail(start, std::string(base == 'b'   ? "binary"
                                   : base == 'o' ? "octal"
                                                 : "hexadecimal") +
                           " float literal is not supported");
  }
  // Tested before the suffix is read, so the `e` in `1em` is an exponent without digits and not
  // the start of a suffix.
  if (!exponent_ok) return fail(start, "expected at least one digit in exponent");
  p = skip_suffix(p);
  add_literal(start, p);
  pos_ = p;
  return true;
}

// A lifetime or label (`'` joint + identifier) or a char literal.
bool Lexer::lex_quote() {
  size_t start = pos_;
  size_t len1, len2;
  char32_t c1 = char_at(start + 1, &len1);
  char32_t c2 = char_at(start + 1 + len1, &len2);
  bool raw = c1 == 'r' && c2 == '#' && is_id_start(char_at(start + 3));
  // `'a'` has a quote as its second character and is a char literal; `'ab` is a lifetime. Digits
  // are let in so that `'1a` gets the lifetime error below instead of one about an unterminated
  // literal.
  bool lifetime = raw || (c2 != '\'' && (is_id_start(c1) || is_digit(c1)));
  if (lifetime) {
    size_t name = start + 1;
    size_t end = skip_ident(raw ? start + 3 : name + len1);
    if (!raw && byte(end) == '\'') return lex_quoted(start, start + 1, Quoted::Char);  // 'ab'
    if (is_digit(c1)) return fail(start, "lifetimes cannot start with a number");
    std::string_view text = text_.substr(name, end - name);
    if (raw && (text == "r#_" || text == "r#static")) {
      return fail(start, "`'" + std::string(text.substr(2)) + "` cannot be a raw lifetime");
    }
    add_punct('\'', Spacing::Joint, at(start));
    Token t;
    t.kind = TokenKind::Ident;
    t.raw = raw;
    t.text = text;
    add(t, at(start));  // rustc gives the identifier the whole lifetime's span
    pos_ = end;
    return true;
  }
  return lex_quoted(start, start + 1, Quoted::Char);
}

// A quoted literal whose body starts at `body` (after the opening quote), then its suffix.
bool Lexer::lex_quoted(size_t start, size_t body, Quoted kind) {
  char quote = is_char_kind(kind) ? '\'' : '"';
  size_t p = body;
  if (is_char_kind(kind) && byte(p) != '\\' && p < text_.size()) {
    // One char then the quote is always a complete literal, even `'''`.
    size_t len;
    char_at(p, &len);
    // Moving onto the closing quote here lets `'/'` through, which the loop would otherwise end as
    // unterminated at the slash. `'''` also gets past, and check_body then asks for an escape.
    if (byte(p + len) == '\'') p += len;
  }
  for (;;) {
    // A char literal ends at a newline or a comment unless its quote came first.
    if (p >= text_.size() || (is_char_kind(kind) && (text_[p] == '\n' || text_[p] == '/'))) {
      return fail(start, kind == Quoted::Char   ? "unterminated character literal"
                         : kind == Quoted::Byte ? "unterminated byte constant"
                                                : "unterminated double quote string");
    }
    char c = text_[p];
    if (c == quote) break;
    // A backslash takes the whole next character with it, so the quote in `"a\"b"` does not end
    // the literal. Whether the escape is valid is left to check_body.
    if (c == '\\' && p + 1 < text_.size()) {
      size_t len;
      char_at(p + 1, &len);
      p += 1 + len;
    } else {
      ++p;
    }
  }
  if (!check_body(start, body, p, kind)) return false;
  size_t end = skip_suffix(p + 1);
  add_literal(start, end);
  pos_ = end;
  return true;
}

// `r`, `br` or `cr` then `hashes` `#`s, a quote, the body, a quote and as many `#`s.
bool Lexer::lex_raw_string(size_t start, size_t hashes, Quoted kind) {
  size_t p = hashes;
  while (byte(p) == '#') ++p;
  size_t n = p - hashes;
  if (n > kMaxRawHashes) {
    return fail(start,
                "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  }
  if (byte(p) != '"') {
    return fail(p, "found invalid character; only `#` is allowed in raw string delimitation");
  }
  size_t body = p + 1;
  // The end is a quote with as many hashes as the start: in `r#"a"b"#` the quote before `b` has no
  // hash after it and stays in the body.
  std::string closing = "\"" + std::string(n, '#');
  size_t close = text_.find(closing, body);
  if (close == std::string_view::npos) return fail(start, "unterminated raw string");
  for (size_t q = body; q < close; ++q) {
    auto b = static_cast<unsigned char>(text_[q]);
    if (b == '\r') return fail(q, "bare CR not allowed in raw string");
    if (is_byte_kind(kind) && b >= 0x80)
      return fail(q, "non-ASCII character in raw byte string literal");
    if (kind == Quoted::CStr && b == 0)
      return fail(q, "null characters in C string literals are not supported");
  }
  size_t end = skip_suffix(close + closing.size());
  add_literal(start, end);
  pos_ = end;
  return true;
}

// The escapes and characters of a quoted literal's body [begin, end), as rustc checks them when
// it lexes the file.
bool Lexer::check_body(size_t start, size_t begin, size_t end, Quoted kind) {
  // `count` is the number of characters the body stands for, used only to hold char and byte
  // literals to exactly one. An escape such as `\n` counts once.
  size_t count = 0;
  size_t p = begin;
  while (p < end) {
    size_t at_char = p;
    ++count;
    char c = text_[p];
    if (c != '\\') {
      size_t len;
      char32_t u = char_at(p, &len);
      p += len;
      if (u == '\r') return fail(at_char, "bare CR not allowed in string, use `\\r` instead");
      if (is_char_kind(kind) && (u == '\n' || u == '\t' || u == '\'')) {
        return fail(at_char, "character constant must be escaped");
      }
      if (is_byte_kind(kind) && u >= 0x80)
        return fail(at_char, "non-ASCII character in byte literal");
      if (kind == Quoted::CStr && u == 0) {
        return fail(at_char, "null characters in C string literals are not supported");
      }
      continue;
    }
    // The text is cut at `end` so that an escape cannot read into the closing quote or beyond it.
    Escape e = read_escape(text_.substr(0, end), p);
    if (e.letter == 'u' && is_byte_kind(kind))
      return fail(at_char, "unicode escape in byte string");
    if (e.continuation && is_char_kind(kind)) return fail(at_char, "unknown character escape");
    if (e.error) return fail(at_char, e.error);
    // `\x80` is rejected in char and string literals, which hold characters, but accepted in the
    // byte and C string kinds, which hold raw bytes.
    if (e.letter == 'x' && e.value > 0x7F && (kind == Quoted::Char || kind == Quoted::Str)) {
      return fail(at_char, "out of range hex escape");
    }
    if (kind == Quoted::CStr && e.value == 0 && !e.continuation) {
      return fail(at_char, "null characters in C string literals are not supported");
    }
    // A line continuation: the line end and the whitespace after it are not part of the value.
    if (e.continuation) --count;
  }
  if (is_char_kind(kind) && count == 0) return fail(start, "empty character literal");
  if (is_char_kind(kind) && count > 1) {
    return fail(start, kind == Quoted::Char ? "character literal may only contain one codepoint"
                                            : "byte literal may only contain one byte");
  }
  return true;
}

bool Lexer::lex_close(char c) {
  std::string shown(1, c);
  // With only the top-level frame left there is nothing to close. This must come before the
  // comparison below, and it keeps close_group from popping that frame.
  if (stack_.size() == 1) return fail(pos_, "unexpected closing delimiter: `" + shown + "`");
  if (close_char(stack_.back().delimiter) != c) {
    return fail(pos_, "mismatched closing delimiter: `" + shown + "`");
  }
  close_group(at(pos_));
  ++pos_;
  return true;
}

std::unique_ptr<LexedSource> LexedSource::lex(std::string text, LexError* error) {
  std::unique_ptr<LexedSource> source(new LexedSource());
  // rustc drops a byte order mark and reads CRLF as LF before it counts lines and columns.
  size_t from = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string& t = source->text_;
  t.reserve(text.size() - from);
  for (size_t i = from; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR is kept for the lexer to treat as
    // whitespace or to reject inside a literal or doc comment.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    t += text[i];
  }
  Lexer lexer(*source, error);
  if (t.size() > UINT32_MAX / 4) {
    if (error) *error = LexError{"file too large", LineCol{1, 1}};
    return nullptr;
  }
  // The whole text is validated before run(), because the lexer's character decoding takes any
  // failure to mean the end of the text.
  for (size_t p = 0; p < t.size();) {
    char32_t c;
    if (!decode_utf8(t, p, c)) {
      // Report where the bad byte is; the text before it is valid.
      uint32_t line = 1, column = 1;
      for (size_t q = 0; q < p; ++q) {
        auto b = static_cast<unsigned char>(t[q]);
        if (b == '\n') {
          ++line, column = 1;
        } else if ((b & 0xC0) != 0x80) {
          ++column;
        }
      }
      if (error) *error = LexError{"stream did not contain valid UTF-8", LineCol{line, column}};
      return nullptr;
    }
  }
  if (!lexer.run()) return nullptr;
  return source;
}

bool LexedSource::load_group(uint32_t group_id, Vec<Token>& out) {
  // False, with `out` untouched, for an unknown id or a token that is not a group. Otherwise the
  // contents are appended to what `out` already holds.
  if (group_id >= info_.size() || info_[group_id].contents == kNoId) return false;
  const Vec<Token>& inner = groups_[info_[group_id].contents];
  out.insert(out.end(), inner.begin(), inner.end());
  return true;
}

const Token& LexedSource::token(uint32_t id) const {
  // An unknown id gets a reference to a static default token, so callers receive a valid reference
  // for any id. contents() does the same with an empty vector.
  static const Token kNone{};
  return id < tokens_.size() ? tokens_[id] : kNone;
}

const Vec<Token>& LexedSource::contents(uint32_t group_id) const {
  static const Vec<Token> kEmpty;
  if (group_id >= info_.size() || info_[group_id].contents == kNoId) return kEmpty;
  return groups_[info_[group_id].contents];
}

LineCol LexedSource::position(SpanId span) const {
  if (is_call_site(span)) return LineCol{};
  uint32_t id = span_token_id(span);
  if (id >= info_.size()) return LineCol{};
  // Only a group has a separate close position. A Close span on any other token falls back to the
  // token's start, and a call-site or unknown span gives a default LineCol.
  if (span_part(span) == SpanPart::Close && tokens_[id].is_group()) return info_[id].close;
  return info_[id].at;
}

}  // namespace morvith::syntax
