/*
 * Compares the features a `dispatch!` arm checks with those of the specialized module copy its
 * path names. One pass over the item tree records the copies under their generated names, and a
 * second reads the dispatch calls and looks up their paths there. The first must finish before the
 * second starts, because a call may stand above the module it names. Matching goes by name alone,
 * wherever in the tree the module sits.
 */
#include "dispatch/copy_check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "dispatch/dispatch.h"
#include "source_expand.h"
#include "specialize/args.h"
#include "specialize/specialize.h"
#include "syntax/literal.h"

namespace morvith {

using namespace syntax;

namespace {

struct CopyOf {
  std::string module;
  FeatureList features;
};

// Sorted and without repeats, so that == compares features as sets: fma, avx2, fma and avx2, fma
// become equal.
FeatureList as_set(FeatureList features) {
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
  return features;
}

std::string quoted_features(const FeatureList& features) {
  return "\"" + join_features(features, ',') + "\"";
}

class Checker {
 public:
  explicit Checker(TokenBuffer& buffer) : buffer_(buffer) {}

  std::vector<ArmCopyMismatch> run(const std::vector<Item>& items) {
    collect_copies(items);
    check_items(items);
    // Moves the result out, so a Checker serves one run.
    return std::move(mismatches_);
  }

 private:
  // The copies of every specialized module (not those nested in a copy, which are not made).
  void collect_copies(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (item.kind != ItemKind::Mod || !item.mod->body) continue;
      std::optional<AttributeUse> use = find_use(item);
      // A module without a specialize use adds no copies itself, but modules inside it may.
      if (!use || !use->specialize) {
        collect_copies(item.mod->items);
        continue;
      }
      if (use->attr->shape != Attribute::Shape::List) continue;
      Cursor c(buffer_, buffer_.contents(use->attr->list_group));
      Result<SpecializeArgs> args = SpecializeArgs::parse(c);
      if (!args.ok()) continue;
      for (const SpecializeArg& arg : args->args) {
        std::optional<std::string> text = string_value(arg.lit());
        if (!text) continue;
        FeatureList features = feature_list(*text);
        std::string module(item.mod->name.name());
        // The name is built from the list as feature_list returned it, while the stored set is
        // sorted for comparing. The multimap keeps both entries when same-named modules in
        // different parents give the same copy name.
        copies_.emplace(copy_name(module, features), CopyOf{module, as_set(features)});
      }
    }
  }

  void check_items(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (item.kind == ItemKind::Macro) {
        check_invocation(item.rest);
      } else if (item.kind == ItemKind::Mod && item.mod->body) {
        check_items(item.mod->items);
      } else if (item.kind == ItemKind::Impl) {
        for (const ImplItem& impl_item : item.impl->items) {
          if (impl_item.kind == ImplItem::Kind::Other) check_invocation(impl_item.rest);
        }
      }
    }
  }

  void check_invocation(const Tokens& rest) {
    std::optional<Stream> input = find_dispatch(buffer_, rest);
    if (!input) return;
    Result<DispatchInput> read = read_dispatch(buffer_, *input);
    if (!read.ok()) return;
    for (const Arm& arm : read->arms) check_arm(arm);
  }

  // The path's module segments (all but the last) that name a copy; a path naming several
  // copies, or a name several modules' copies share, warns only when none of them matches.
  void check_arm(const Arm& arm) {
    const std::vector<PathSegment>& segments = arm.path.segments;
    const FeatureList checked = as_set(arm.features);
    const CopyOf* named = nullptr;
    // Written as i + 1 < size, not i < size - 1, so that an empty path cannot wrap around.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
      auto [first, last] = copies_.equal_range(std::string(segments[i].ident.name()));
      for (auto it = first; it != last; ++it) {
        // One copy with the same feature set settles the arm; until then the first copy found is
        // kept for the message.
        if (it->second.features == checked) return;
        if (!named) named = &it->second;
      }
    }
    // A path that names no recorded copy, such as a plain function, is not judged.
    if (!named) return;
    const std::string copy =
        "the copy of module `" + named->module + "` for " + quoted_features(named->features);
    std::string message = arm.is_fallback()
                              ? "the `_` arm is called with no check, but its path names " + copy
                              : "this arm checks " + quoted_features(checked) +
                                    " but its path names " + copy +
                                    ": an arm must check exactly the features of the copy it calls";
    mismatches_.push_back(ArmCopyMismatch{arm.head.span(), std::move(message)});
  }

  TokenBuffer& buffer_;
  std::multimap<std::string, CopyOf> copies_;
  std::vector<ArmCopyMismatch> mismatches_;
};

}  // namespace

std::vector<ArmCopyMismatch> check_dispatch_copies(TokenBuffer& buffer,
                                                   const std::vector<Item>& items) {
  return Checker(buffer).run(items);
}

}  // namespace morvith
