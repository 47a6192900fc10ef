// Interim entries until the transformations land: the item passes through unchanged.
#include "expand.h"

namespace morvith {

syntax::OutStream unsafe_target_feature(syntax::TokenBuffer&, const syntax::Stream&,
                                        const syntax::Stream& item) {
  syntax::OutStream out;
  syntax::Quote(out).copy(item.tokens);
  return out;
}

syntax::OutStream unsafe_target_feature_specialize(syntax::TokenBuffer&, const syntax::Stream&,
                                                   const syntax::Stream& item) {
  syntax::OutStream out;
  syntax::Quote(out).copy(item.tokens);
  return out;
}

}  // namespace morvith
