// The associated types a companion trait carries so that `Self::Name` means in it what it means
// in the impl block: the companion trait declares those its method reaches (`type Name: ?Sized;`,
// with the attributes of the block's definition) and its implementation defines them as the
// block does. Those the block does not define (a supertrait's) are found where the methods name
// them: in a signature `Self::Name` with `Name` in upper camel case, in a body
// `Self::Name::...` (`Self::name::<T>` is a call). They are defined through a type alias whose
// parameter is bounded by the implemented trait
// (`type __Impl_f__Name<S: ?Sized + Trait> = S::Name;`): a qualified path names only the trait's
// own items, and a bound anywhere else would have to repeat the trait's where clauses, which an
// alias does not check. `Self` inside an item nested in a body (a fn, impl, trait, struct, ...) is
// that item's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "attribute/impl_trait_scope.h"
#include "support/hash_map.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplAssocTypes {
 public:
  static constexpr uint32_t kNone = ~uint32_t{0};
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
    Vec<uint32_t> names;
  };

  // Reads the block's definitions, the types its methods name through the trait, and which of
  // them each method reaches. An inherent impl has none.
  ImplAssocTypes(const syntax::ImplBlock& block, const ImplTraitScope& scope);

  // The first definition of `name`, or the trait's type of that name; null for neither.
  const AssocType* find(std::string_view name) const;

  // In the outer body of `method`: the type aliases that define the trait's associated types the
  // block does not define and the method reaches.
  void print_type_aliases(syntax::Quote& q, const syntax::FnItem& method) const;
  // In the companion trait: `type Name: ?Sized;` for each associated type the method reaches,
  // with the attributes (`#[cfg]`) of the block's definition.
  void print_type_declarations(syntax::Quote& q, const syntax::FnItem& method) const;
  // In its implementation: their definitions, so that `Self::Name` resolves there as in the
  // block.
  void print_type_definitions(syntax::Quote& q, const syntax::FnItem& method) const;
  // `__Impl_method__Name<Self>`, or with `self_type`, the alias applied to the self type.
  void print_alias_use(syntax::Quote& q, const AssocType& type, const syntax::Token& method,
                       bool self_type) const;

 private:
  // What a method reaches: the indices of its types in types_, in block order (the types its
  // signature and body name, and those their definitions name in turn; every type when the
  // body calls a macro).
  struct Reach {
    Vec<uint32_t> types;
  };

  void read_own_types();
  // Reads the `Self::Name` paths of a method's signature and body: adds the trait's types that
  // they name through the trait (with `discover`) and collects the names they use.
  void read_method(const syntax::FnItem& fn, bool discover, Vec<std::string_view>& used,
                   bool& reaches_all);
  void add_named_type(const syntax::Token& name);
  const Reach& reach(const syntax::FnItem& method) const;
  static std::string alias_name(const AssocType& type, const syntax::Token& method);

  const syntax::ImplBlock& block_;
  Vec<AssocType> types_;
  // The first of types_ by name.
  HashMap<std::string_view, uint32_t> by_name_;
  // Each method's reach, by its node; a method not found here reaches every type.
  HashMap<const syntax::FnItem*, Reach> reach_;
  Reach all_types_;
};

}  // namespace morvith
