// Identifier texts the compiler accepts.
#pragma once

#include <string_view>

namespace morvith::syntax {

// True for a text the compiler makes a non-raw identifier of: XID_Start or `_`, then
// XID_Continue characters (Unicode included). `_` alone is valid; the empty text, and any text
// holding `r#` or other punctuation, is not.
bool is_valid_identifier(std::string_view text);

}  // namespace morvith::syntax
