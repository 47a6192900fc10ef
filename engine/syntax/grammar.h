// The readers of each grammar area, as the item readers call one another (internal to
// src/syntax). Each takes its tokens through the Parser, so a caller gets the tokens of what was
// read as the slice of the log since its mark.
#pragma once

#include <optional>

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/parser.h"

namespace morvith::syntax::detail {

// attr.cpp
Result<Vec<Attribute>> read_outer_attrs(Parser& p);
Result<Vec<Attribute>> read_inner_attrs(Parser& p);
// Reads the inner attributes at the head of brace group `group`'s contents without a cursor, so
// the index of the first token after them is exact. Stops quietly at anything else. The contents
// are fetched three trees at a time, as far as the attributes go: a body without them costs a
// head of three trees however long it is.
Vec<Attribute> read_leading_inner_attrs(ReadContext& ctx, const Token& group, size_t& rest);

// path.cpp
enum class PathStyle {
  Type,  // generic arguments as `<...>`, `::<...>` or `(...) -> T`
  Expr,  // generic arguments only as `::<...>` (patterns, expressions)
  Mod,   // no generic arguments but `::<...>` (attributes, visibilities, use)
};
bool peek_path_start(const Parser& p);
Result<Path> read_path(Parser& p, PathStyle style);
// `<` generic arguments `>`, at the `<`.
Status read_generic_args(Parser& p);
// `<` type (`as` path)? `>`, at the `<` of a qualified path.
Status read_qualified_self(Parser& p);

// vis.cpp
Result<Visibility> read_visibility(Parser& p);

// ty.cpp
// A type; `allow_plus` admits `+ bounds` after a trait-object path (not after `&`, `*`, `->`).
Status read_type(Parser& p, bool allow_plus = true);
Result<Tokens> read_type_tokens(Parser& p, bool allow_plus = true);
// Bounds: `bound (+ bound)* +?`, possibly none; stops at anything that cannot start a bound.
Status read_bounds(Parser& p);
// `for<...>` before a bound, a where predicate or a fn pointer.
Status read_for_binder(Parser& p);
// A const generic argument or default: a block, a literal, `-` literal, or a path.
bool peek_const_arg(const Parser& p);
Status read_const_arg(Parser& p);

// generics.cpp
// `<...>` when written (else empty generics).
Result<Generics> read_generics(Parser& p);
// `where` predicates, when written, into `g.where_clause`.
Status read_where_clause(Parser& p, Generics& g);

// pat.cpp
// A pattern without top-level alternatives (a function argument), told apart by kind.
Result<Pattern> read_param_pattern(Parser& p);

// expr_skip.cpp
// Delimits an expression without parsing it: takes tokens up to a `,` or `;` at depth 0 or the
// end of the stream. Generic arguments after `::`, qualified paths, types after `as` and closure
// parameter lists are read by their grammar, since they may hold a `,` outside any group.
Status skip_expression(Parser& p);

// item.cpp
// One item with its outer attributes, read in place into `item`: an item is large, and the
// items of a module or an impl block go straight into their vectors.
Status read_item_into(Parser& p, ItemPlace place, Item& item);
Result<Vec<Item>> read_items(Parser& p, ItemPlace place);

// item_fn.cpp
bool peek_fn_start(const Parser& p);
// A function from its qualifiers on: its signature, body and the body's inner attributes; none
// for a function without a body (a `;` ends it).
Result<std::optional<FnItem>> read_fn(Parser& p, ItemPlace place);

// item_impl.cpp
bool peek_impl_start(const Parser& p);
// None (and stops) at an unstable form held as raw tokens (`impl const Trait`).
Result<std::optional<ImplBlock>> read_impl(Parser& p);

// item_mod.cpp
Result<ModItem> read_mod(Parser& p);

// item_other.cpp: every other item kind, from its keyword on.
Status read_use(Parser& p);
Status read_extern_crate(Parser& p);
Status read_const_or_static(Parser& p);
Status read_struct_or_union(Parser& p);
Status read_enum(Parser& p);
Status read_type_alias(Parser& p);
// A trait or a trait alias (`trait A = B;`), with the trait's body in deep reads.
Result<VerbatimItem> read_trait(Parser& p);
// An extern block, with its body in deep reads.
Result<VerbatimItem> read_foreign_mod(Parser& p);
Status read_macro_item(Parser& p);

}  // namespace morvith::syntax::detail
