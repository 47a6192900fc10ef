/*
 * Decodes a text one UTF-8 character at a time, failing at the first malformed or unfit one;
 * `first` still set at the end means the text was empty.
 */
#include "syntax/ident.h"

#include "syntax/unicode_ident.h"

namespace morvith::syntax {

bool is_valid_identifier(std::string_view text) {
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    char32_t c = 0;
    if (!decode_utf8(text, pos, c)) return false;
    bool ok = first ? (c == U'_' || is_xid_start(c)) : is_xid_continue(c);
    if (!ok) return false;
    first = false;
  }
  return !first;
}

}  // namespace morvith::syntax
