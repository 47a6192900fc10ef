// `for_target_feature` acts on the direct items of a module under
// `unsafe_target_feature_specialize` only; anywhere else it does nothing the user meant.
#include "checks/check.h"

namespace morvith::cli {

namespace {

void run(CheckContext& context) {
  for (const ItemSite& site : context.sites()) {
    if (site.parent) continue;
    for (const syntax::Attribute& attr : *site.attrs) {
      if (!is_for_target_feature(attr)) continue;
      context.warn(attr.span(),
                   "`for_target_feature` only acts on the direct items of a module under "
                   "`unsafe_target_feature_specialize`");
    }
  }
}

}  // namespace

void check_feature_place(CheckContext& context) {
  run(context);
}

}  // namespace morvith::cli
