#include "source/string_quote.h"

#include "syntax/unicode_ident.h"

namespace morvith::syntax {

std::string quote_string(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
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
          std::string digits;
          for (char32_t v = c; v != 0 || digits.empty(); v /= 16)
            digits.insert(digits.begin(), kHex[v % 16]);
          out += "\\u{" + digits + "}";
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace morvith::syntax
