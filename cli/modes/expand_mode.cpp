// `morvith-expand FILE`: the file with every item that carries one of the macro attributes, and
// every `dispatch!` invocation, replaced by its expansion, printed as Rust source. Errors of the
// expansions are printed as `FILE:LINE:COL: error: MESSAGE`, a call-site error at the invoking
// attribute or macro path. The text goes through rustfmt when it is on PATH (unless
// `--no-rustfmt`), else as the plain printer lays it.
#include <iostream>

#include "dispatch/dispatch.h"
#include "modes.h"
#include "rustfmt.h"
#include "source/render.h"
#include "source/source_expand.h"
#include "syntax/cursor.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith::cli {

namespace {

using namespace syntax;

struct FileExpansion {
  const std::string& path;
  const LexedSource& source;
  TokenBuffer& buffer;
  int errors = 0;

  // `call_site`: where a call-site error is reported (the invoking attribute or macro path).
  void report(const OutStream& out, SpanId call_site) {
    for (const CompileErrorReport& e : find_compile_errors(out)) {
      SpanId at = is_call_site(e.start) ? call_site : e.start;
      print_error(path, source.position(at), e.message);
      ++errors;
    }
  }

  void expand(Quote& q, const AttributeUse& use) {
    OutStream out = expand_use(buffer, use);
    report(out, use.attr->pound.span());
    q.append(out);
  }

  // A `dispatch!` invocation; false for any other item.
  bool expand_dispatch(Quote& q, const std::vector<Attribute>& attrs, const Tokens& rest) {
    std::optional<Stream> input = find_dispatch(buffer, rest);
    if (!input) return false;
    OutStream out = dispatch(buffer, *input);
    report(out, rest.front().span());
    print(q, attrs);
    q.append(out);
    return true;
  }

  // Items in order; modules and impl blocks without a use of their own are searched for uses
  // inside (a method may carry the attribute itself).
  void items(Quote& q, const std::vector<Item>& list) {
    for (const Item& item : list) {
      if (std::optional<AttributeUse> use = find_use(item)) {
        expand(q, *use);
      } else if (item.kind() == ItemKind::Macro && expand_dispatch(q, item.attrs, item.rest)) {
      } else if (item.impl()) {
        impl_items(q, item);
      } else if (item.mod() && item.mod()->body) {
        const ModItem& m = *item.mod();
        print(q, item.attrs);
        print_mod_head(q, m);
        q.open(Delimiter::Brace, m.body->span());
        print(q, m.inner_attrs);
        items(q, m.items);
        q.close(Delimiter::Brace);
      } else {
        print(q, item);
      }
    }
  }

  void impl_items(Quote& q, const Item& item) {
    const ImplBlock& block = *item.impl();
    print(q, item.attrs);
    print_impl_head(q, block);
    q.open(Delimiter::Brace, block.body.span());
    print(q, block.inner_attrs);
    for (const ImplItem& impl_item : block.items) {
      if (std::optional<AttributeUse> use = find_use(impl_item.attrs, impl_item.rest)) {
        expand(q, *use);
      } else if (!impl_item.fn && expand_dispatch(q, impl_item.attrs, impl_item.rest)) {
      } else {
        print(q, impl_item.tokens);
      }
    }
    q.close(Delimiter::Brace);
  }
};

constexpr std::string_view kNoRustfmt = "--no-rustfmt";

int run(const std::vector<std::string>& args) {
  bool use_rustfmt = true;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (arg == kNoRustfmt) {
      use_rustfmt = false;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1 || files[0].empty() || files[0][0] == '-') {
    std::cerr << "usage: morvith-expand [--expand] [--no-rustfmt] FILE\n";
    return 2;
  }
  const std::string& path = files[0];
  std::unique_ptr<FileItems> file = read_file_items(path);
  if (!file) return 1;
  OutStream out;
  Quote q(out);
  print(q, file->inner_attrs);  // the file's inner attributes stay at its head
  FileExpansion expansion{path, *file->source, *file->buffer};
  expansion.items(q, file->items);
  std::string text = render_source(out, file->source.get());
  // rustfmt's layout where it is installed; the plain printer's where it is not or fails.
  std::optional<std::string> formatted;
  if (use_rustfmt) formatted = format_with_rustfmt(text);
  std::cout << (formatted ? *formatted : text);
  return expansion.errors > 0 ? 1 : 0;
}

}  // namespace

Mode expand_mode() {
  return {"--expand",
          "[--expand] [--no-rustfmt] FILE\n"
          "                  print FILE with every macro use "
          "expanded (through rustfmt unless --no-rustfmt)",
          run,
          true,
          {kNoRustfmt}};
}

}  // namespace morvith::cli
