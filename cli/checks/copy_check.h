// The check behind `morvith-expand --check` for `dispatch!`: an arm that calls into a copy of a
// specialized module of the same file must check every feature that copy was made for, itself or
// through a feature that implies it, since the copy is only safe to call on a CPU that has them
// (`_ => kernel_avx2::dot` calls AVX2 code with no check at all; an arm checking more, such as
// `"avx2,fma" => kernel_avx2::dot`, is sound). `dispatch!` itself refuses a path whose module name
// reads as a copy for features the arm does not check; this check knows the file's copies by name.
#pragma once

#include <string>
#include <string_view>

#include "features/feature_literal.h"
#include "support/vec.h"
#include "syntax/ast.h"

namespace morvith {

// A copy of a specialized module: the name the copy gets, and the features it is compiled for.
struct NamedCopy {
  std::string name;
  std::string module;
  FeatureList features;  // sorted, without repeats, levels expanded
};

NamedCopy named_copy(std::string_view module, const FeatureList& features);

struct ArmCopyMismatch {
  syntax::SpanId at;  // the arm's feature literal or `_`
  std::string message;
};

// The mismatches of the arms of one item (`rest`: its tokens after the outer attributes) when it
// is a `dispatch!` invocation that reads, against the file's `copies`; none for any other item.
Vec<ArmCopyMismatch> check_dispatch_arms(syntax::TokenBuffer& buffer, const syntax::Tokens& rest,
                                         const Vec<NamedCopy>& copies);

}  // namespace morvith
