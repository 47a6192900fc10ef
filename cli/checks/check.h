// The checks of `morvith-expand --check`: warnings about uses of the attributes that compile but
// do not do what they seem to (rustc cannot warn about them from a stable proc macro). Each check
// lives in its own file, which defines its function below; cli/registry.cpp lists them all.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "attribute/module.h"
#include "features/feature_literal.h"
#include "modes.h"
#include "source/source_expand.h"
#include "specialize/args.h"
#include "support/vec.h"

namespace morvith::cli {

// A module under `unsafe_target_feature_specialize`, read as the engine reads it.
struct SpecializedModule {
  const syntax::Item* module = nullptr;
  AttributeUse use;
  // The arguments, or none when they do not read (the expansion reports that as an error).
  std::optional<SpecializeArgs> args;
  // The features of each copy whose literal reads, in argument order, as written.
  Vec<FeatureList> copies;
  // The same with levels expanded: what each copy is made for, and its items kept by.
  Vec<FeatureList> copy_features;
};

// An item or an impl block's item, with where it stands.
struct ItemSite {
  const Vec<syntax::Attribute>* attrs = nullptr;  // its outer attributes
  const syntax::Item* item = nullptr;             // an item, or
  const syntax::ImplItem* impl_item = nullptr;    // an impl block's item
  // The specialized module this is a direct item of; null anywhere else.
  const SpecializedModule* parent = nullptr;
  // The item itself, when it is a module under `unsafe_target_feature_specialize`.
  const SpecializedModule* specialized = nullptr;
};

struct Warning {
  syntax::SpanId at;
  std::string message;
};

// What a check sees: the read file, every item site in source order (modules and impl blocks
// searched through; function bodies are the checks' own to enter, through buffer()), and where
// its warnings go.
class CheckContext {
 public:
  explicit CheckContext(FileItems& file);

  syntax::TokenBuffer& buffer() { return *file_.buffer; }
  const Vec<ItemSite>& sites() const { return sites_; }
  // Every module under `unsafe_target_feature_specialize`, in source order.
  const std::deque<SpecializedModule>& specialized_modules() const { return modules_; }

  void warn(syntax::SpanId at, std::string message) {
    warnings_.push_back(Warning{at, std::move(message)});
  }
  const Vec<Warning>& warnings() const { return warnings_; }

 private:
  void visit(const Vec<syntax::Item>& items, const SpecializedModule* parent);
  const SpecializedModule* specialized(const syntax::Item& item);

  FileItems& file_;
  std::deque<SpecializedModule> modules_;  // stable addresses for the sites
  Vec<ItemSite> sites_;
  Vec<Warning> warnings_;
};

// A check: reads what the context offers and calls warn() for each finding.
using Check = void (*)(CheckContext& context);

// Every check `--check` runs, in order (cli/registry.cpp), each defined in its own file.
const Vec<Check>& checks();
void check_dispatch_copies(CheckContext& context);
void check_empty_specialize(CheckContext& context);
void check_feature_match(CheckContext& context);
void check_feature_place(CheckContext& context);
void check_feature_text(CheckContext& context);

// Whether a `for_target_feature` text holds `,` or a space: a copy's features never do (the
// engine cuts argument texts at `,` and drops spaces), so such a text matches no copy.
inline bool holds_separator(std::string_view feature_text) {
  return feature_text.find_first_of(", ") != std::string_view::npos;
}

// `text` as it appears in a message: in backquotes.
inline std::string quoted(std::string_view text) {
  return "`" + std::string(text) + "`";
}

}  // namespace morvith::cli
