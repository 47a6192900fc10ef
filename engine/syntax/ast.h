// Syntax nodes of Rust's item level, as the reader (syntax/reader.h) gives them.
//
// Nodes are views: each records the token trees it was read from (`Tokens`, copies of the input
// tokens; a group is one entry) plus the pieces the transformations use. Printing an unchanged
// node is copying its tokens, so it crosses back as copy records with its input spans.
// Group contents are loaded when a reader first enters them, so the nodes whose groups a
// transformation may look into (attributes, impl blocks) keep the call's token store: a
// transformation is then a function of the feature and the node alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/vec.h"
#include "syntax/cursor.h"
#include "syntax/token.h"

namespace morvith::syntax {

using Tokens = Vec<Token>;

// A path: an optional leading `::`, then segments separated by `::`.
struct PathSegment {
  Token ident;
  bool has_arguments = false;  // `<...>`, `::<...>` or `(...)` with an optional `-> type`
};

struct Path {
  bool qualified_self = false;  // written after `<T>::` or `<T as Trait>::` (expression paths)
  bool leading_colon = false;
  Vec<PathSegment> segments;
  Tokens tokens;  // the path as written
};

// True when `path` has as many segments as `text` has `::`-separated pieces, each segment's
// identifier text (a raw one with its `r#`) equals its piece and has no arguments. The path's
// leading `::` takes no part; empty pieces count, so "" or "::a" match no path.
bool is_path_eq(const Path& path, std::string_view text);

// `#[...]` or `#![...]`.
struct Attribute {
  enum class Shape { Path, List, NameValue };
  Token pound;                // `#`
  std::optional<Token> bang;  // `!` of an inner attribute
  Token bracket;              // the `[...]` group
  Path path;
  Shape shape = Shape::Path;
  Token list_group;  // List: the delimited group after the path
  Tokens value;      // NameValue: the tokens after `=`
  // The call's token store, which serves the list's contents when a reader first asks for them:
  // only the few attributes a transformation looks inside cost their contents.
  TokenBuffer* store = nullptr;

  bool is_inner() const { return bang.has_value(); }
  SpanId span() const { return pound.span(); }
  // A cursor over the contents of the list group (List shape only).
  Cursor list_contents() const;
};

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, or nothing.
struct Visibility {
  Tokens tokens;  // empty for private
  bool is_private() const { return tokens.empty(); }
};

struct GenericParam {
  enum class Kind { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Vec<Attribute> attrs;
  Tokens name;         // lifetime: `'` + identifier; type and const: the identifier
  Tokens declaration;  // attributes, `const`, name, bounds or `: type`, without a default
  Tokens tokens;       // the parameter as written, default included
};

struct Generics {
  std::optional<Token> lt;  // `<` when a parameter list is written
  std::optional<Token> gt;  // its `>`
  Vec<GenericParam> params;
  Tokens params_tokens;  // `<` ... `>` as written; empty when none
  Tokens where_clause;   // `where` and its predicates as written; empty when none
};

struct Pattern {
  enum class Kind { Ident, Wild, Other };
  Kind kind = Kind::Other;
  Vec<Attribute> attrs;
  // Ident: `ref`? `mut`? identifier (`@` subpattern)?
  std::optional<Token> ref_token;
  std::optional<Token> mut_token;
  Token ident;
  Tokens subpattern;  // `@` and the subpattern; empty when none
  // Wild: the `_` token.
  Token underscore;
  Tokens tokens;  // the pattern as written (attributes included)
};

struct FnArg {
  enum class Kind { Receiver, Typed };
  Kind kind = Kind::Typed;
  Vec<Attribute> attrs;  // the argument's own outer attributes
  // Receiver: attributes, (`&` lifetime?)? `mut`? `self` (`:` type)?
  std::optional<Token> ampersand;
  Tokens lifetime;  // `'` + identifier; empty when none
  std::optional<Token> mut_token;
  Token self_token;
  // Receiver with an explicit type, and every typed argument: the `:` and the type.
  std::optional<Token> colon;
  Tokens ty;
  // Typed argument.
  Pattern pat;
  Tokens tokens;  // the argument as written, attributes included

