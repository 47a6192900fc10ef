// Running the two attribute macros over lexed Rust source, as rustc would hand them their
// streams: the CLI's expand mode and the engine tests use it.
#pragma once

#include <optional>
#include <string>

#include "support/error.h"  // find_compile_errors, for the callers of expand_use
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

// One use of a macro attribute on an item.
struct AttributeUse {
  bool specialize = false;        // `unsafe_target_feature_specialize`
  const syntax::Attribute* attr;  // the invoking attribute
  syntax::Stream args;            // the tokens between its delimiters; end scope: call site
  syntax::Stream item;            // the item without the invoking attribute
};

// The first of an item's outer attributes that invokes one of the macros, written bare or as
// `morvith_derive::...`; `rest` is the item's tokens after its outer attributes.
std::optional<AttributeUse> find_use(const Vec<syntax::Attribute>& attrs,
                                     const syntax::Tokens& rest);
inline std::optional<AttributeUse> find_use(const syntax::Item& item) {
  return find_use(item.attrs, item.rest);
}

// The tokens between the invoking attribute's delimiters (none for a bare path).
syntax::Stream use_arguments(syntax::TokenBuffer& buffer, const AttributeUse& use);

// The expansion of one use.
syntax::OutStream expand_use(syntax::TokenBuffer& buffer, const AttributeUse& use);

// A `dispatch!` invocation in item position, written bare or as `morvith_derive::dispatch!`
// (`rest`: the item's tokens after its outer attributes): the stream between its delimiters, as
// rustc hands it to the macro.
std::optional<syntax::Stream> find_dispatch(syntax::TokenBuffer& buffer,
                                            const syntax::Tokens& rest);

}  // namespace morvith
