// What a method's signature and body take from their impl block, carried into the companion trait
// so that the method means inside it what it means in the block:
// - the implemented trait is in scope for method calls and `Self::item` paths in the body;
// - `Self::Name` names the trait's associated types, in the signature and in the body;
// - `Self` in the signature stands for the self type, with everything the self type implements.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/ast.h"
#include "syntax/output.h"

namespace morvith {

class ImplMeaning {
 public:
  // Reads the block once: its trait path, its associated types, its self type.
  ImplMeaning(syntax::TokenBuffer& buffer, const syntax::ImplBlock& block);

  // `#[allow(unused_imports)] use a::Trait as _;` when the trait is reached by a path of several
  // segments (generic arguments left out); nothing for an inherent impl or a trait named by one
  // identifier, which is in scope in the method's body already.
  void print_trait_import(syntax::Quote& q) const;

  // In the companion trait: `type Name: ?Sized;` for each associated type the block defines.
  void print_type_declarations(syntax::Quote& q) const;
  // In its implementation: those definitions as the block writes them, so that `Self::Name`
  // resolves there as in the block.
  void print_type_definitions(syntax::Quote& q) const;

  // A type of the method's signature as the companion trait declares it. `Self` inside another
  // type (`Option<Self>`, `(Self, Self)`, `[Self; 2]`, `Block<Self>`) becomes the self type, and
  // `Self::Name` of an associated type of the block becomes its definition, since the trait's own
  // `Self` is unsized and implements nothing. `Self`, `&Self`, `&mut Self` alone keep their form.
  // The type is copied unchanged when nothing in it needs this.
  void print_declared_type(syntax::Quote& q, const syntax::Tokens& ty) const;
  // The same for `->` and a return type; nothing when `output` is empty.
  void print_declared_output(syntax::Quote& q, const syntax::Tokens& output) const;

 private:
  struct AssocType {
    const syntax::ImplItem* item;
    std::string_view name;
    const syntax::Token* begin;  // the definition, after `=`
    const syntax::Token* end;    // before `;`
  };
  const AssocType* assoc_type(std::string_view name) const;
  // What a `Self` at `at` in [at, end) stands for, and how many tokens it takes; null and 0
  // when it stays as written.
  const AssocType* self_path(const syntax::Token* at, const syntax::Token* end,
                             size_t& taken) const;
  bool needs_rewrite(const syntax::Token* begin, const syntax::Token* end) const;
  void print_rewritten(syntax::Quote& q, const syntax::Token* begin, const syntax::Token* end,
                       bool whole, int depth) const;

  syntax::TokenBuffer& buffer_;
  const syntax::ImplBlock& block_;
  std::vector<syntax::Token> import_;  // the trait path's segments, when it needs an import
  bool import_leading_colon_ = false;
  std::vector<AssocType> types_;
  // The self type can be written in the companion trait's signature in place of `Self`: it holds
  // no elided lifetime (`'_`, `&T`) and no trait object, whose lifetimes would be chosen anew
  // there.
  bool self_nameable_ = false;
};

}  // namespace morvith
