// The argument walk of the function transformation: checks each argument and builds the three
// argument lists (outer signature, inner signature, call).
#pragma once

#include <vector>

#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

struct ArgumentLists {
  // One output stream per argument, joined with `,` by the templates.
  std::vector<syntax::OutStream> outer;
  std::vector<syntax::OutStream> inner;
  std::vector<syntax::OutStream> call;
};

// Walks the arguments left to right; the first refused argument ends the walk with its error.
// Receivers are accepted only with an impl context (`has_impl`).
syntax::Result<ArgumentLists> walk_arguments(syntax::TokenBuffer& buffer,
                                             const std::vector<syntax::FnArg>& args, bool has_impl);

}  // namespace morvith
