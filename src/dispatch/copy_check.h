// The check behind `morvith-expand --check` for `dispatch!`: an arm that calls into a copy of a
// specialized module of the same file must check exactly the features that copy was made for,
// since the copy is only safe to call on a CPU that has them (`"avx2" => kernel_sse2::dot` is a
// typo rustc cannot see; `_ => kernel_avx2::dot` calls AVX2 code with no check at all).
#pragma once

#include <string>
#include <vector>

#include "syntax/ast.h"

namespace morvith {

struct ArmCopyMismatch {
  syntax::SpanId at;  // the arm's feature literal or `_`
  std::string message;
};

// Every mismatch in `items` (a file's items; modules and impl blocks are searched through), in
// source order. Invocations and specialize arguments that do not read are left to the expansion.
std::vector<ArmCopyMismatch> check_dispatch_copies(syntax::TokenBuffer& buffer,
                                                   const std::vector<syntax::Item>& items);

}  // namespace morvith
