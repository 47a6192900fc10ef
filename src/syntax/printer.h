// Printing syntax nodes back to tokens. Unchanged pieces print as copy records of their input
// tokens, so every token keeps its input span.
#pragma once

#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith::syntax {

void print(Quote& q, const Tokens& tokens);
void print(Quote& q, const Attribute& attr);
void print(Quote& q, const std::vector<Attribute>& attrs);
void print(Quote& q, const Item& item);

// The four forms of a generics value.
// `<`, every parameter's declaration (attributes and bounds, no default), lifetimes first, `>`;
// nothing when there are no parameters.
void print_generics_declaration(Quote& q, const Generics& g);
// `<`, the parameters' names, lifetimes first, `>`; nothing when there are no parameters.
void print_generics_arguments(Quote& q, const Generics& g);
// `::<`, the type and const parameters' names in order, `>`; nothing when there are none.
// Lifetimes are left out: rustc refuses explicit lifetime arguments where a late-bound lifetime
// is present (E0794).
void print_generics_turbofish(Quote& q, const Generics& g);
// The where clause as written; nothing when there is none.
void print_where_clause(Quote& q, const Generics& g);

}  // namespace morvith::syntax
