// The argument walk of the function transformation: checks each argument and builds the three
// argument lists (outer signature, inner signature, call).
#pragma once

#include <vector>

#include "error.h"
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

// Walks the arguments left to right; the first refused argument ends the walk with its error,
// `unsupported` for a form no macro forwards. Receivers are accepted only with an impl context
// (`has_impl`).
syntax::Result<ArgumentLists> walk_arguments(syntax::TokenBuffer& buffer,
                                             const std::vector<syntax::FnArg>& args, bool has_impl,
                                             const char* unsupported = kUnsupported);

// One output stream per element, joined with `,`.
void comma_separated(syntax::Quote& q, const std::vector<syntax::OutStream>& items);

// `$vis fn $ident $generics ($outer_args) $output $where`: the signature of a generated safe
// function that forwards to another.
void outer_signature(syntax::Quote& q, const syntax::FnItem& fn, const ArgumentLists& args);
// `($call_args)`: the arguments forwarded by name, in order; the parentheses on `span`.
void call_arguments(syntax::Quote& q, const ArgumentLists& args,
                    syntax::SpanId span = syntax::kCallSite);

}  // namespace morvith
