#include "attribute/module.h"

#include <algorithm>
#include <optional>

#include "attribute/item_router.h"
#include "support/error.h"
#include "syntax/cursor.h"
#include "syntax/literal.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

bool is_for_target_feature(const Attribute& attr) {
  return !attr.is_inner() && attr.shape == Attribute::Shape::List &&
         is_path_eq(attr.path, "for_target_feature");
}

Result<std::string> feature_name(const Attribute& attr) {
  Cursor c = attr.list_contents();
  MV_TRY_ASSIGN(lit, c.parse_string_literal());
  MV_TRY(c.expect_end());
  std::optional<std::string> value = string_value(lit);
  if (!value) return SyntaxError::at(lit.span(), "expected string literal");
  return std::move(*value);
}

Result<bool> kept_for_features(const Vec<Attribute>& attrs, const FeatureList& features) {
  for (const Attribute& attr : attrs) {
    if (!is_for_target_feature(attr)) continue;
    MV_TRY_ASSIGN(name, feature_name(attr));
    if (std::find(features.begin(), features.end(), name) == features.end()) return false;
  }
  return true;
}

namespace {

// Applies the item's `for_target_feature` attributes: answers false (leave the item out) when one
// names another feature, else removes them. The other attributes move down over the removed ones
// in one pass, so many of them cost linear time.
Result<bool> keep_for_features(Item& item, const FeatureList& features) {
  MV_TRY_ASSIGN(keep, kept_for_features(item.attrs, features));
  if (!keep) return false;
  Vec<Attribute>& attrs = item.attrs;
  attrs.erase(std::remove_if(attrs.begin(), attrs.end(), is_for_target_feature), attrs.end());
  return true;
}

// The span of the module's first token as printed.
SpanId module_span(const Item& module, const ModuleCopy* copy) {
  if (!module.attrs.empty()) return module.attrs.front().span();
  if (copy && !copy->extra_attribute.empty()) return copy->extra_attribute.records.front().span;
  const ModItem& m = *module.mod();
  if (!m.vis.tokens.empty()) return m.vis.tokens.front().span();
  if (m.unsafe_token) return m.unsafe_token->span();
  return m.mod_token.span();
}

void print_head(Quote& q, const Item& module, const ModuleCopy* copy) {
  const ModItem& m = *module.mod();
  print(q, module.attrs);
  if (copy) {
    q.append(copy->extra_attribute);
    print_mod_head(q, m, q.out().save(copy->name), copy->name_span);
  } else {
    print_mod_head(q, m);
  }
}

}  // namespace

OutStream process_mod(const FeatureLiteral& feature, const Item& module,
                      const FeatureList* features, const ModuleCopy* copy) {
  OutStream out;
  Quote q(out);
  const ModItem& m = *module.mod();
  if (!m.body) {
    print_head(q, module, copy);
    if (m.semi) {
      q.copy(*m.semi);
    } else {
      q.tokens(";");
    }
    return out;
  }

  // Each item's output goes straight after the head; a refusal replaces the whole output.
  print_head(q, module, copy);
  q.open(Delimiter::Brace, m.body->span());
  print(q, m.inner_attrs);
  for (const Item& item : m.items) {
    if (!features) {
      q.append(process_item(feature, item, false));
      continue;
    }
    if (item.kind() == ItemKind::Raw) {
      return compile_error(SyntaxError::at(module_span(module, copy), kUnsupported));
    }
    if (std::none_of(item.attrs.begin(), item.attrs.end(), is_for_target_feature)) {
      q.append(process_item(feature, item, false));
      continue;
    }
    // The kept item loses its matching `for_target_feature` attributes before it is transformed.
    Item kept = item;
    Result<bool> keep = keep_for_features(kept, *features);
    if (!keep.ok()) return compile_error(keep.error());
    if (*keep) q.append(process_item(feature, kept, false));
  }
  q.close(Delimiter::Brace);
  return out;
}

}  // namespace morvith
