// Runs the macros over a Rust source text holding one annotated item, for the engine tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "source/lexer.h"
#include "source/render.h"
#include "source/source_expand.h"
#include "support/vec.h"
#include "syntax/output.h"

namespace morvith::testing {

struct Expanded {
  std::unique_ptr<syntax::LexedSource> source;
  std::unique_ptr<syntax::TokenBuffer> buffer;
  syntax::OutStream out;

  // The output in canonical token text.
  std::string text() const;
  // Every leaf token of the output with the line:col of its span ({0, 0}: call site).
  morvith::Vec<syntax::FlatToken> tokens() const;
  // Every compile error of the output as "LINE:COL MESSAGE", in output order.
  morvith::Vec<std::string> errors() const;
  // The single compile error of the output ("" when there is none, and "several" when there are
  // more).
  std::string error() const;
};

// Expands the first item of `source` that carries one of the macro attributes or invokes
// `dispatch!`.
Expanded expand(std::string source);

// Runs one macro (`specialize` or not) on streams taken from `source`, which must lex to two
// parenthesised groups: the argument tokens, then the item tokens.
Expanded expand_streams(bool specialize, std::string source);

// The canonical token text of Rust source, to compare with Expanded::text().
std::string canonical(std::string_view rust);

// The line:col of the first output token with this text, "none" when absent.
std::string position_of(const Expanded& e, std::string_view text, int occurrence = 0);

// One row of a table of refusals: a source holding one annotated item, and the one error its
// expansion gives as "LINE:COL MESSAGE".
struct ErrorCase {
  const char* name;
  const char* source;
  const char* error;
};

// Names each case of a parameterised table of refusals after its row.
inline std::string case_name(const ::testing::TestParamInfo<ErrorCase>& info) {
  return info.param.name;
}

// The common refusal of the transformations, at a line:col.
#define UNSUPPORTED_AT(pos) pos " unsupported by #[unsafe_target_feature(...)]"

}  // namespace morvith::testing
