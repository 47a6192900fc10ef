// The check behind `morvith-expand --check` for `dispatch!`: an arm that calls into a copy of a
// specialized module of the same file must check exactly the features that copy was made for,
// since the copy is only safe to call on a CPU that has them (`"avx2" => kernel_sse2::dot` is a
// typo rustc cannot see; `_ => kernel_avx2::dot` calls AVX2 code with no check at all).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "features/feature_literal.h"
#include "syntax/ast.h"

namespace morvith {

// A copy of a specialized module: the name the copy gets, and the features it is compiled for.
struct NamedCopy {
  std::string name;
  std::string module;
  FeatureList features;  // sorted, without repeats
};

NamedCopy named_copy(std::string_view module, const FeatureList& features);

struct ArmCopyMismatch {
  syntax::SpanId at;  // the arm's feature literal or `_`
  std::string message;
};

// The mismatches of the arms of one item (`rest`: its tokens after the outer attributes) when it
// is a `dispatch!` invocation that reads, against the file's `copies`; none for any other item.
std::vector<ArmCopyMismatch> check_dispatch_arms(syntax::TokenBuffer& buffer,
                                                 const syntax::Tokens& rest,
                                                 const std::vector<NamedCopy>& copies);

}  // namespace morvith
