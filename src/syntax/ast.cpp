// The special members of the syntax nodes, out of line (see MV_NODE_SPECIAL_MEMBERS).
#include "syntax/ast.h"

#include <new>
#include <utility>

// The moves are noexcept so that a growing std::vector moves its nodes instead of copying them. No
// copy assignment is defined here. The last line has no semicolon because each use supplies it.
#define MV_NODE_DEFINE_SPECIAL_MEMBERS(T)  \
  T::T() = default;                        \
  T::T(const T&) = default;                \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default

namespace morvith::syntax {

MV_NODE_DEFINE_SPECIAL_MEMBERS(Path);
MV_NODE_DEFINE_SPECIAL_MEMBERS(Attribute);
MV_NODE_DEFINE_SPECIAL_MEMBERS(GenericParam);
MV_NODE_DEFINE_SPECIAL_MEMBERS(Generics);
MV_NODE_DEFINE_SPECIAL_MEMBERS(Pattern);
MV_NODE_DEFINE_SPECIAL_MEMBERS(FnArg);
MV_NODE_DEFINE_SPECIAL_MEMBERS(Signature);
MV_NODE_DEFINE_SPECIAL_MEMBERS(FnItem);
MV_NODE_DEFINE_SPECIAL_MEMBERS(ItemBody);
MV_NODE_DEFINE_SPECIAL_MEMBERS(ImplItem);
MV_NODE_DEFINE_SPECIAL_MEMBERS(ImplBlock);
MV_NODE_DEFINE_SPECIAL_MEMBERS(ModItem);
MV_NODE_DEFINE_SPECIAL_MEMBERS(Item);

ItemNode::ItemNode() {
  // `alt_` is not written here, so its initial value must be Verbatim: destroy() picks the
  // destructor by it.
  new (&verbatim_) VerbatimItem();
}

ItemNode::ItemNode(const ItemNode& other) {
  construct_from(other);
}

ItemNode::ItemNode(ItemNode&& other) noexcept {
  // `other` is an lvalue by name, so without std::move this would pick the copying overload.
  construct_from(std::move(other));
}

ItemNode& ItemNode::operator=(ItemNode&& other) noexcept {
  // Self-assignment must be skipped, since destroy() would end the very alternative that is then
  // moved from.
  if (this != &other) {
    destroy();
    construct_from(std::move(other));
  }
  return *this;
}

ItemNode::~ItemNode() {
  destroy();
}

void ItemNode::set(VerbatimItem&& verbatim) {
  // The old alternative is destroyed before the argument is read, so the argument must not be part
  // of this node's current content. This holds for each set() overload.
  destroy();
  new (&verbatim_) VerbatimItem(std::move(verbatim));
  alt_ = Alt::Verbatim;
}

void ItemNode::set(FnItem&& fn) {
  destroy();
  new (&fn_) FnItem(std::move(fn));
  alt_ = Alt::Fn;
}

void ItemNode::set(ImplBlock&& impl) {
  destroy();
  new (&impl_) ImplBlock(std::move(impl));
  alt_ = Alt::Impl;
}

void ItemNode::set(ModItem&& mod) {
  destroy();
  new (&mod_) ModItem(std::move(mod));
  alt_ = Alt::Mod;
}

ItemKind ItemNode::kind() const {
  switch (alt_) {
    case Alt::Verbatim:
      // A verbatim item carries its own kind, so this one alternative can stand for several kinds;
      // for the others the tag alone decides.
      return verbatim_.kind;
    case Alt::Fn:
      return ItemKind::Fn;
    case Alt::Impl:
      return ItemKind::Impl;
    case Alt::Mod:
      return ItemKind::Mod;
  }
  return ItemKind::Raw;
}

// Leaves the storage empty: the caller constructs an alternative in it next.
void ItemNode::destroy() {
  // `alt_` keeps naming the destroyed alternative, so a second call without a construction in
  // between would run its destructor twice.
  switch (alt_) {
    case Alt::Verbatim:
      verbatim_.~VerbatimItem();
      break;
    case Alt::Fn:
      fn_.~FnItem();
      break;
    case Alt::Impl:
      impl_.~ImplBlock();
      break;
    case Alt::Mod:
      mod_.~ModItem();
      break;
  }
}

// Expects empty storage: placement new ends no previous object. `alt_` is set last, to match what
// was built.
void ItemNode::construct_from(const ItemNode& other) {
  switch (other.alt_) {
    case Alt::Verbatim:
      new (&verbatim_) VerbatimItem(other.verbatim_);
      break;
    case Alt::Fn:
      new (&fn_) FnItem(other.fn_);
      break;
    case Alt::Impl:
      new (&impl_) ImplBlock(other.impl_);
      break;
    case Alt::Mod:
      new (&mod_) ModItem(other.mod_);
      break;
  }
  alt_ = other.alt_;
}

// The source keeps its tag and a moved-from alternative, which its own destructor still has to
// destroy.
void ItemNode::construct_from(ItemNode&& other) {
  switch (other.alt_) {
    case Alt::Verbatim:
      new (&verbatim_) VerbatimItem(std::move(other.verbatim_));
      break;
    case Alt::Fn:
      new (&fn_) FnItem(std::move(other.fn_));
      break;
    case Alt::Impl:
      new (&impl_) ImplBlock(std::move(other.impl_));
      break;
    case Alt::Mod:
      new (&mod_) ModItem(std::move(other.mod_));
      break;
  }
  alt_ = other.alt_;
}

}  // namespace morvith::syntax
