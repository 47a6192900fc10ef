// The entry of `dispatch!`: one safe function that calls the first of its arms whose features the
// CPU has, checked at compile time where the build enables them and at run time otherwise.
#pragma once

#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

syntax::OutStream dispatch(syntax::TokenBuffer& buffer, const syntax::Stream& input);

}  // namespace morvith
