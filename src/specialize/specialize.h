// The entry of `unsafe_target_feature_specialize`, above the wire format: one transformed copy
// of the annotated module per argument, in argument order.
#pragma once

#include <string_view>

#include "syntax/output.h"
#include "syntax/token.h"
#include "transform/module.h"

namespace morvith {

// The features of the copy an argument's text makes: the text cut at every `,`, every space
// removed from each piece; empty pieces stay. `for_target_feature` texts match these whole.
FeatureList feature_list(std::string_view text);

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer& buffer,
                                                   const syntax::Stream& args,
                                                   const syntax::Stream& item);

}  // namespace morvith
