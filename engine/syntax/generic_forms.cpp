// The four forms of a generics value that the function templates use. `<` and `>` are the input's
// own tokens (with their spans and spacing); the commas between parameters are added.
#include "syntax/printer.h"

namespace morvith::syntax {

namespace {

bool is_lifetime(const GenericParam& p) {
  return p.kind == GenericParam::Kind::Lifetime;
}

// `<` pieces `>` with lifetimes first; `piece` picks the tokens of one parameter.
template <class Piece>
void print_lifetimes_first(Quote& q, const Generics& g, Piece piece) {
  if (g.params.empty()) return;
  q.copy(*g.lt);
  bool first = true;
  for (int pass = 0; pass < 2; ++pass) {
    for (const GenericParam& p : g.params) {
      if (is_lifetime(p) != (pass == 0)) continue;
      if (!first) q.punct(',');
      first = false;
      q.copy(piece(p));
    }
  }
  q.copy(*g.gt);
}

}  // namespace

void print_generics_declaration(Quote& q, const Generics& g) {
  print_lifetimes_first(q, g, [](const GenericParam& p) -> const Tokens& { return p.declaration; });
}

void print_generics_arguments(Quote& q, const Generics& g) {
  print_lifetimes_first(q, g, [](const GenericParam& p) -> const Tokens& { return p.name; });
}

void print_generics_turbofish(Quote& q, const Generics& g) {
  bool any = false;
  for (const GenericParam& p : g.params) any = any || !is_lifetime(p);
  if (!any) return;
  q.punct(':', Spacing::Joint).punct(':');
  q.copy(*g.lt);
  bool first = true;
  for (const GenericParam& p : g.params) {
    if (is_lifetime(p)) continue;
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
