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
    if (e.error || (e.letter == 'x' && e.value > 0x7F)) return std::nullopt;
    if (!e.continuation) append_utf8(out, e.value);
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
    if (i >= text.size()) return std::nullopt;
    return unescape(text.substr(1, i - 1));
  }
  if (text.size() >= 3 && text[0] == 'r' && (text[1] == '"' || text[1] == '#')) {
    size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    size_t open = 1 + hashes;
    if (open >= text.size() || text[open] != '"') return std::nullopt;
    std::string closing = "\"" + std::string(hashes, '#');
    size_t close = text.find(closing, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(open + 1, close - open - 1);
    std::string out;
    for (size_t i = 0; i < body.size();) {
      if (!append_plain(out, body, i)) return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace morvith::syntax
