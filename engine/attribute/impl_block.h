// The impl block transformation: every associated function with a body goes through the function
// transformation with the block's generics and self type; everything else passes through.
#pragma once

#include "features/feature_literal.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

syntax::OutStream process_impl(const FeatureLiteral& feature, const syntax::Item& impl);

}  // namespace morvith
