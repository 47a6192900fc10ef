// A `for_target_feature` text is one feature compared whole with a copy's features, which never
// hold `,` or a space: such a text matches no copy.
#include "checks/check.h"

namespace morvith::cli {

namespace {

void run(CheckContext& context) {
  for (const ItemSite& site : context.sites()) {
    for (const syntax::Attribute& attr : *site.attrs) {
      if (!is_for_target_feature(attr)) continue;
      syntax::Result<std::string> name = feature_name(attr);
      if (!name.ok() || !holds_separator(*name)) continue;
      context.warn(attr.span(), "`for_target_feature` text " + quoted(*name) +
                                    " holds `,` or a space, so it matches no copy: it names one "
                                    "feature; write one attribute per feature");
    }
  }
}

}  // namespace

void check_feature_text(CheckContext& context) {
  run(context);
}

}  // namespace morvith::cli
