// `morvith-expand --check FILE`: runs every check over the file and prints its
// warnings as `FILE:LINE:COL: warning: MESSAGE`, in source order. Exit code 1 when it warned.
#include <algorithm>
#include <iostream>

#include "checks/check.h"
#include "features/levels.h"
#include "syntax/literal.h"
#include "syntax/token.h"

namespace morvith::cli {

namespace {

using namespace syntax;

// The module's copies as the engine makes them: one per argument, its features read from the
// argument's literal.
void read_copies(TokenBuffer& buffer, SpecializedModule& m) {
  // Arguments that do not parse, or that leave tokens behind, return early with `args` unset and
  // both lists empty; the checks test `args` to tell this from an empty argument list.
  Stream args = use_arguments(buffer, m.use);
  Cursor cursor(buffer, args);
  Result<SpecializeArgs> parsed = SpecializeArgs::parse(cursor);
  if (!parsed.ok() || !cursor.expect_end().ok()) return;
  for (const SpecializeArg& arg : parsed->args) {
    // An argument whose literal has no string value is skipped in both lists, so `copies` and
    // `copy_features` stay parallel but can be shorter than `args->args`.
    if (std::optional<std::string> text = string_value(arg.lit())) {
      m.copies.push_back(feature_list(*text));
      m.copy_features.push_back(expand_levels(m.copies.back()));
    }
  }
  m.args = std::move(parsed).value();
}

// Exit codes are 0 for no warning, 1 for at least one, and 2 for wrong usage or a file that could
// not be read.
int run(const Vec<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: morvith-expand --check FILE\n";
    return 2;
  }
  const std::string& path = args[0];
  std::unique_ptr<FileItems> file = read_file_items(path);
  if (!file) return 2;
  // The constructor collects every site before the first check runs. The context points into
  // `file`, which must outlive it and stay unchanged.
  CheckContext context(*file);
  for (Check check : checks()) check(context);

  struct Located {
    LineCol at;
    const Warning* warning;
  };
  // Holds pointers into the context's warnings, so no check may run, and no warning be added, from
  // here on.
  Vec<Located> located;
  for (const Warning& w : context.warnings()) {
    located.push_back(Located{file->source->position(w.at), &w});
  }
  // Stable, so warnings at the same position keep the order in which the checks gave them.
  std::stable_sort(located.begin(), located.end(), [](const Located& a, const Located& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  for (const Located& l : located) {
    std::cerr << path << ":" << l.at.line << ":" << l.at.column
              << ": warning: " << l.warning->message << "\n";
  }
  return located.empty() ? 0 : 1;
}

}  // namespace

Mode check_mode() {
  return {"--check", "--check FILE    warn about attribute uses that compile but do nothing", run};
}

CheckContext::CheckContext(FileItems& file) : file_(file) {
  visit(file.items, nullptr);
}

const SpecializedModule* CheckContext::specialized(const Item& item) {
  if (!item.mod()) return nullptr;
  std::optional<AttributeUse> use = find_use(item);
  if (!use || !use->specialize) return nullptr;
  // Added before its arguments are read, so a module whose arguments fail still counts as
  // specialized and its items still get a parent.
  SpecializedModule& m = modules_.emplace_back();
  m.module = &item;
  m.use = *use;
  read_copies(buffer(), m);
  return &m;
}

void CheckContext::visit(const Vec<Item>& items, const SpecializedModule* parent) {
  for (const Item& item : items) {
    // Runs before the recursion below, which puts an outer module ahead of the ones nested in it.
    const SpecializedModule* self = specialized(item);
    sites_.push_back(ItemSite{&item.attrs, &item, nullptr, parent, self});
    if (const ModItem* mod = item.mod()) {
      // Passes `self`, not `parent`: inside a plain module nested in a specialized one the parent
      // is null again, because only direct items are matched against copies.
      visit(mod->items, self);
    } else if (const ImplBlock* impl = item.impl()) {
      for (const ImplItem& impl_item : impl->items) {
        // Methods get a null parent even when their impl block is a direct item of a specialized
        // module, so `for_target_feature` on a method is reported as misplaced.
        sites_.push_back(ItemSite{&impl_item.attrs, nullptr, &impl_item, nullptr, nullptr});
      }
    }
  }
}

}  // namespace morvith::cli
