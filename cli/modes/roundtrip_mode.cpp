// `--roundtrip [--skip LIST] PATH...`: reads every item of every .rs file (folders searched
// recursively) in deep mode, prints each back from its pieces, and compares kind, text, spacing
// and position of every leaf token with the input. Prints a summary; exits non-zero on a lex or
// read error or a mismatch. LIST names files that are not Rust items (one path suffix a line,
// `#` starts a comment), which are skipped.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "modes.h"
#include "support/vec.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith::cli {

namespace {

using syntax::close_char;
using syntax::Delimiter;
using syntax::LexedSource;
using syntax::LineCol;
using syntax::open_char;
using syntax::OutStream;
using syntax::OutToken;
using syntax::SpanPart;
using syntax::Token;
using syntax::TokenKind;

// One leaf of a token stream: a token, or one delimiter of a group.
struct Leaf {
  char kind;  // 'i' ident, 'p' punct, 'l' literal, '(' open, ')' close
  std::string text;
  bool joint = false;
  LineCol at;

  // Position takes part in equality, so a token printed with the right text but carrying another
  // token's span still counts as a mismatch.
  bool operator==(const Leaf& o) const {
    return kind == o.kind && text == o.text && joint == o.joint && at == o.at;
  }
};

// Appends the leaves of token trees, walking groups with an explicit stack.
void append_leaves(const LexedSource& source, const Token* begin, const Token* end,
                   Vec<Leaf>& out) {
  struct Level {
    const Token* next;
    const Token* end;
    const Token* group;
  };
  // Each level is a half-open range of siblings. `group` is null only for the range the caller
  // passed, which therefore ends without a close leaf. For `f(a)` the leaves come out as `f`, `(`,
  // `a`, `)`.
  Vec<Level> stack{{begin, end, nullptr}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.end) {
      if (level.group) {
        const Token& g = *level.group;
        // A group without delimiters adds no leaf of its own, here or where it opens; only its
        // contents show up.
        if (g.delimiter != Delimiter::None) {
          out.push_back(Leaf{')', std::string(1, close_char(g.delimiter)), false,
                             source.position(g.close_span())});
        }
      }
      stack.pop_back();
      continue;
    }
    // `next` moves on before the switch because pushing a level for a group may reallocate the
    // stack and leave `level` dangling. `t` refers to token storage, not to the stack, so it stays
    // usable.
    const Token& t = *level.next++;
    LineCol at = source.position(t.span());
    switch (t.kind) {
      case TokenKind::Ident:
        out.push_back(Leaf{'i', std::string(t.text), false, at});
        break;
      case TokenKind::Punct:
        out.push_back(Leaf{'p', std::string(t.text), t.spacing == syntax::Spacing::Joint, at});
        break;
      case TokenKind::Literal:
        out.push_back(Leaf{'l', std::string(t.text), false, at});
        break;
      case TokenKind::Group: {
        if (t.delimiter != Delimiter::None) {
          out.push_back(Leaf{'(', std::string(1, open_char(t.delimiter)), false,
                             source.position(t.open_span())});
        }
        const Vec<Token>& inner = source.contents(t.id);
        stack.push_back(Level{inner.data(), inner.data() + inner.size(), &t});
        break;
      }
    }
  }
}

// The leaves of an output stream; a close delimiter stands where its open record's group closes.
Vec<Leaf> leaves_of(const OutStream& out, const LexedSource& source) {
  Vec<Leaf> leaves;
  Vec<syntax::SpanId> open_spans;
  for (const OutToken& r : out.records) {
    LineCol at = source.position(r.span);
    switch (r.kind) {
      case OutToken::Kind::Copy: {
        const Token& t = source.token(r.id);
        // A copied group expands into its whole tree, so copied and piece by piece output end up
        // as the same form of leaves.
        append_leaves(source, &t, &t + 1, leaves);
        break;
      }
      case OutToken::Kind::Ident:
        leaves.push_back(Leaf{'i', std::string(r.text), false, at});
        break;
      case OutToken::Kind::Punct:
        leaves.push_back(Leaf{'p', std::string(1, r.ch), r.spacing == syntax::Spacing::Joint, at});
        break;
      case OutToken::Kind::StringLit:
        leaves.push_back(Leaf{'l', std::string(r.text), false, at});
        break;
      case OutToken::Kind::Open:
        leaves.push_back(Leaf{'(', std::string(1, open_char(r.delimiter)), false, at});
        open_spans.push_back(r.span);
        break;
      case OutToken::Kind::Close: {
        // The close position is derived from the span of the matching Open record, not from the
        // Close record's own span. With no open record left it starts from the call-site span, so
        // unbalanced output still yields a leaf to compare instead of popping an empty vector.
        syntax::SpanId open = syntax::kCallSite;
        if (!open_spans.empty()) {
          open = open_spans.back();
          open_spans.pop_back();
        }
        leaves.push_back(Leaf{')', std::string(1, close_char(r.delimiter)), false,
                              source.position(syntax::close_span_for(open))});
        break;
      }
    }
  }
  return leaves;
}

