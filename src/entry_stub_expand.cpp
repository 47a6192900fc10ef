// Interim entries until the transformations land: `unsafe_target_feature` passes the item through
// unchanged; `unsafe_target_feature_specialize` refuses every use, so nobody mistakes a
// pass-through for a specialization.
#include "error.h"
#include "expand.h"

namespace morvith {

syntax::OutStream unsafe_target_feature(syntax::TokenBuffer&, const syntax::Stream&,
                                        const syntax::Stream& item) {
  syntax::OutStream out;
  syntax::Quote(out).copy(item.tokens);
  return out;
}

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer& buffer,
                                                   const syntax::Stream&, const syntax::Stream&) {
  return compile_error(
      buffer.arena(),
      syntax::SyntaxError::at(syntax::kCallSite,
                              "unsafe_target_feature_specialize is not available yet"));
}

}  // namespace morvith
