// Printing syntax nodes back to tokens. Unchanged pieces print as copy records of their input
// tokens, so every token keeps its input span.
#pragma once

#include <string_view>

#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith::syntax {

void print(Quote& q, const Tokens& tokens);
void print(Quote& q, const Attribute& attr);
void print(Quote& q, const Vec<Attribute>& attrs);
// An item as its attributes and then `rest`: its own token range.
void print(Quote& q, const Item& item);

// Nodes printed from their pieces; for an unchanged node the same tokens as its own range. Bodies
// rebuilt around their items open and close on the spans of the input body's braces.
void print(Quote& q, const Visibility& vis);
void print(Quote& q, const Signature& sig);
void print(Quote& q, const FnItem& fn);  // visibility, `default`, signature, body
void print(Quote& q, const ImplItem& item);
void print(Quote& q, const ImplBlock& impl);
void print(Quote& q, const ModItem& mod);  // without the module's outer attributes
// `default`? `unsafe`? `impl` generics `!`? trait `for`? self type, where clause.
void print_impl_head(Quote& q, const ImplBlock& impl);
// Visibility, `unsafe`?, `mod`, name; a renamed copy of the module gives its own name and span.
void print_mod_head(Quote& q, const ModItem& mod);
void print_mod_head(Quote& q, const ModItem& mod, std::string_view name, SpanId name_span);
// An item with its modelled node printed from its pieces, recursively through module, impl,
// trait and extern-block bodies (the round-trip check).
void print_structured(Quote& q, const Item& item);

// `<`, each parameter as `piece(q, param)` prints it, lifetimes first, `>`; nothing when there
// are no parameters. `<` and `>` are the input's own tokens; the commas are added.
template <class Piece>
void print_generics_lifetimes_first(Quote& q, const Generics& g, Piece piece) {
  if (g.params.empty()) return;
  q.copy(*g.lt);
  bool first = true;
  for (int pass = 0; pass < 2; ++pass) {
    for (const GenericParam& p : g.params) {
      if ((p.kind == GenericParam::Kind::Lifetime) != (pass == 0)) continue;
      if (!first) q.punct(',');
      first = false;
      piece(q, p);
    }
  }
  q.copy(*g.gt);
}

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