// Counters for the whole run. One file adds at most one to `lex_errors`, `read_errors` and
// `mismatches` taken together, because check_file stops at the first of them.
struct Totals {
  size_t files = 0;
  size_t skipped = 0;
  size_t lex_errors = 0;
  size_t read_errors = 0;
  size_t mismatches = 0;
  std::map<std::string, size_t> items;  // by kind, nested items included
  size_t impl_fns = 0;
  size_t impl_others = 0;
  Vec<std::string> raw;  // FILE:LINE:COL and first tokens
};

// The first tokens of an item, for the list of raw-token items.
std::string first_tokens(const syntax::Item& item) {
  std::string text;
  size_t n = 0;
  for (const Token& t : item.rest) {
    // The ninth token is replaced by the dots, so an item of exactly eight tokens is shown whole.
    // A group counts as one token, shown as `{..}` whatever it holds.
    if (n++ == 8) {
      text += " ...";
      break;
    }
    if (!text.empty()) text += ' ';
    if (t.is_group()) {
      text += open_char(t.delimiter);
      text += "..";
      text += close_char(t.delimiter);
    } else {
      text += t.text;
    }
  }
  return text;
}

// Declared ahead because count_item and count_items call each other to reach nested items.
void count_items(const Vec<syntax::Item>& items, const std::string& path, const LexedSource& source,
                 Totals& totals);

void count_item(const syntax::Item& item, const std::string& path, const LexedSource& source,
                Totals& totals) {
  ++totals.items[syntax::item_kind_name(item.kind())];
  if (item.kind() == syntax::ItemKind::Raw) {
    LineCol at = source.position(item.rest.empty() ? item.span() : item.rest.front().span());
    totals.raw.push_back(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": " + first_tokens(item));
  }
  if (const syntax::ModItem* mod = item.mod()) count_items(mod->items, path, source, totals);
  if (const syntax::ItemBody* body = item.body()) count_items(body->items, path, source, totals);
  if (const syntax::ImplBlock* impl = item.impl()) {
    for (const syntax::ImplItem& i : impl->items) {
      if (i.fn) {
        ++totals.impl_fns;
      } else {
        ++totals.impl_others;
      }
    }
  }
}

void count_items(const Vec<syntax::Item>& items, const std::string& path, const LexedSource& source,
                 Totals& totals) {
  for (const syntax::Item& item : items) count_item(item, path, source, totals);
}

