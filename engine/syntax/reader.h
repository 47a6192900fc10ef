// The syntax-tree reader of Rust's item level (Rust 2021).
//
// Every reader takes a Cursor and follows its error conventions. Valid Rust is never an error: a
// form the reader does not model becomes an ItemKind::Raw item holding its exact tokens.
// Nesting (modules, types, patterns, groups) is depth-counted: past kMaxNesting levels the reader
// returns the error "nesting too deep" instead of recursing further.
#pragma once

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/cursor.h"

namespace morvith::syntax {

inline constexpr int kMaxNesting = 256;

struct ReadOptions {
  // Also read the items of trait bodies and extern blocks and the fields of structs, enums and
  // unions (the round-trip check); the transformations never need them.
  bool deep = false;
};

// Items up to the end of the stream in hand.
Result<Vec<Item>> parse_items(Cursor& cursor, const ReadOptions& options = {});
// A whole stream as exactly one item ("unexpected token" at the first leftover token).
Result<Item> parse_item_stream(TokenBuffer& buffer, const Stream& stream,
                               const ReadOptions& options = {});
// A whole stream as exactly one module item: a non-module item gives "expected `mod`" at the
// first token after its outer attributes, visibility and `unsafe`.
Result<Item> parse_mod_stream(TokenBuffer& buffer, const Stream& stream,
                              const ReadOptions& options = {});

Result<Vec<Attribute>> parse_outer_attrs(Cursor& cursor);
Result<Vec<Attribute>> parse_inner_attrs(Cursor& cursor);
Result<Path> parse_path(Cursor& cursor);  // a path in expression-free (type or attribute) form
// A path in expression form: generic arguments only after `::`, an optional qualified self
// (`<T as Trait>::f`) first; `segments` are those after the qualified self.
Result<Path> parse_expr_path(Cursor& cursor);

}  // namespace morvith::syntax
