// The entry of `unsafe_target_feature`, above the wire format: it takes the argument stream and
// the item stream of one call and returns the replacement stream.
#pragma once

#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

syntax::OutStream unsafe_target_feature(syntax::TokenBuffer& buffer, const syntax::Stream& args,
                                        const syntax::Stream& item);

}  // namespace morvith
