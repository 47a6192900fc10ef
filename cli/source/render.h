// Rendering output streams as Rust text, for the CLI and the engine tests. Copy records are
// resolved through the lexed input they name (a copied group prints with all its contents).
#pragma once

#include <string>
#include <string_view>

#include "source/lexer.h"
#include "support/vec.h"
#include "syntax/output.h"

namespace morvith::syntax {

// Readable Rust source that lexes back to the same tokens: no space after a joint punctuation
// character or inside delimiters, a newline after `;` and `}` at the top level. Without an input,
// copy records print as `/*copy N*/`.
std::string render_source(const OutStream& out, const LexedSource* input);

// One canonical text for comparisons: every leaf token and delimiter separated by one space,
// except after a joint punctuation character; invisible groups print as their contents.
std::string render_canonical(const OutStream& out, const LexedSource* input);

// The canonical text of Rust source (its top level copied), for writing test expectations as
// source; `<lex error: MESSAGE at LINE:COL>` when the text does not lex.
std::string canonical_source(std::string_view rust_text);

// Every leaf token and visible delimiter of the output in order (copies expanded), with the
// line:col its span resolves to in `input` ({0, 0} for the call site).
struct FlatToken {
  std::string text;
  LineCol at;
};
Vec<FlatToken> flatten(const OutStream& out, const LexedSource& input);

}  // namespace morvith::syntax
