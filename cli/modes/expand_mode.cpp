// `morvith-expand FILE`: the file with every item that carries one of the macro attributes, and
// every `dispatch!` invocation, replaced by its expansion, printed as Rust source. Uses are found
// where rustc expands them (in modules, impl blocks and bodies), and what an expansion still
// carries is expanded in turn, outermost first, as rustc does; `cfg` is left to rustc. Errors of
// the expansions are printed as `FILE:LINE:COL: error: MESSAGE`, a call-site error at the invoking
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

// The macros' names: a token tree without one of them holds no use.
bool is_macro_name(std::string_view text) {
  return text == "unsafe_target_feature" || text == "unsafe_target_feature_specialize" ||
         text == "dispatch";
}

// Whether any identifier in `tokens`, at any depth, names one of the macros (a cheap, generous
// test that keeps token trees without a use one copy each).
bool mentions_macro(TokenBuffer& buffer, const Tokens& tokens) {
  Vec<const Tokens*> stack{&tokens};
  while (!stack.empty()) {
    const Tokens* level = stack.back();
    stack.pop_back();
    for (const Token& t : *level) {
      if (t.is_ident() && is_macro_name(t.text)) return true;
      if (t.is_group()) stack.push_back(&buffer.contents(t).tokens);
    }
  }
  return false;
}

// The same test on rendered text, for deciding whether an expansion needs another round.
bool mentions_macro(std::string_view text) {
  return text.find("unsafe_target_feature") != std::string_view::npos ||
         text.find("dispatch") != std::string_view::npos;
}

// One pass over a lexed text: every use at item level, in modules, impl blocks and bodies,
// expanded once (what the expansions carry waits for the next round).
struct FileExpansion {
  const std::string& path;
  const LexedSource& source;
  TokenBuffer& buffer;
  // Later rounds read a printed expansion: their errors go to the use that led to them.
  std::optional<LineCol> report_at;
  int errors = 0;
  int uses = 0;  // expanded in this pass

  // `call_site`: where a call-site error is reported (the invoking attribute or macro path).
  void report(const OutStream& out, SpanId call_site) {
    for (const CompileErrorReport& e : find_compile_errors(out)) {
      SpanId at = is_call_site(e.start) ? call_site : e.start;
      print_error(path, report_at ? *report_at : source.position(at), e.message);
      ++errors;
    }
  }

  void expand(Quote& q, const AttributeUse& use) {
    OutStream out = expand_use(buffer, use);
    report(out, use.attr->pound.span());
    q.append(out);
    ++uses;
  }

  // A `dispatch!` invocation; false for any other item.
  bool expand_dispatch(Quote& q, const Vec<Attribute>& attrs, const Tokens& rest) {
    std::optional<Stream> input = find_dispatch(buffer, rest);
    if (!input) return false;
    OutStream out = dispatch(buffer, *input);
    report(out, rest.front().span());
    print(q, attrs);
    q.append(out);
    ++uses;
    return true;
  }

