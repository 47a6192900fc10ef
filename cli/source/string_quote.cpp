#include "source/string_quote.h"

#include "syntax/unicode_ident.h"

namespace morvith::syntax {

std::string hex(uint32_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Digits come lowest first, so each goes in at the front: 27 gives `b`, then `1`, hence `1b`.
  // Testing after the body lets zero yield `0`.
  do {
    out.insert(out.begin(), kDigits[v % 16]);
    v /= 16;
  } while (v != 0);
  return out;
}

std::string quote_string(std::string_view value) {
  std::string out = "\"";
  size_t pos = 0;
  while (pos < value.size()) {
    char32_t c;
    if (!decode_utf8(value, pos, c)) {
      ++pos;
      out += "\\u{fffd}";
      continue;
    }
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (needs_unicode_escape(c)) {
          out += "\\u{" + hex(c) + "}";
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace morvith::syntax
