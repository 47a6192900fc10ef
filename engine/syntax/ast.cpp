// The item node's alternatives: its tagged union's construction, copy, move and destruction.
#include "syntax/ast.h"

#include <new>
#include <utility>

namespace morvith::syntax {

template <class Source>
void ItemNode::construct_from(Source&& other) {
  switch (other.alt_) {
    case Alt::Verbatim:
      new (&verbatim_) VerbatimItem(std::forward<Source>(other).verbatim_);
      break;
    case Alt::Fn:
      new (&fn_) FnItem(std::forward<Source>(other).fn_);
      break;
    case Alt::Impl:
      new (&impl_) ImplBlock(std::forward<Source>(other).impl_);
      break;
    case Alt::Mod:
      new (&mod_) ModItem(std::forward<Source>(other).mod_);
      break;
  }
  alt_ = other.alt_;
}

ItemNode::ItemNode() {
  new (&verbatim_) VerbatimItem();
}

ItemNode::ItemNode(const ItemNode& other) {
  construct_from(other);
}

ItemNode::ItemNode(ItemNode&& other) noexcept {
  construct_from(std::move(other));
}

ItemNode& ItemNode::operator=(ItemNode&& other) noexcept {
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

}  // namespace morvith::syntax