  // Items in order; modules and impl blocks without a use of their own are searched for uses
  // inside (a method may carry the attribute itself), and so are the bodies of other items.
  void items(Quote& q, const Vec<Item>& list) {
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
      } else if (mentions_macro(buffer, item.rest)) {
        print(q, item.attrs);
        nested(q, item.rest);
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
      } else if (impl_item.fn && mentions_macro(buffer, impl_item.rest)) {
        print(q, impl_item.attrs);
        nested(q, impl_item.rest);
      } else {
        print(q, impl_item.tokens);
      }
    }
    q.close(Delimiter::Brace);
  }

  // Token trees copied as they are, except groups that mention a macro: their contents are
  // walked, a brace group's as statements (where items, and so uses, may stand). The tokens of
  // a macro call and of a `macro_rules!` definition are the macro's own: rustc expands only
  // what that macro's output carries, which the CLI cannot know.
  void nested(Quote& q, const Tokens& tokens) {
    for (size_t k = 0; k < tokens.size(); ++k) {
      const Token& t = tokens[k];
      const bool macro_tokens = (k > 0 && tokens[k - 1].is_punct('!')) ||
                                (k > 1 && tokens[k - 1].is_ident() && tokens[k - 2].is_punct('!'));
      if (!t.is_group() || macro_tokens || !mentions_macro(buffer, buffer.contents(t).tokens)) {
        q.copy(t);
        continue;
      }
      const Tokens& inside = buffer.contents(t).tokens;
      q.open(t.delimiter, t.span());
      if (t.delimiter == Delimiter::Brace) {
        statements(q, inside);
      } else {
        nested(q, inside);
      }
      q.close(t.delimiter);
    }
  }

  // The contents of a block: at the start of each statement an item with a use, or a
  // `dispatch!` call, is read and expanded; the rest is walked as nested tokens.
  void statements(Quote& q, const Tokens& tokens) {
    size_t done = 0;  // tokens before this index are printed
    for (size_t i = 0; i < tokens.size(); ++i) {
      const bool starts = i == 0 || tokens[i - 1].is_punct(';') ||
                          (tokens[i - 1].is_group() && tokens[i - 1].delimiter == Delimiter::Brace);
      if (i < done || !starts) continue;
      std::optional<size_t> end = item_end(tokens, i);
      if (!end) continue;
      Stream candidate{Tokens(tokens.begin() + i, tokens.begin() + *end), kCallSite};
      Result<Item> item = parse_item_stream(buffer, candidate);
      if (!item.ok()) continue;
      const bool use =
          find_use(*item) || (item->kind() == ItemKind::Macro && find_dispatch(buffer, item->rest));
      if (!use) continue;
      nested(q, Tokens(tokens.begin() + done, tokens.begin() + i));
      items(q, {*item});
      done = *end;
    }
    nested(q, Tokens(tokens.begin() + done, tokens.end()));
  }

  // Where an item that starts at `i` with attributes, or a macro call that may be `dispatch!`,
  // ends: after its first brace group (and a `;` after it) or its first `;`.
  static std::optional<size_t> item_end(const Tokens& tokens, size_t i) {
    size_t j = i;
    while (j + 1 < tokens.size() && tokens[j].is_punct('#') && tokens[j + 1].is_group()) j += 2;
    const bool attributed = j > i;
    const bool call = tokens[i].is_ident() &&
                      (is_macro_name(tokens[i].text) || tokens[i].text == "morvith_derive");
    if (!attributed && !call) return std::nullopt;
    for (; j < tokens.size(); ++j) {
      if (tokens[j].is_punct(';')) return j + 1;
      if (tokens[j].is_group() && tokens[j].delimiter == Delimiter::Brace) {
        return j + 1 < tokens.size() && tokens[j + 1].is_punct(';') ? j + 2 : j + 1;
      }
    }
    return std::nullopt;
  }
};

// The expansion of a printed text until nothing in it expands any more, as rustc expands what
// a macro's output carries; errors go to `at`. Gives up after kMaxRounds rounds.
std::string expand_again(const std::string& path, std::string text, LineCol at, int& errors) {
  constexpr int kMaxRounds = 32;
  for (int round = 0; round < kMaxRounds; ++round) {
    if (!mentions_macro(text)) return text;
    LexError error;
    std::unique_ptr<LexedSource> source = LexedSource::lex(text, &error);
    if (!source) {
      print_error(path, at, "the expansion does not lex again: " + error.message);
      ++errors;
      return text;
    }
    TokenBuffer buffer(*source);
    Cursor c(buffer, source->top());
    Result<Vec<Attribute>> inner = parse_inner_attrs(c);
    if (!inner.ok()) return text;  // rustc reports what does not read as items
    Result<Vec<Item>> list = parse_items(c);
    if (!list.ok()) return text;
    OutStream out;
    Quote q(out);
    print(q, *inner);
    FileExpansion expansion{path, *source, buffer, at};
    expansion.items(q, *list);
    errors += expansion.errors;
    if (expansion.uses == 0) return text;
    text = render_source(out, source.get());
  }
  print_error(path, at, "recursion limit reached while expanding the macros' output");
  ++errors;
  return text;
}

constexpr std::string_view kNoRustfmt = "--no-rustfmt";

int run(const Vec<std::string>& args) {
  bool use_rustfmt = true;
  Vec<std::string> files;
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
  // The file's inner attributes stay at its head; each item is expanded as far as rustc would
  // expand it, its later rounds printed on their own.
  OutStream head;
  Quote head_quote(head);
  print(head_quote, file->inner_attrs);
  std::string text = render_source(head, file->source.get());
  int errors = 0;
  for (const Item& item : file->items) {
    OutStream out;
    Quote q(out);
    FileExpansion expansion{path, *file->source, *file->buffer, std::nullopt};
    expansion.items(q, {item});
    errors += expansion.errors;
    std::string piece = render_source(out, file->source.get());
    if (expansion.uses > 0) {
      piece = expand_again(path, std::move(piece), file->source->position(item.span()), errors);
    }
    text += piece;
  }
  // rustfmt's layout where it is installed; the plain printer's where it is not or fails.
  std::optional<std::string> formatted;
  if (use_rustfmt) formatted = format_with_rustfmt(text);
  std::cout << (formatted ? *formatted : text);
  return errors > 0 ? 1 : 0;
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
