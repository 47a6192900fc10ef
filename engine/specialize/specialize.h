// The entry of `unsafe_target_feature_specialize`, above the wire format: one transformed copy
// of the annotated module per argument, in argument order.
#pragma once

#include <string>
#include <string_view>

#include "features/feature_literal.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

// The name of a module's copy: `$module _ $features`, the module's name taken without `r#`, each
// `.` and `-` of the features made `_` (`"sse4.1"` gives `m_sse4_1`). Not checked.
std::string copy_name(std::string_view module, const FeatureList& features);

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer& buffer,
                                                   const syntax::Stream& args,
                                                   const syntax::Stream& item);

}  // namespace morvith
