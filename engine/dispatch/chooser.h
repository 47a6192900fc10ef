// The body `dispatch!` generates: one statement per way an arm can be taken, each behind the
// `#[cfg]` that keeps it only where no earlier arm is taken at compile time.
#pragma once

#include <vector>

#include "attribute/function_args.h"
#include "dispatch/arms.h"
#include "syntax/output.h"

namespace morvith {

// Appends the `{...}` body of the function whose arguments forward as `args`; `body_span` is the
// span of the written body.
void emit_chooser(syntax::Quote& q, const std::vector<Arm>& arms, const ArgumentLists& args,
                  syntax::SpanId body_span);

}  // namespace morvith
