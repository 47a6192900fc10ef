// The one spelling the CLI gives a string literal it writes: the lexer's literal of a doc
// comment, and the renderer's quoting of built literals, so a doc attribute printed as a comment
// lexes back to the very literal it came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvith::syntax {

// The literal (with quotes) rustc makes of a doc comment's text: each char as
// `char::escape_debug` writes it (`'` too). A byte that is not UTF-8 becomes `\u{fffd}`.
std::string quote_string(std::string_view value);

// `v` in lowercase hexadecimal digits, without leading zeros (`0` for zero).
std::string hex(uint32_t v);

}  // namespace morvith::syntax
