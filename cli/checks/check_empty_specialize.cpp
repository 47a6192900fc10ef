// An `unsafe_target_feature_specialize` without arguments makes no copy, so its module vanishes.
#include "checks/check.h"

namespace morvith::cli {

namespace {

void run(CheckContext& context) {
  for (const ItemSite& site : context.sites()) {
    const SpecializedModule* m = site.specialized;
    if (!m || !m->args || !m->args->args.empty()) continue;
    context.warn(m->use.attr->span(),
                 "`unsafe_target_feature_specialize` without features makes no copy: module " +
                     quoted(m->module->mod()->name.name()) + " is left out of the program");
  }
}

}  // namespace

void check_empty_specialize(CheckContext& context) {
  run(context);
}

}  // namespace morvith::cli
