// The one form every error takes in the output: `::core::compile_error!{"message"}`, the path and
// `!` on the error's start span, the brace group and its string literal on its end span, and no
// semicolon after it.
#pragma once

#include <string>

#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

// The common rejection message of the transformations.
inline constexpr const char* kUnsupported = "unsupported by #[unsafe_target_feature(...)]";

syntax::OutStream compile_error(const syntax::SyntaxError& error);

}  // namespace morvith
