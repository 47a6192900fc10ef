// The entry of `dispatch!`: one safe function that calls the first of its arms whose features the
// CPU has, checked at compile time where the build enables them and at run time otherwise.
#pragma once

#include "dispatch/arms.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace morvith {

// The input of one invocation, read and checked.
struct DispatchInput {
  syntax::Item item;  // the function; its body holds the arms
  Vec<Arm> arms;
};

// Refuses, at the marker, what a safe forwarding function cannot carry: `const`, `async`, `unsafe`,
// an ABI, variadic arguments.
syntax::Status check_forwardable(const syntax::Signature& sig);

// Reads `input` as one function whose body lists the arms; the first refusal is the error.
syntax::Result<DispatchInput> read_dispatch(syntax::TokenBuffer& buffer,
                                            const syntax::Stream& input);

syntax::OutStream dispatch(syntax::TokenBuffer& buffer, const syntax::Stream& input);

}  // namespace morvith
