// Unicode identifier classes (XID_Start / XID_Continue, as Rust identifiers use them) and UTF-8
// decoding for the lexer and the identifier checks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvith::syntax {

// XID_Start. `_` is not in it: Rust allows `_` as a first character separately.
bool is_xid_start(char32_t c);
// XID_Continue (includes `_` and the digits).
bool is_xid_continue(char32_t c);

// True for a character Rust's `char::escape_debug` writes as `\u{...}`: not printable (control,
// format, private use, unassigned, separators but the space) or a grapheme extender. Doc-comment
// literals are escaped this way.
bool needs_unicode_escape(char32_t c);

// Decodes one UTF-8 scalar value at `pos` into `out` and advances `pos` past it. Returns false,
// leaving `pos` unchanged, at the end of `text` or on a malformed, overlong or surrogate sequence.
bool decode_utf8(std::string_view text, size_t& pos, char32_t& out);

// Appends the UTF-8 encoding of code point `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace morvith::syntax
