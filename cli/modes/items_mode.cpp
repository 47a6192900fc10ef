// `--items FILE`: the top-level items of FILE, one per line as
// `LINE:COL END_LINE:END_COL KIND NAME`. LINE:COL is the item's first token (its first outer
// attribute, when it has one), END the start of its last token (a group's close delimiter).
// KIND is the reader's item kind with `-` for spaces, `impl` split into `impl` (inherent) and
// `impl-trait`, `mod` into `mod` (inline) and `mod-file` (`mod m;`). NAME is the name of a
// function or module, `-` otherwise. scripts/real-crates.sh places its attributes with it.
#include <iostream>
#include <string>

#include "modes.h"
#include "syntax/cursor.h"
#include "syntax/reader.h"

namespace morvith::cli {

namespace {

using namespace syntax;

std::string kind_of(const Item& item) {
  if (const ImplBlock* impl = item.impl()) return impl->trait_path.empty() ? "impl" : "impl-trait";
  if (const ModItem* mod = item.mod()) return mod->body ? "mod" : "mod-file";
  std::string kind = item_kind_name(item.kind());
  for (char& c : kind) {
    if (c == ' ') c = '-';
  }
  return kind;
}

std::string_view name_of(const Item& item) {
  if (const FnItem* fn = item.fn()) return fn->sig.name.text;
  if (const ModItem* mod = item.mod()) return mod->name.text;
  return "-";
}

// Where the item's last token starts: the close delimiter of a trailing group.
LineCol end_of(const LexedSource& source, const Item& item) {
  if (item.rest.empty()) return source.position(item.span());
  const Token& last = item.rest.back();
  return source.position(last.is_group() ? last.close_span() : last.span());
}

int run_items(const Vec<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: morvith-expand --items FILE\n";
    return 2;
  }
  const std::string& path = args[0];
  std::unique_ptr<FileItems> file = read_file_items(path);
  if (!file) return 1;
  const LexedSource& source = *file->source;
  for (const Item& item : file->items) {
    LineCol start = source.position(item.span());
    LineCol end = end_of(source, item);
    std::cout << start.line << ':' << start.column << ' ' << end.line << ':' << end.column << ' '
              << kind_of(item) << ' ' << name_of(item) << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace

Mode items_mode() {
  return {"--items",
          "--items FILE    print the top-level items of FILE, one per line:\n"
          "                  LINE:COL END_LINE:END_COL KIND NAME",
          run_items};
}

}  // namespace morvith::cli
