/*
 * Turns the text of a Rust string literal token into the value it denotes, or nullopt if the token
 * is no such literal or is malformed. string_value finds the body between the quotes: an ordinary
 * body goes through unescape, a raw one only has its line ends normalised. The helpers share one
 * index by reference and advance it past what they consume. Byte and C string literals start with
 * another letter and give nullopt.
 */
#include "syntax/literal.h"

#include <string_view>

#include "syntax/unicode_ident.h"

namespace morvith::syntax {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_continuation_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends the character at `i` (CRLF as LF); false for a bare CR.
bool append_plain(std::string& out, std::string_view body, size_t& i) {
  if (body[i] == '\r') {
    if (i + 1 >= body.size() || body[i + 1] != '\n') return false;
    // Steps onto the LF, so the append below writes only that and moves past the pair.
    ++i;
  }
  out += body[i++];
  return true;
}

// `\u{...}` at `i` (just after the `u`): 1 to 6 hex digits (underscores between), a scalar value.
bool read_unicode_escape(std::string_view body, size_t& i, std::string& out) {
  if (i >= body.size() || body[i] != '{') return false;
  ++i;
  char32_t value = 0;
  int digits = 0;
  for (;;) {
    if (i >= body.size()) return false;
    char c = body[i++];
    if (c == '}') break;
    if (c == '_' && digits > 0) continue;
    int d = hex_digit(c);
    // The cap of six digits keeps `value` within 24 bits, so it cannot overflow before the range
    // check.
    if (d < 0 || ++digits > 6) return false;
    value = value * 16 + static_cast<char32_t>(d);
  }
  if (digits == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  append_utf8(out, value);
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
    // A backslash as the last character has nothing to escape.
    if (++i >= body.size()) return std::nullopt;
    char c = body[i++];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 > body.size()) return std::nullopt;
        int hi = hex_digit(body[i]);
        int lo = hex_digit(body[i + 1]);
        // A high digit above 7 would leave ASCII, and the single byte appended would not be valid
        // UTF-8. `\x41` gives 4 * 16 + 1 = 65, an `A`.
        if (hi < 0 || lo < 0 || hi > 7) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u':
        if (!read_unicode_escape(body, i, out)) return std::nullopt;
        break;
      case '\r':
        // An escaped CR counts only as part of CRLF; `i` stays on the LF, which the loop below
        // skips.
        if (i >= body.size() || body[i] != '\n') return std::nullopt;
        [[fallthrough]];
      // A backslash at a line end drops the break and all whitespace after it, blank lines
      // included.
      case '\n':
        while (i < body.size() && is_continuation_space(body[i])) ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> string_value(const Token& token) {
  if (!token.is_literal()) return std::nullopt;
  std::string_view text = token.text;
  if (text.size() >= 2 && text[0] == '"') {
    size_t i = 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    // Stepping two past a backslash keeps `\"` from ending the literal and may overshoot the end,
    // hence `>=`. Text after the closing quote, such as a suffix, is ignored.
    if (i >= text.size()) return std::nullopt;
    return unescape(text.substr(1, i - 1));
  }
  if (text.size() >= 3 && text[0] == 'r' && (text[1] == '"' || text[1] == '#')) {
    size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    // The count started at 1 to pass the `r`. For `r##"a"##` it reaches 3 and becomes 2, so `open`
    // is 3, `close` is 5 and the body is the one character at 4.
    hashes -= 1;
    size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return std::nullopt;
    std::string closing = "\"" + std::string(hashes, '#');
    size_t close = text.find(closing, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(open + 1, close - open - 1);
    std::string out;
    // Backslashes are ordinary characters here, but a bare CR still fails.
    for (size_t i = 0; i < body.size();) {
      if (!append_plain(out, body, i)) return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace morvith::syntax
