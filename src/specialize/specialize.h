// The entry of `unsafe_target_feature_specialize`, above the wire format: one transformed copy
// of the annotated module per argument, in argument order.
#pragma once

#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer& buffer,
                                                   const syntax::Stream& args,
                                                   const syntax::Stream& item);

}  // namespace morvith
