// The special members of the syntax nodes, out of line (see MV_NODE_SPECIAL_MEMBERS).
#include "syntax/ast.h"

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

}  // namespace morvith::syntax
