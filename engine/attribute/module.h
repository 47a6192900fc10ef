// The module transformation: every direct item of the body through process_item (not top level),
// results in place. With a feature list (a specialized copy) it also applies
// `#[for_target_feature("...")]` to the direct items.
#pragma once

#include <string>
#include <string_view>

#include "features/feature_literal.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

// What a specialized copy changes in the module it prints: its name, and an attribute appended
// after its outer attributes (empty for none).
struct ModuleCopy {
  std::string name;
  syntax::SpanId name_span = syntax::kCallSite;
  syntax::OutStream extra_attribute;
};

// Whether `attr` is an outer `#[for_target_feature(...)]`.
bool is_for_target_feature(const syntax::Attribute& attr);
// The feature name such an attribute holds: exactly one string literal.
syntax::Result<std::string> feature_name(const syntax::Attribute& attr);

// Whether a copy made for `features` keeps an item with these outer attributes: every
// `for_target_feature` among them names one of the features.
syntax::Result<bool> kept_for_features(const Vec<syntax::Attribute>& attrs,
                                       const FeatureList& features);

syntax::OutStream process_mod(const FeatureLiteral& feature, const syntax::Item& module,
                              const FeatureList* features, const ModuleCopy* copy);

}  // namespace morvith