  SpanId span() const { return tokens.empty() ? kCallSite : tokens.front().span(); }
};

struct Signature {
  std::optional<Token> const_token;
  std::optional<Token> async_token;
  std::optional<Token> unsafe_token;
  std::optional<Token> extern_token;  // the ABI's `extern`
  std::optional<Token> abi;           // its string literal, when written
  Token fn_token;
  Token name;
  Generics generics;  // parameter list, and the where clause written after the return type
  Token paren;        // the argument group
  Vec<FnArg> args;
  bool args_trailing_comma = false;  // the group's contents end with `,`
  Tokens variadic;  // the variadic part (attributes, optional pattern `:`, `...`); empty if none
  Tokens output;    // `->` and the return type; empty when none
  Tokens tokens;    // the signature as written, `const` to the end of the where clause
};

// A function item with a body (free, or associated in an impl block).
struct FnItem {
  Visibility vis;
  std::optional<Token> default_token;  // associated functions only
  Signature sig;
  Token body;                           // the `{...}` group
  Vec<Attribute> inner_attrs;           // inner attributes at the head of the body
  const Stream* body_stream = nullptr;  // the body's contents, when it has inner attributes
  size_t body_rest = 0;                 // index in body_stream of the first token after them
};

struct Item;

// The contents of a trait body or an extern block; read only by deep reads (ReadOptions::deep).
struct ItemBody {
  Tokens head;  // the item's tokens before the body (`unsafe trait T: Bound`, `extern "C"`)
  Token group;  // the `{...}` group
  Vec<Attribute> inner_attrs;
  Vec<Item> items;
};

struct ImplItem {
  Vec<Attribute> attrs;  // outer attributes
  // A function with a body; none for constants, types, macros, bodiless fns and raw tokens.
  std::optional<FnItem> fn;
  Tokens rest;    // the tokens after the outer attributes
  Tokens tokens;  // the item as written
};

struct ImplBlock {
  std::optional<Token> default_token;
  std::optional<Token> unsafe_token;
  Token impl_token;
  Generics generics;
  std::optional<Token> bang;       // `!` of a negative impl
  Tokens trait_path;               // empty for an inherent impl
  std::optional<Token> for_token;  // present with a trait path
  Tokens self_ty;
  Token body;  // the `{...}` group
  Vec<Attribute> inner_attrs;
  Vec<ImplItem> items;
  // The call's token store, which serves the groups inside the block's types and items when a
  // reader first enters them.
  TokenBuffer* store = nullptr;

  // The contents of a group among the block's tokens.
  const Stream& contents(const Token& group) const;
};

struct ModItem {
  Visibility vis;
  std::optional<Token> unsafe_token;
  Token mod_token;
  Token name;
  std::optional<Token> body;  // the `{...}` group; absent for `mod m;`
  std::optional<Token> semi;  // `;` of `mod m;`
  Vec<Attribute> inner_attrs;
  Vec<Item> items;
};

enum class ItemKind {
  Fn,
  Impl,
  Mod,
  Const,
  Enum,
  ExternCrate,
  ForeignMod,  // extern block
  Macro,       // macro invocation in item position, `macro_rules!` included
  Static,
  Struct,
  Trait,
  TraitAlias,
  Type,
  Union,
  Use,
  Raw,  // held only as its tokens (a bodiless fn, unstable syntax, ...)
};

const char* item_kind_name(ItemKind kind);

// An item kept as its tokens: its kind, and in deep reads of a trait or an extern block its
// body.
struct VerbatimItem {
  ItemKind kind = ItemKind::Raw;
  std::optional<ItemBody> body;
};

// The modelled node of a function, impl block or module, or the kind of an item held as its
// tokens: exactly one of them, a raw-token item at first. A tagged union written out once here,
// since a std::variant of four nodes costs every unit that moves items its generated tables.
class ItemNode {
 public:
  ItemNode();
  ItemNode(const ItemNode& other);
  ItemNode(ItemNode&& other) noexcept;
  ItemNode& operator=(ItemNode&& other) noexcept;
  ~ItemNode();

  void set(VerbatimItem&& verbatim);
  void set(FnItem&& fn);
  void set(ImplBlock&& impl);
  void set(ModItem&& mod);

  // The node if it is of that alternative, else null.
  VerbatimItem* verbatim() { return alt_ == Alt::Verbatim ? &verbatim_ : nullptr; }
  FnItem* fn() { return alt_ == Alt::Fn ? &fn_ : nullptr; }
  ImplBlock* impl() { return alt_ == Alt::Impl ? &impl_ : nullptr; }
  ModItem* mod() { return alt_ == Alt::Mod ? &mod_ : nullptr; }
  const VerbatimItem* verbatim() const { return alt_ == Alt::Verbatim ? &verbatim_ : nullptr; }
  const FnItem* fn() const { return alt_ == Alt::Fn ? &fn_ : nullptr; }
  const ImplBlock* impl() const { return alt_ == Alt::Impl ? &impl_ : nullptr; }
  const ModItem* mod() const { return alt_ == Alt::Mod ? &mod_ : nullptr; }

  ItemKind kind() const;

 private:
  enum class Alt : uint8_t { Verbatim, Fn, Impl, Mod };
  void destroy();
  // Copies or moves `other`'s alternative into the empty storage (`Source` is `const ItemNode&`
  // or `ItemNode`).
  template <class Source>
  void construct_from(Source&& other);

  Alt alt_ = Alt::Verbatim;
  union {
    VerbatimItem verbatim_;
    FnItem fn_;
    ImplBlock impl_;
    ModItem mod_;
  };
};

struct Item {
  Vec<Attribute> attrs;  // outer attributes, for every kind
  Tokens rest;           // the tokens after the outer attributes, for every kind
  ItemNode node;         // its attributes are `attrs`

  ItemKind kind() const { return node.kind(); }
  const FnItem* fn() const { return node.fn(); }
  const ImplBlock* impl() const { return node.impl(); }
  const ModItem* mod() const { return node.mod(); }
  // Deep reads of a trait or an extern block: its body (null otherwise).
  const ItemBody* body() const {
    const VerbatimItem* v = node.verbatim();
    return v && v->body ? &*v->body : nullptr;
  }

  // The span of the item's first token as printed.
  SpanId span() const {
    if (!attrs.empty()) return attrs.front().span();
    return rest.empty() ? kCallSite : rest.front().span();
  }
};

}  // namespace morvith::syntax
