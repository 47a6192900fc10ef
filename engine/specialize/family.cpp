#include "specialize/family.h"

#include <string_view>

#include "attribute/function_args.h"
#include "attribute/module.h"
#include "dispatch/chooser.h"
#include "dispatch/dispatch.h"
#include "support/hash_map.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

namespace {

bool is_plain_attribute(const Attribute& attr, std::string_view name) {
  return !attr.is_inner() && is_path_eq(attr.path, name);
}

// The functions that get a chooser: non-private free functions a safe function can forward to
// (not `unsafe`, `const`, `async`, `extern` or variadic; the copies refuse all but `unsafe`) and
// that are no `#[test]`.
bool has_entry_point(const Item& item) {
  const FnItem* fn = item.fn();
  if (!fn || fn->vis.is_private() || !check_forwardable(fn->sig).ok()) return false;
  for (const Attribute& attr : item.attrs) {
    if (is_plain_attribute(attr, "test")) return false;
  }
  return true;
}

// The functions of the module, grouped by name in order of first appearance.
Vec<Vec<const Item*>> entry_points(const ModItem& m) {
  Vec<Vec<const Item*>> groups;
  HashMap<std::string_view, size_t> index;
  for (const Item& item : m.items) {
    if (!has_entry_point(item)) continue;
    auto [at, added] = index.emplace(item.fn()->sig.name.name(), groups.size());
    if (added) groups.emplace_back();
    groups[*at].push_back(&item);
  }
  return groups;
}

bool kept_by(const Vec<const Item*>& group, const FeatureList& features) {
  for (const Item* item : group) {
    Result<bool> kept = kept_for_features(item->attrs, features);
    if (kept.ok() && *kept) return true;
  }
  return false;
}

// `super :: $copy :: $name`, the copy's name on the module's name and the function's name as
// written.
OutStream copy_path(const FamilyCopy& copy, const ModItem& m, const Token& name) {
  OutStream out;
  Quote q(out);
  q.tokens("super ::").ident(out.save(copy.name), m.name.span()).tokens("::").copy(name);
  return out;
}

// The fallback path read where the annotated module stands: relative paths get `super ::`, a
// leading `self` becomes `super`, and `::`, `crate` or `$crate` paths stay as written.
OutStream fallback_path(const Path& path, const Token& name) {
  OutStream out;
  Quote q(out);
  const Token& first = path.segments.front().ident;
  if (!path.leading_colon && first.is_keyword("self")) {
    q.ident("super", first.span());
    q.copy(path.tokens.data() + 1, path.tokens.data() + path.tokens.size());
  } else {
    bool absolute = path.leading_colon || first.is_keyword("crate") || first.is_keyword("$crate");
    if (!absolute) q.tokens("super ::");
    q.copy(path.tokens);
  }
  q.tokens("::").copy(name);
  return out;
}

// The chooser for one name: the first function's attributes (without `for_target_feature`) and
// signature, a choice per copy keeping a function of that name, the fallback's last. A function
// whose arguments the copies refuse gets none: their error says why.
void chooser(Quote& q, const ModItem& m, const Vec<const Item*>& group,
             const Vec<FamilyCopy>& copies, const DispatchArg& dispatch) {
  const Item& first = *group.front();
  const FnItem& fn = *first.fn();
  Result<ArgumentLists> args = walk_arguments(fn.sig, false);
  if (!args.ok()) return;
  Vec<Choice> choices;
  for (const FamilyCopy& copy : copies) {
    if (!kept_by(group, copy.features)) continue;
    Choice& choice = choices.emplace_back();
    choice.features = &copy.features;
    choice.feature_span = copy.arg->lit().span();
    choice.condition = copy.arg->condition();
    choice.path = copy_path(copy, m, fn.sig.name);
    choice.call_span = fn.sig.name.span();
  }
  Choice& fallback = choices.emplace_back();
  fallback.path = fallback_path(dispatch.fallback, fn.sig.name);
  fallback.call_span = fn.sig.name.span();

  for (const Attribute& attr : first.attrs) {
    if (!is_for_target_feature(attr)) print(q, attr);
  }
  outer_signature(q, fn, *args);
  emit_chooser(q, choices, *args, fn.body.span());
}

}  // namespace

OutStream dispatch_family(const Item& module, const Vec<FamilyCopy>& copies,
                          const DispatchArg& dispatch) {
  const ModItem& m = *module.mod();
  OutStream out;
  Quote q(out);
  for (const Attribute& attr : module.attrs) {
    if (is_plain_attribute(attr, "cfg") || is_plain_attribute(attr, "doc")) print(q, attr);
  }
  print(q, m.vis.tokens);
  q.copy(m.mod_token).copy(m.name);
  q.open(Delimiter::Brace, m.body ? m.body->span() : kCallSite);
  for (const Item& item : m.items) {
    if (item.kind() != ItemKind::Use) continue;
    q.tokens("#[allow(unused_imports)]");
    print(q, item);
  }
  for (const Vec<const Item*>& group : entry_points(m)) {
    chooser(q, m, group, copies, dispatch);
  }
  q.close(Delimiter::Brace);
  return out;
}

}  // namespace morvith
