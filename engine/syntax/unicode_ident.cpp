/*
 * Tests code points for identifier and escape classes and converts them to and from UTF-8. The
 * class tests answer ASCII with direct comparisons and look up anything from 0x80 in a range table
 * through one shared binary search. Decoding validates its bytes; encoding does not check its
 * argument, so callers must pass a scalar value, at most 0x10FFFF.
 */
#include "syntax/unicode_ident.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace morvith::syntax {

namespace {

struct CodeRange {
  char32_t lo;
  char32_t hi;
};

#include "syntax/unicode_ident_table.inc"

template <size_t N>
bool in_table(const CodeRange (&table)[N], char32_t c) {
  // Finds the first range that starts after c, so only the range before it can hold c. The table
  // must be sorted by lo, without overlaps.
  const CodeRange* it = std::upper_bound(std::begin(table), std::end(table), c,
                                         [](char32_t v, const CodeRange& r) { return v < r.lo; });
  return it != std::begin(table) && c <= std::prev(it)->hi;
}

}  // namespace

bool is_xid_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_table(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_table(kXidContinue, c);
}

bool needs_unicode_escape(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return in_table(kDebugEscaped, c);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool decode_utf8(std::string_view text, size_t& pos, char32_t& out) {
  if (pos >= text.size()) return false;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    out = b0;
    ++pos;
    return true;
  }
  size_t len;
  char32_t value;
  // Smallest value that needs len bytes; a smaller result is an overlong form, such as C0 80,
  // which decodes to 0, below 0x80.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (text.size() - pos < len) return false;
  for (size_t i = 1; i < len; ++i) {
    uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  out = value;
  pos += len;
  return true;
}

}  // namespace morvith::syntax
