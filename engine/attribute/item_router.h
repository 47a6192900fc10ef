// Routing of items to their transformations.
#pragma once

#include "features/feature_literal.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

// Functions, impl blocks and modules go to their transformations. Any other item is an error when
// it carries the attribute itself (`top_level`) and passes through unchanged inside a module.
syntax::OutStream process_item(const FeatureLiteral& feature, const syntax::Item& item,
                               bool top_level);

}  // namespace morvith
