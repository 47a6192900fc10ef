// Routing of items to their transformations, and the attribute-path test they share.
#pragma once

#include <string_view>

#include "syntax/ast.h"
#include "syntax/output.h"
#include "transform/feature_literal.h"

namespace morvith {

// Functions, impl blocks and modules go to their transformations. Any other item is an error when
// it carries the attribute itself (`top_level`) and passes through unchanged inside a module.
syntax::OutStream process_item(syntax::TokenBuffer& buffer, const FeatureLiteral& feature,
                               const syntax::Item& item, bool top_level);

// True when `path` has as many segments as `text` has `::`-separated pieces, each segment's
// identifier text (a raw one with its `r#`) equals its piece and has no arguments. The path's
// leading `::` takes no part; empty pieces count, so "" or "::a" match no path.
bool is_path_eq(const syntax::Path& path, std::string_view text);

}  // namespace morvith
