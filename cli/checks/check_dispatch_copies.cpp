// An arm of `dispatch!` whose path names a copy of a specialized module of the file must check
// every feature of that copy: the copy is only safe to call where the CPU has them.
#include "checks/check.h"
#include "checks/copy_check.h"

namespace morvith::cli {

namespace {

void run(CheckContext& context) {
  Vec<NamedCopy> copies;
  for (const SpecializedModule& m : context.specialized_modules()) {
    for (const FeatureList& features : m.copies) {
      copies.push_back(named_copy(m.module->mod()->name.name(), features));
    }
  }
  if (copies.empty()) return;
  for (const ItemSite& site : context.sites()) {
    const syntax::Tokens& rest = site.item ? site.item->rest : site.impl_item->rest;
    for (ArmCopyMismatch& m : check_dispatch_arms(context.buffer(), rest, copies)) {
      context.warn(m.at, std::move(m.message));
    }
  }
}

}  // namespace

void check_dispatch_copies(CheckContext& context) {
  run(context);
}

}  // namespace morvith::cli
