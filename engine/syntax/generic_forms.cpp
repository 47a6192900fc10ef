// The four forms of a generics value that the function templates use. `<` and `>` are the input's
// own tokens (with their spans and spacing); the commas between parameters are added.
#include "syntax/printer.h"

namespace morvith::syntax {

void print_generics_declaration(Quote& q, const Generics& g) {
  print_generics_lifetimes_first(q, g,
                                 [](Quote& q, const GenericParam& p) { q.copy(p.declaration); });
}

void print_generics_arguments(Quote& q, const Generics& g) {
  print_generics_lifetimes_first(q, g, [](Quote& q, const GenericParam& p) { q.copy(p.name); });
}

void print_generics_turbofish(Quote& q, const Generics& g) {
  bool any = false;
  for (const GenericParam& p : g.params) any = any || p.kind != GenericParam::Kind::Lifetime;
  if (!any) return;
  q.punct(':', Spacing::Joint).punct(':');
  q.copy(*g.lt);
  bool first = true;
  for (const GenericParam& p : g.params) {
    if (p.kind == GenericParam::Kind::Lifetime) continue;
    if (!first) q.punct(',');
    first = false;
    q.copy(p.name);
  }
  q.copy(*g.gt);
}

void print_where_clause(Quote& q, const Generics& g) {
  q.copy(g.where_clause);
}

}  // namespace morvith::syntax
