// What a method's signature and body take from their impl block, carried into the companion trait
// so that the method means inside it what it means in the block:
// - the implemented trait is in scope for method calls and `Self::item` paths in the body;
// - `Self::Name` names the associated types of the trait and of its supertraits, in the
//   signature and in the body: the companion trait declares those its method reaches and its
//   implementation defines them as the block does. Those the block does not define (a
//   supertrait's) are found where the methods name them: in a signature `Self::Name` with `Name`
//   in upper camel case, in a body `Self::Name::...`. They are defined through a type alias whose
//   parameter is bounded by the implemented trait
//   (`type __Impl_f__Name<S: ?Sized + Trait> = S::Name;`): a qualified path names only the
//   trait's own items, and a bound anywhere else would have to repeat the trait's where clauses,
//   which an alias does not check;
// - `Self` in the signature stands for the self type, with everything the self type implements,
//   in its types and in the bounds and where clause of its generics.
// `Self` inside an item nested in a body (a fn, impl, trait, struct, ...) is that item's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplMeaning {
 public:
  // Reads the block once: its trait path, its associated types, its self type, and which of the
  // types each method reaches.
  explicit ImplMeaning(const syntax::ImplBlock& block);

  // `#[allow(unused_imports)] use a::Trait as _;` when the trait is reached by a path of several
  // segments (generic arguments left out); nothing for an inherent impl or a trait named by one
  // identifier, which is in scope in the method's body already.
  void print_trait_import(syntax::Quote& q) const;

  // In the outer body of `method`: the type aliases that define the trait's associated types the
  // block does not define and the method reaches.
  void print_type_aliases(syntax::Quote& q, const syntax::FnItem& method) const;
  // In the companion trait: `type Name: ?Sized;` for each associated type the method reaches,
  // with the attributes (`#[cfg]`) of the block's definition.
  void print_type_declarations(syntax::Quote& q, const syntax::FnItem& method) const;
  // In its implementation: their definitions, so that `Self::Name` resolves there as in the
  // block.
  void print_type_definitions(syntax::Quote& q, const syntax::FnItem& method) const;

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
  struct AssocType {
    syntax::Token name;
    const syntax::ImplItem* item = nullptr;  // the block's own definition; null for the trait's
    const syntax::Token* begin = nullptr;    // the definition, after `=`
    const syntax::Token* end = nullptr;      // before `;`
    // The name's definitions are under `#[cfg]` or `#[cfg_attr]` (or written more than once),
    // so the one written first may not be the live one.
    bool gated = false;
    // The next definition of the same name, by index in types_; kNone for the last.
    uint32_t next = kNone;
    // The associated types its definition names (`Self::Other`), by index in types_.
    std::vector<uint32_t> names;
  };
  static constexpr uint32_t kNone = ~uint32_t{0};
  // What a method reaches: the indices of its types in types_, in block order (the types its
  // signature and body name, and those their definitions name in turn; every type when the
  // body calls a macro).
  struct Reach {
    std::vector<uint32_t> types;
  };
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

  const AssocType* assoc_type(std::string_view name) const;
  void read_own_types();
  // Reads the `Self::Name` paths of a method's signature and body: adds the trait's types that
  // they name through the trait (with `discover`) and returns the names they use.
  void read_method(const syntax::FnItem& fn, bool discover, std::vector<std::string_view>& used,
                   bool& reaches_all);
  void add_named_type(const syntax::Token& name);
  const Reach& reach(const syntax::FnItem& method) const;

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
  // Whether a `Self` at `t` (not an associated type's path) becomes the self type.
  bool writes_self_type(const syntax::Token* t, const syntax::Token* end, Place place) const;
  // Whether [begin, end), `depth` groups deep, holds a `Self` to rewrite; groups past the depth
  // limit are not looked into.
  bool needs_rewrite(const syntax::Token* begin, const syntax::Token* end, Place place,
                     int depth = 0) const;
  void print_rewritten(syntax::Quote& q, const syntax::Token* begin, const syntax::Token* end,
                       const syntax::Token& method, bool whole, Place place, int depth) const;

  const syntax::ImplBlock& block_;
  std::vector<syntax::Token> import_;  // the trait path's segments, when it needs an import
  bool import_leading_colon_ = false;
  // The trait path can bound the parameter of a type alias: it names no lifetime by elision
  // (`Add<&V>`) and no parameter of the impl block, which the alias would leave unused.
  bool trait_nameable_ = false;
  // The trait path can follow `as` in the companion trait's signature: it names no lifetime by
  // elision.
  bool trait_qualifiable_ = false;
  std::vector<AssocType> types_;
  // The first of types_ by name.
  std::unordered_map<std::string_view, uint32_t> by_name_;
  // Each method's reach, by its node; a method not found here reaches every type.
  std::unordered_map<const syntax::FnItem*, Reach> reach_;
  Reach all_types_;
  // The self type can be written in the companion trait's signature in place of `Self`: it holds
  // no elided lifetime (`'_`, `&T`) and no trait object, whose lifetimes would be chosen anew
  // there.
  bool self_nameable_ = false;
  // The self type can stand for `Self` in a const expression: it is nameable and the block has
  // no generic parameters, which a const expression may not use.
  bool const_self_ = false;
};

}  // namespace morvith
