// The implemented trait as a companion trait reaches it: the method's body calls the trait's
// methods and names its `Self::item` paths, so the trait must be in scope there, and the
// companion trait's signatures and aliases may name the trait again where its path allows.
#pragma once

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplTraitScope {
 public:
  explicit ImplTraitScope(const syntax::ImplBlock& block);

  // `#[allow(unused_imports)] use a::Trait as _;` when the trait is reached by a path of several
  // segments (generic arguments left out); nothing for an inherent impl or a trait named by one
  // identifier, which is in scope in the method's body already.
  void print_import(syntax::Quote& q) const;

  // The trait path can follow `as` in the companion trait's signature: it names no lifetime by
  // elision, which would be chosen anew there.
  bool qualifiable() const { return qualifiable_; }
  // The trait path can bound the parameter of a type alias: it is a plain path, qualifiable, and
  // names no parameter of the impl block, which the alias would leave unused.
  bool nameable() const { return nameable_; }

 private:
  Vec<syntax::Token> import_;  // the trait path's segments, when it needs an import
  bool import_leading_colon_ = false;
  bool qualifiable_ = false;
  bool nameable_ = false;
};

// Whether [begin, end) names a lifetime only by elision (`'_`, `&T`), or with `objects`, holds a
// trait object, whose lifetime is chosen by where it stands: such tokens mean something else
// when written again in the companion trait. Looks into groups; groups nested too deep to look
// into count as naming one.
bool has_chosen_lifetimes(const syntax::ImplBlock& block, const syntax::Token* begin,
                          const syntax::Token* end, bool objects);

}  // namespace morvith
