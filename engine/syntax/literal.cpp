/*
 * Splits the text of a string literal token into body and suffix, then turns the body into the
 * value it denotes. Both public functions start from the same split, which yields views into the
 * token's text. A plain body then goes through escape decoding and a raw one is copied character
 * by character, with line endings treated alike in both. Failure at any step gives up the whole
 * value, so no partial string is returned.
 */
#include "syntax/literal.h"

#include <string_view>

#include "syntax/escape.h"
#include "syntax/unicode_ident.h"

namespace morvith::syntax {

namespace {

// Appends the character at `i` (CRLF as LF); false for a bare CR.
bool append_plain(std::string& out, std::string_view body, size_t& i) {
  if (body[i] == '\r') {
    if (i + 1 >= body.size() || body[i + 1] != '\n') return false;
    // Steps onto the LF so the append below writes that byte alone: `a\r\nb` comes out as four
    // bytes less one.
    ++i;
  }
  out += body[i++];
  return true;
}

std::optional<std::string> unescape(std::string_view body) {
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '\\') {
      if (!append_plain(out, body, i)) return std::nullopt;
      continue;
    }
    Escape e = read_escape(body, i);
    // `\x7F` is the highest `\x` escape accepted; larger values need another escape form, and
    // append_utf8 encodes them.
    if (e.error || (e.letter == 'x' && e.value > 0x7F)) return std::nullopt;
    if (!e.continuation) append_utf8(out, e.value);
  }
  return out;
}

// A string literal's quoted part: its body and the suffix after it.
struct StringParts {
  std::string_view body;
  std::string_view suffix;
  bool raw = false;
};

std::optional<StringParts> string_parts(const Token& token) {
  if (!token.is_literal()) return std::nullopt;
  std::string_view text = token.text;
  if (text.size() >= 2 && text[0] == '"') {
    // An escape is stepped over as a pair, so its quote can't end the body: in `"a\"b"x`, `i` goes
    // 1, 2, 4, 5, giving body `a\"b` and suffix `x`.
    size_t i = 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    // A backslash in last place carries `i` beyond the size, hence `>=`.
    if (i >= text.size()) return std::nullopt;
    return StringParts{text.substr(1, i - 1), text.substr(i + 1), false};
  }
  if (text.size() >= 3 && text[0] == 'r' && (text[1] == '"' || text[1] == '#')) {
    size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return std::nullopt;
    // The closer needs as many hashes as the opener: `r##"a"#b"##` has two, so the search passes
    // `"#` and the body is `a"#b`.
    std::string closing = "\"" + std::string(hashes, '#');
    size_t close = text.find(closing, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return StringParts{text.substr(open + 1, close - open - 1), text.substr(close + closing.size()),
                       true};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> string_value(const Token& token) {
  std::optional<StringParts> parts = string_parts(token);
  if (!parts) return std::nullopt;
  if (!parts->raw) return unescape(parts->body);
  std::string out;
  for (size_t i = 0; i < parts->body.size();) {
    if (!append_plain(out, parts->body, i)) return std::nullopt;
  }
  return out;
}

std::string_view string_suffix(const Token& token) {
  std::optional<StringParts> parts = string_parts(token);
  return parts ? parts->suffix : std::string_view();
}

}  // namespace morvith::syntax
