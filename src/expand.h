// The engine's two macro entries, above the wire format: each takes the argument stream and the
// item stream of one call and returns the replacement stream.
#pragma once

#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

syntax::OutStream unsafe_target_feature(syntax::TokenBuffer& buffer, const syntax::Stream& args,
                                        const syntax::Stream& item);

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer& buffer,
                                                   const syntax::Stream& args,
                                                   const syntax::Stream& item);

}  // namespace morvith
