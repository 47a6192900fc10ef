// The one form every error takes in the output: `::core::compile_error!{"message"}`, the path and
// `!` on the error's start span, the brace group and its string literal on its end span, and no
// semicolon after it. Its reader sits beside its builder, so the two cannot drift apart; the
// bridge writes the same form for its own failures (src/bridge.rs, tied to this one by a test).
#pragma once

#include <string>

#include "support/vec.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

// The common rejection message of the transformations.
inline constexpr const char* kUnsupported = "unsupported by #[unsafe_target_feature(...)]";

syntax::OutStream compile_error(const syntax::SyntaxError& error);

// The errors an output stream holds, in the form compile_error builds (at any depth of built
// groups), with the start span of each.
struct CompileErrorReport {
  std::string message;
  syntax::SpanId start = syntax::kCallSite;
};
Vec<CompileErrorReport> find_compile_errors(const syntax::OutStream& out);

}  // namespace morvith
