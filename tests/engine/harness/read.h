// Test helpers for the syntax reader: nodes shown as canonical text, errors as
// "MESSAGE @LINE:COL".
#pragma once

#include <string>
#include <string_view>

#include "harness/source.h"
#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith::test {

// The canonical text (syntax/render.h) of input tokens or of an output stream.
std::string text_of(TestSource& source, const syntax::Tokens& tokens);
std::string text_of(TestSource& source, const syntax::OutStream& out);
// The canonical text of Rust source, to compare with text_of.
std::string canon(std::string_view rust);
// "MESSAGE @LINE:COL" of an error's start.
std::string describe(TestSource& source, const syntax::SyntaxError& error);

}  // namespace morvith::test
