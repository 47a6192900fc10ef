// What a method's signature and body take from their impl block, carried into the companion trait
// so that the method means inside it what it means in the block:
// - the implemented trait is in scope for method calls and `Self::item` paths in the body;
// - `Self::Name` names the associated types of the trait and of its supertraits, in the
//   signature and in the body: the companion trait declares them and its implementation defines
//   them as the block does. Those the block does not define (a supertrait's) are found where the
//   methods name them: in a signature `Self::Name` with `Name` in upper camel case, in a body
//   `Self::Name::...`. They are defined through a type alias whose parameter is bounded by the
//   implemented trait (`type __Impl_f__Name<S: ?Sized + Trait> = S::Name;`): a qualified path
//   names only the trait's own items, and a bound anywhere else would have to repeat the trait's
//   where clauses, which an alias does not check;
// - `Self` in the signature stands for the self type, with everything the self type implements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplMeaning {
 public:
  // Reads the block once: its trait path, its associated types, its self type.
  explicit ImplMeaning(const syntax::ImplBlock& block);

  // `#[allow(unused_imports)] use a::Trait as _;` when the trait is reached by a path of several
  // segments (generic arguments left out); nothing for an inherent impl or a trait named by one
  // identifier, which is in scope in the method's body already.
  void print_trait_import(syntax::Quote& q) const;

  // In the outer body of `method`: the type aliases that define the trait's associated types the
  // block does not define.
  void print_type_aliases(syntax::Quote& q, const syntax::Token& method) const;
  // In the companion trait: `type Name: ?Sized;` for each of those associated types.
  void print_type_declarations(syntax::Quote& q) const;
  // In its implementation: their definitions, so that `Self::Name` resolves there as in the
  // block.
  void print_type_definitions(syntax::Quote& q, const syntax::Token& method) const;

  // A type of the signature of `method` as the companion trait declares it. `Self` inside another
  // type (`Option<Self>`, `(Self, Self)`, `[Self; 2]`, `Block<Self>`) becomes the self type, and
  // `Self::Name` of an associated type becomes its definition (the alias applied to the self
  // type for one the block does not define), since the trait's own `Self` is unsized and
  // implements nothing. `Self`, `&Self`, `&mut Self` alone keep their form. The type is copied
  // unchanged when nothing in it needs this.
  void print_declared_type(syntax::Quote& q, const syntax::Tokens& ty,
                           const syntax::Token& method) const;
  // Whether print_declared_type prints `ty` as written.
  bool declares_as_written(const syntax::Tokens& ty) const;
  // The same for `->` and a return type; nothing when `output` is empty.
  void print_declared_output(syntax::Quote& q, const syntax::Tokens& output,
                             const syntax::Token& method) const;

 private:
  struct AssocType {
    syntax::Token name;
    const syntax::ImplItem* item = nullptr;  // the block's own definition; null for the trait's
    const syntax::Token* begin = nullptr;    // the definition, after `=`
    const syntax::Token* end = nullptr;      // before `;`
  };
  const AssocType* assoc_type(std::string_view name) const;
  void read_own_types();
  // Adds the associated types the methods name through the trait.
  void read_named_types(const syntax::Token* begin, const syntax::Token* end, bool in_body);
  // `__Impl_method__Name<Self>`, or with `self_type`, the alias applied to the self type.
  void print_alias_use(syntax::Quote& q, const AssocType& type, const syntax::Token& method,
                       bool self_type) const;
  static std::string alias_name(const AssocType& type, const syntax::Token& method);
  // What a `Self` at `at` in [at, end) stands for, and how many tokens it takes; null and 0
  // when it stays as written.
  const AssocType* self_path(const syntax::Token* at, const syntax::Token* end,
                             size_t& taken) const;
  // The associated type that the whole of [begin, end) names after its references
  // (`Self::Output`, `&Self::Item`), with `ty` set past the references; null for any other type.
  const AssocType* whole_path(const syntax::Token* begin, const syntax::Token* end,
                              const syntax::Token*& ty) const;
  // Whether [begin, end), `depth` groups deep, holds a `Self` to rewrite; groups past the depth
  // limit are not looked into.
  bool needs_rewrite(const syntax::Token* begin, const syntax::Token* end, int depth = 0) const;
  void print_rewritten(syntax::Quote& q, const syntax::Token* begin, const syntax::Token* end,
                       const syntax::Token& method, bool whole, int depth) const;

  const syntax::ImplBlock& block_;
  std::vector<syntax::Token> import_;  // the trait path's segments, when it needs an import
  bool import_leading_colon_ = false;
  // The trait path can bound the parameter of a type alias: it names no lifetime by elision
  // (`Add<&V>`) and no parameter of the impl block, which the alias would leave unused.
  bool trait_nameable_ = false;
  std::vector<AssocType> types_;
  // The self type can be written in the companion trait's signature in place of `Self`: it holds
  // no elided lifetime (`'_`, `&T`) and no trait object, whose lifetimes would be chosen anew
  // there.
  bool self_nameable_ = false;
};

}  // namespace morvith
