// A method's signature as its companion trait declares it, meaning there what it means in the
// impl block: `Self` stands for the self type, with everything the self type implements, and
// `Self::Name` for the block's definition of an associated type, in the signature's types and in
// the bounds and where clause of its generics. The trait's scope (impl_trait_scope.h) and the
// associated types the companion trait carries (impl_assoc_types.h) are read with it.
#pragma once

#include "attribute/impl_assoc_types.h"
#include "attribute/impl_trait_scope.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplMeaning {
 public:
  // Reads the block once: its trait path, its associated types, its self type.
  explicit ImplMeaning(const syntax::ImplBlock& block);

  const ImplTraitScope& scope() const { return scope_; }
  const ImplAssocTypes& types() const { return types_; }

  // A type of the signature of `method` as the companion trait declares it. `Self` inside another
  // type (`Option<Self>`, `(Self, Self)`, `[Self; 2]`, `Block<Self>`) becomes the self type, and
  // `Self::Name` of an associated type becomes its definition (the alias applied to the self
  // type for one the block does not define; `<SelfType as Trait>::Name` for one the block
  // defines under `#[cfg]`, which resolves to the live definition), since the trait's own `Self`
  // is unsized and implements nothing. `Self`, `&Self`, `&mut Self` alone keep their form. In a
  // const expression (an array length, a `{ .. }` argument) of a block without generic
  // parameters, every `Self` is the self type, which a const expression may name where the
  // companion trait's `Self` it may not. The type is copied unchanged when nothing in it needs
  // this.
  void print_declared_type(syntax::Quote& q, const syntax::Tokens& ty,
                           const syntax::Token& method) const;
  // Whether print_declared_type prints `ty` as written.
  bool declares_as_written(const syntax::Tokens& ty) const;
  // The same for `->` and a return type; nothing when `output` is empty.
  void print_declared_output(syntax::Quote& q, const syntax::Tokens& output,
                             const syntax::Token& method) const;
  // The method's generic parameters and its where clause as the companion trait declares them:
  // their bounds and predicates with `Self` and `Self::Name` written as in a type.
  void print_declared_generics(syntax::Quote& q, const syntax::Generics& generics,
                               const syntax::Token& method) const;
  void print_declared_where_clause(syntax::Quote& q, const syntax::Generics& generics,
                                   const syntax::Token& method) const;

 private:
  using AssocType = ImplAssocTypes::AssocType;

  // Where a walk stands in a type: inside a const expression or not, whether its level is an
  // array's `[..]`, whose length after `;` is one, and whether it is in the bounds of a generic
  // parameter or predicate. There `&Self` keeps its form, as the companion trait's `Self` serves
  // it and the self type could need bounds that only the block implies (`E: 'a` of
  // `Wrapper<'a, E>`).
  struct Place {
    bool in_const = false;
    bool array = false;
    bool bounds = false;
    static Place bound() { return Place{false, false, true}; }
  };
  static Place inside(const syntax::Token& group, Place place);

  // What a `Self` at `at` in [at, end) stands for, and how many tokens it takes; null and 0
  // when it stays as written.
  const AssocType* self_path(const syntax::Token* at, const syntax::Token* end,
                             size_t& taken) const;
  // The associated type that the whole of [begin, end) names after its references
  // (`Self::Output`, `&Self::Item`), with `ty` set past the references; null for any other type.
  const AssocType* whole_path(const syntax::Token* begin, const syntax::Token* end,
                              const syntax::Token*& ty) const;
  // Whether a `Self` at `t` (not an associated type's path) becomes the self type.
  bool writes_self_type(const syntax::Token* t, const syntax::Token* end, Place place) const;
  // Whether [begin, end), `depth` groups deep, holds a `Self` to rewrite; groups past the depth
  // limit are not looked into.
  bool needs_rewrite(const syntax::Token* begin, const syntax::Token* end, Place place,
                     int depth = 0) const;
  void print_rewritten(syntax::Quote& q, const syntax::Token* begin, const syntax::Token* end,
                       const syntax::Token& method, bool whole, Place place, int depth) const;

  const syntax::ImplBlock& block_;
  ImplTraitScope scope_;
  ImplAssocTypes types_;
  // The self type can be written in the companion trait's signature in place of `Self`: it holds
  // no elided lifetime (`'_`, `&T`) and no trait object, whose lifetimes would be chosen anew
  // there.
  bool self_nameable_ = false;
  // The self type can stand for `Self` in a const expression: it is nameable and the block has
  // no generic parameters, which a const expression may not use.
  bool const_self_ = false;
};

}  // namespace morvith
