// Values of string literal tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace morvith::syntax {

// The value of a plain or raw string literal (`"..."`, `r#"..."#`; a suffix is allowed and
// ignored), escapes resolved and CRLF read as LF; nullopt for any other token, and for a
// malformed escape or a bare CR.
std::optional<std::string> string_value(const Token& token);

// The suffix of a plain or raw string literal (`x` in `"avx2"x`); empty for none and for any
// other token.
std::string_view string_suffix(const Token& token);

}  // namespace morvith::syntax
