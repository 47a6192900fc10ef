// Formatting the CLI's output with rustfmt, when it is installed.
#pragma once

#include <optional>
#include <string>

namespace morvith::cli {

// `source` as `rustfmt` (found on PATH) formats it, or nullopt when it cannot be run, fails,
// or does not finish in time. The text goes through pipes to a child started without a shell,
// so neither the text nor any file name is ever interpreted.
std::optional<std::string> format_with_rustfmt(const std::string& source);

}  // namespace morvith::cli
