// A direct item of a specialized module is kept in the copies whose features include every
// `for_target_feature` text it carries: when no copy has them all, it vanishes from every copy.
#include <algorithm>

#include "checks/check.h"

namespace morvith::cli {

namespace {

// A linear search over whole, case-sensitive names, so the list may be in any order.
bool has(const FeatureList& features, const std::string& name) {
  return std::find(features.begin(), features.end(), name) != features.end();
}

// Features are joined by `,` inside one pair of backquotes and copies by `, ` between them: the
// lists {sse2} and {avx2, fma} give "`sse2`, `avx2,fma`".
std::string copies_text(const Vec<FeatureList>& copies) {
  std::string text;
  for (const FeatureList& features : copies) {
    std::string joined;
    for (const std::string& f : features) joined += (joined.empty() ? "" : ",") + f;
    text += (text.empty() ? "" : ", ") + quoted(joined);
  }
  return text;
}

void run(CheckContext& context) {
  for (const ItemSite& site : context.sites()) {
    const SpecializedModule* parent = site.parent;
    // Without copies the any_of below would be false, and every item carrying the attribute would
    // be warned about.
    if (!parent || !parent->args || parent->copies.empty()) continue;
    struct Named {
      const syntax::Attribute* attr;
      std::string name;
    };
    Vec<Named> named;
    bool unreadable = false;  // the expansion's error, or the feature-text warning, covers it
    for (const syntax::Attribute& attr : *site.attrs) {
      if (!is_for_target_feature(attr)) continue;
      syntax::Result<std::string> name = feature_name(attr);
      // `||` stops at a failed read, so `*name` is evaluated only when there is a value.
      unreadable |= !name.ok() || holds_separator(*name);
      if (name.ok()) named.push_back(Named{&attr, *name});
    }
    // One unreadable text silences the whole item, even if its other texts match no copy.
    if (named.empty() || unreadable) continue;
    auto kept_in = [&](const FeatureList& copy) {
      return std::all_of(named.begin(), named.end(),
                         [&](const Named& n) { return has(copy, n.name); });
    };
    // Matching uses the features with levels expanded, while the message lists the copies as the
    // user wrote them.
    const Vec<FeatureList>& made_for = parent->copy_features;
    if (std::any_of(made_for.begin(), made_for.end(), kept_in)) continue;

    const std::string module = quoted(parent->module->mod()->name.name());
    const std::string copies = " (its copies: " + copies_text(parent->copies) + ")";
    auto in_no_copy = [&](const Named& n) {
      return std::none_of(made_for.begin(), made_for.end(),
                          [&](const FeatureList& copy) { return has(copy, n.name); });
    };
    // Picks the message. With copies {sse2} and {avx2, fma}, an item naming `neon` has a lone text
    // no copy holds, reported at that attribute; one naming `sse2` and `fma` has each text in some
    // copy but never both in one, so the first attribute is reported.
    auto lone = std::find_if(named.begin(), named.end(), in_no_copy);
    if (lone != named.end()) {
      context.warn(lone->attr->span(), "`for_target_feature` text " + quoted(lone->name) +
                                           " matches no copy of module " + module + copies +
                                           ": the item is left out of all of them");
    } else {
      context.warn(named.front().attr->span(),
                   "no copy of module " + module + copies +
                       " has every feature this item's `for_target_feature` attributes name: "
                       "the item is left out of all of them");
    }
  }
}

}  // namespace

void check_feature_match(CheckContext& context) {
  run(context);
}

}  // namespace morvith::cli
