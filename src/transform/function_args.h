// The argument walk of the function transformation: checks each argument and builds the three
// argument lists (outer signature, inner signature, call).
#pragma once

#include <vector>

#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

// An argument of the outer signature: a receiver as written, or `name :` and the type.
struct OuterArgument {
  syntax::OutStream head;
  const syntax::Tokens* ty = nullptr;  // null for a receiver
};

struct ArgumentLists {
  // One entry per argument, joined with `,` by the templates.
  std::vector<OuterArgument> outer;
  std::vector<syntax::OutStream> inner;
  std::vector<syntax::OutStream> call;
};

// Walks the arguments left to right; the first refused argument ends the walk with its error.
// Receivers are accepted only with an impl context (`has_impl`).
syntax::Result<ArgumentLists> walk_arguments(syntax::TokenBuffer& buffer,
                                             const std::vector<syntax::FnArg>& args, bool has_impl);

}  // namespace morvith
