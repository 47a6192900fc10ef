// Escapes in the body of a quoted literal (`\n`, `\x7f`, `\u{1F600}`, a line continuation), read
// in one place for the lexer, which checks them, and for literal values, which decode them.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvith::syntax {

struct Escape {
  char letter = 0;            // the character after the backslash
  char32_t value = 0;         // the character it stands for; `\x`: the byte
  bool continuation = false;  // a backslash before a line end: stands for nothing
  // Why the escape is malformed, in the compiler's words; null for a well-formed one. Rules that
  // depend on the literal's kind (no `\u` in byte strings, `\x` above 0x7F only in bytes, no
  // NUL in C strings, no continuation in a char) are the caller's.
  const char* error = nullptr;
};

// Reads the escape whose backslash is at `body[i]` and moves `i` past it: past the whitespace
// after the line end for a continuation. On an error, `i` is left somewhere inside the escape.
Escape read_escape(std::string_view body, size_t& i);

}  // namespace morvith::syntax