// Takes one file through lexing, reading, counting, printing and comparing. `source` is declared
// before everything that refers to its tokens, so it is destroyed last. Items are counted before
// the comparison: a mismatching file still adds to the item totals, a file with a lex or read
// error does not.
void check_file(const std::string& path, Totals& totals) {
  ++totals.files;
  std::unique_ptr<LexedSource> source = lex_file(path, "lex error: ");
  if (!source) {
    ++totals.lex_errors;
    return;
  }
  syntax::TokenBuffer buffer(*source);
  syntax::Cursor cursor(buffer, source->top());
  syntax::ReadOptions options;
  options.deep = true;
  auto inner = syntax::parse_inner_attrs(cursor);
  // Inner attributes must be taken off the cursor before the items. If they fail, their error is
  // wrapped in the items' result type, so the single test below handles both failures.
  auto items = inner.ok() ? syntax::parse_items(cursor, options)
                          : syntax::Result<Vec<syntax::Item>>(inner.error());
  if (!items.ok()) {
    print_error(path, source->position(items.error().start),
                "read error: " + items.error().message);
    ++totals.read_errors;
    return;
  }
  count_items(items.value(), path, *source, totals);

  OutStream printed;
  syntax::Quote q(printed);
  syntax::print(q, inner.value());
  for (const syntax::Item& item : items.value()) syntax::print_structured(q, item);
  Vec<Leaf> got = leaves_of(printed, *source);
  Vec<Leaf> want;
  // The reference comes straight from the token trees, bypassing the reader, so whatever the
  // reader dropped or the printer added shows up as a difference.
  const Vec<Token>& top = source->top().tokens;
  append_leaves(*source, top.data(), top.data() + top.size(), want);
  if (got == want) return;
  ++totals.mismatches;
  // Finds the first difference. As the lists differ, `i` ends inside at least one of them: if `a
  // b` was printed for `a b c`, `i` is 2 and the message says that nothing was printed where the
  // input has `c`, at the position of `c`.
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  LineCol at = i < want.size() ? want[i].at : i < got.size() ? got[i].at : LineCol{};
  std::string message = "mismatch: printed ";
  message += i < got.size() ? "`" + got[i].text + "`" : "nothing";
  message += ", input has ";
  message += i < want.size() ? "`" + want[i].text + "`" : "nothing";
  print_error(path, at, message);
}

void collect_files(const std::string& path, Vec<std::string>& files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    Vec<std::string> found;
    for (fs::recursive_directory_iterator it(path, ec), end; it != end; it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec) && it->path().extension() == ".rs") {
        found.push_back(it->path().string());
      }
    }
    // Directory iteration has no specified order. Sorting each folder's files makes the report
    // repeatable, while the arguments keep the order they were given in.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  } else {
    files.push_back(path);
  }
}

// The path suffixes of a skip list.
bool read_skip_list(const std::string& path, Vec<std::string>& suffixes) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": error: cannot open skip list\n";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Without a `#`, find returns npos and the whole line is kept. `a/b.rs  # why` becomes
    // `a/b.rs` once the trailing blanks are trimmed.
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // An empty suffix would match every path in ends_with, so blank and comment-only lines must
    // not get into the list.
    if (!line.empty()) suffixes.push_back(line);
  }
  return true;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  // The size test comes first because the subtraction would wrap around for a suffix longer than
  // the path.
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int run_roundtrip(const Vec<std::string>& args) {
  Vec<std::string> skip;
  Vec<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--skip" && i + 1 < args.size()) {
      if (!read_skip_list(args[++i], skip)) return 2;
      continue;
    }
    collect_files(args[i], files);
  }
  if (files.empty()) {
    std::cerr << "usage: morvith-expand --roundtrip [--skip LIST] PATH...\n";
    return 2;
  }
  Totals totals;
  // Filtering waits until all arguments are read, so a skip list also applies to paths given
  // before it.
  for (const std::string& f : files) {
    bool skipped = std::any_of(skip.begin(), skip.end(),
                               [&](const std::string& s) { return ends_with(f, s); });
    if (skipped) {
      ++totals.skipped;
      continue;
    }
    check_file(f, totals);
  }

  std::cout << "files: " << totals.files << " (skipped: " << totals.skipped << ")\n";
  std::cout << "items by kind:";
  for (const auto& [kind, n] : totals.items) std::cout << " " << kind << "=" << n;
  std::cout << "\nimpl items: fn=" << totals.impl_fns << " other=" << totals.impl_others << "\n";
  std::cout << "raw-token items: " << totals.raw.size() << "\n";
  for (const std::string& r : totals.raw) std::cout << "  " << r << "\n";
  std::cout << "lex errors: " << totals.lex_errors << "\n";
  std::cout << "read errors: " << totals.read_errors << "\n";
  std::cout << "mismatches: " << totals.mismatches << "\n";
  return totals.lex_errors + totals.read_errors + totals.mismatches == 0 ? 0 : 1;
}

}  // namespace

Mode roundtrip_mode() {
  return {"--roundtrip",
          "--roundtrip [--skip LIST] PATH...  read and print back every item of .rs files",
          run_roundtrip};
}

}  // namespace morvith::cli
