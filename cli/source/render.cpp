#include "source/render.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "source/string_quote.h"
#include "syntax/literal.h"
#include "syntax/unicode_ident.h"

namespace morvith::syntax {

namespace {

// One printable piece of an output stream: a leaf token or a delimiter.
struct Leaf {
  enum class Kind { Ident, Punct, Literal, Open, Close, Comment };  // Comment: readable text only
  Kind kind = Kind::Punct;
  std::string text;
  Spacing spacing = Spacing::Alone;
  Delimiter delimiter = Delimiter::None;
  SpanId span = kCallSite;
  bool input = false;  // a token of the lexed input (not one the output built)
  // A string literal's value, for reading `#[doc = "..."]` back as a comment: the lexed token
  // it comes from, or the value of a built literal.
  const Token* token = nullptr;
  std::optional<std::string> value;
};

Leaf leaf_of(const Token& t) {
  Leaf leaf;
  leaf.kind = t.is_ident()   ? Leaf::Kind::Ident
              : t.is_punct() ? Leaf::Kind::Punct
                             : Leaf::Kind::Literal;
  leaf.text = std::string(t.text);
  leaf.spacing = t.spacing;
  leaf.span = t.span();
  leaf.input = true;
  if (t.is_literal()) leaf.token = &t;
  return leaf;
}

Leaf delimiter_leaf(Leaf::Kind kind, Delimiter d, SpanId span) {
  Leaf leaf;
  leaf.kind = kind;
  leaf.delimiter = d;
  leaf.span = span;
  if (d != Delimiter::None)
    leaf.text = std::string(1, kind == Leaf::Kind::Open ? open_char(d) : close_char(d));
  return leaf;
}

// Calls `fn` with every leaf of the input token tree `id`, with an explicit stack so any depth
// expands.
template <class Fn>
void expand_copy(const LexedSource& input, uint32_t id, Fn& fn) {
  struct Level {
    const Vec<Token>* tokens;
    size_t next;
    const Token* group;
  };
  const Token& root = input.token(id);
  if (!root.is_group()) {
    fn(leaf_of(root));
    return;
  }
  fn(delimiter_leaf(Leaf::Kind::Open, root.delimiter, root.open_span()));
  Vec<Level> stack{{&input.contents(root.id), 0, &root}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.tokens->size()) {
      fn(delimiter_leaf(Leaf::Kind::Close, level.group->delimiter, level.group->close_span()));
      stack.pop_back();
      continue;
    }
    const Token& t = (*level.tokens)[level.next++];
    if (t.is_group()) {
      fn(delimiter_leaf(Leaf::Kind::Open, t.delimiter, t.open_span()));
      stack.push_back(Level{&input.contents(t.id), 0, &t});
    } else {
      fn(leaf_of(t));
    }
  }
}

template <class Fn>
void for_each_leaf(const OutStream& out, const LexedSource* input, Fn fn) {
  Vec<SpanId> open_spans;
  for (const OutToken& r : out.records) {
    Leaf leaf;
    leaf.span = r.span;
    switch (r.kind) {
      case OutToken::Kind::Ident:
        leaf.kind = Leaf::Kind::Ident;
        leaf.text = (r.raw ? "r#" : "") + std::string(r.text);
        break;
      case OutToken::Kind::Punct:
        leaf.text = std::string(1, r.ch);
        leaf.spacing = r.spacing;
        break;
      case OutToken::Kind::StringLit:
        leaf.kind = Leaf::Kind::Literal;
        leaf.text = quote_string(r.text);
        leaf.value = std::string(r.text);
        break;
      case OutToken::Kind::Open:
        leaf = delimiter_leaf(Leaf::Kind::Open, r.delimiter, r.span);
        open_spans.push_back(r.span);
        break;
      case OutToken::Kind::Close: {
        SpanId open = kCallSite;
        if (!open_spans.empty()) {
          open = open_spans.back();
          open_spans.pop_back();
        }
        leaf = delimiter_leaf(Leaf::Kind::Close, r.delimiter, close_span_for(open));
        break;
      }
      case OutToken::Kind::Copy:
        if (input) {
          expand_copy(*input, r.id, fn);
        } else {
          leaf.kind = Leaf::Kind::Ident;  // a comment: lexes as nothing, but shows the record
          leaf.text = "/*copy " + std::to_string(r.id) + "*/";
          fn(leaf);
        }
        continue;
    }
    fn(leaf);
  }
}

}  // namespace

namespace {

bool is_punct(const Leaf& l, char c) {
  return l.kind == Leaf::Kind::Punct && l.text[0] == c;
}
bool is_open(const Leaf& l, Delimiter d) {
  return l.kind == Leaf::Kind::Open && l.delimiter == d;
}
bool is_close(const Leaf& l, Delimiter d) {
  return l.kind == Leaf::Kind::Close && l.delimiter == d;
}
bool is_joint(const Leaf& l) {
  return l.kind == Leaf::Kind::Punct && l.spacing == Spacing::Joint;
}
bool is_word(const Leaf& l, std::string_view word) {
  return l.kind == Leaf::Kind::Ident && l.text == word;
}

// Keywords that stand apart from what follows and after which an operator starts an operand:
// `return &x`, `let (a, b)`, `&mut [u8]`, `use ::std`. Path keywords (`self`, `crate`, ...),
// `true`, `false` and `await` act as operands, so they are not here.
bool is_keyword(const Leaf& l) {
  static const std::string_view kWords[] = {
      "as",     "async",  "box", "break", "const", "continue", "dyn",    "else",   "enum",
      "extern", "fn",     "for", "if",    "impl",  "in",       "let",    "loop",   "match",
      "mod",    "move",   "mut", "pub",   "ref",   "return",   "static", "struct", "trait",
      "type",   "unsafe", "use", "where", "while", "yield"};
  return l.kind == Leaf::Kind::Ident &&
         std::find(std::begin(kWords), std::end(kWords), l.text) != std::end(kWords);
}

// The doc comment an attribute `#[doc = "VALUE"]` (`#![...]` for inner) reads as, or none when
// the value cannot be written as one: a line comment for a one-line value, a block comment for
// a value with line breaks. A value a comment cannot hold as written (a bare CR, control or
// invisible characters, `*/`) stays an attribute.
std::optional<std::string> doc_comment(bool inner, const std::string& value) {
  bool multiline = false;
  size_t pos = 0;
  while (pos < value.size()) {
    char32_t c;
    if (!decode_utf8(value, pos, c)) return std::nullopt;
    if (c == '\n') {
      multiline = true;
    } else if ((c < 0x20 && c != '\t') || c == 0x7f || needs_unicode_escape(c)) {
      return std::nullopt;
    }
  }
  if (!multiline) {
    if (!inner && value.compare(0, 1, "/") == 0) return std::nullopt;  // `////` is no doc
    return (inner ? "//!" : "///") + value;
  }
  // Block comments nest (a `/` at the end would open one with the closing `*/`), `/***` is no doc
  // comment and `/**/` an empty plain one.
  if (value.find("*/") != std::string::npos || value.find("/*") != std::string::npos ||
      value.back() == '/' ||
      (!inner && (value.compare(0, 1, "*") == 0 || value.compare(0, 1, "/") == 0))) {
    return std::nullopt;
  }
  return (inner ? "/*!" : "/**") + value + "*/";
}

// The value of a string literal leaf written as the lexer writes a doc comment's literal: another
// spelling of the same value (`r"x"`, a raw line break) would come back changed from a comment.
std::optional<std::string> doc_literal_value(const Leaf& l) {
  if (l.kind != Leaf::Kind::Literal) return std::nullopt;
  std::optional<std::string> value = l.value;
  if (!value && l.token && !l.text.empty() && l.text.back() == '"') value = string_value(*l.token);
  if (!value || quote_string(*value) != l.text) return std::nullopt;
  return value;
}

bool is_alone_punct(const Leaf& l, char c) {
  return is_punct(l, c) && l.spacing == Spacing::Alone;
}

// The leaves with every doc attribute that can be a comment replaced by one Comment leaf.
Vec<Leaf> with_doc_comments(Vec<Leaf> leaves) {
  Vec<Leaf> out;
  out.reserve(leaves.size());
  size_t i = 0;
  while (i < leaves.size()) {
    // `#` `!`? `[` `doc` `=` LITERAL `]`
    // A comment reads back as these tokens with every punctuation alone, and a joint character
    // before it would lose its spacing (or merge: `/` and `///x` make a plain comment).
    const bool inner = i + 1 < leaves.size() && is_alone_punct(leaves[i + 1], '!');
    const size_t b = i + (inner ? 2 : 1);
    if (is_alone_punct(leaves[i], '#') && (out.empty() || !is_joint(out.back())) &&
        b + 4 < leaves.size() && is_open(leaves[b], Delimiter::Bracket) &&
        is_word(leaves[b + 1], "doc") && is_alone_punct(leaves[b + 2], '=') &&
        is_close(leaves[b + 4], Delimiter::Bracket)) {
      std::optional<std::string> value = doc_literal_value(leaves[b + 3]);
      std::optional<std::string> comment = value ? doc_comment(inner, *value) : std::nullopt;
      if (comment) {
        Leaf leaf;
        leaf.kind = Leaf::Kind::Comment;
        leaf.text = std::move(*comment);
        leaf.span = leaves[i].span;
        out.push_back(std::move(leaf));
        i = b + 5;
        continue;
      }
    }
    out.push_back(std::move(leaves[i++]));
  }
  return out;
}

// What a leaf does, as far as spacing goes. The text is read the way a person reads it: a
// heuristic, never a parse, so an odd form may get an odd space but never loses a token.
enum class Role : uint8_t {
  Plain,
  Prefix,        // a unary operator before its operand: `&x`, `*p`, `-1`, `!x`, `?Sized`
  Postfix,       // `?` after its operand
  PathSep,       // either `:` of `::`
  Range,         // a `.` or `=` of `..`, `...`, `..=`
  GenericOpen,   // `<` of generic parameters or arguments, or of a qualified path
  GenericClose,  // its `>`
  ClosureOpen,   // the `|` before closure parameters
  ClosureClose,  // the `|` after them
  MacroBang,     // `!` of a macro call
  TreeOpen,      // `{` of a use tree: `a::{b, c}`
  TreeClose,     // its `}`
  BlockOpen,     // `{` of a short `unsafe` block of one expression, kept on one line
  BlockClose,    // its `}`
  Lifetime,      // the `'` of a lifetime or label
  LifetimeName,  // the identifier after it
};

class Roles {
 public:
  explicit Roles(const Vec<Leaf>& leaves) : v_(leaves), roles_(leaves.size()) {
    match_groups();
    binder_close_.assign(v_.size(), false);
    for (size_t i = 0; i < v_.size(); ++i) assign(i);
  }
  Role operator[](size_t i) const { return roles_[i]; }
  // Whether leaf i opens or closes a group laid out on one line: generics, use trees, closure
  // parameters and short unsafe blocks.
  bool opens_inline(size_t i) const {
    return roles_[i] == Role::GenericOpen || roles_[i] == Role::TreeOpen ||
           roles_[i] == Role::BlockOpen || roles_[i] == Role::ClosureOpen;
  }
  bool closes_inline(size_t i) const {
    return roles_[i] == Role::GenericClose || roles_[i] == Role::TreeClose ||
           roles_[i] == Role::BlockClose || roles_[i] == Role::ClosureClose;
  }

 private:
  // How far a scan for a closing `>` or `|` looks: generic arguments and closure parameters
  // are short, and the bound keeps the whole pass linear.
  static constexpr size_t kScanLimit = 512;

  void match_groups() {
    match_.assign(v_.size(), 0);
    Vec<size_t> open;
    for (size_t i = 0; i < v_.size(); ++i) {
      if (v_[i].kind == Leaf::Kind::Open) open.push_back(i);
      if (v_[i].kind == Leaf::Kind::Close && !open.empty()) {
        match_[open.back()] = i;
        open.pop_back();
      }
    }
  }

  // Whether leaf i ends an operand, so an operator after it is binary.
  bool ends_operand(size_t i) const {
    const Leaf& l = v_[i];
    switch (l.kind) {
      case Leaf::Kind::Ident:
        return !is_keyword(l);
      case Leaf::Kind::Literal:
      case Leaf::Kind::Close:
        return true;
      case Leaf::Kind::Punct:
        return (roles_[i] == Role::GenericClose && !binder_close_[i]) || roles_[i] == Role::Postfix;
      default:
        return false;
    }
  }
  bool prefix_position(size_t i) const { return i == 0 || !ends_operand(i - 1); }

  // The `>` closing the `<` at i, when what follows reads as generic arguments: types, paths,
  // lifetimes, bounds and constants, with no operator of an expression before it.
  std::optional<size_t> generic_close(size_t i) const {
    size_t depth = 0;
    for (size_t j = i + 1, steps = 0; j < v_.size() && steps < kScanLimit; ++j, ++steps) {
      const Leaf& l = v_[j];
      if (l.kind == Leaf::Kind::Open) {
        if (l.delimiter == Delimiter::Brace || match_[j] == 0) return std::nullopt;
        j = match_[j];
        continue;
      }
      if (l.kind == Leaf::Kind::Close || l.kind == Leaf::Kind::Comment) return std::nullopt;
      if (l.kind == Leaf::Kind::Ident) {
        static const std::string_view kStops[] = {"if",    "else", "let",   "match", "return",
                                                  "while", "loop", "break", "in",    "move"};
        if (std::find(std::begin(kStops), std::end(kStops), l.text) != std::end(kStops)) {
          return std::nullopt;
        }
        continue;
      }
      if (l.kind != Leaf::Kind::Punct) continue;
      const char c = l.text[0];
      const bool joint = is_joint(l);
      const Leaf* next = j + 1 < v_.size() ? &v_[j + 1] : nullptr;
      if (c == '>') {
        if (is_joint(v_[j - 1]) && is_punct(v_[j - 1], '=')) return std::nullopt;  // `=>`
        if (is_joint(v_[j - 1]) && is_punct(v_[j - 1], '-')) continue;             // `Fn() -> T`
        if (depth == 0) return j;
        --depth;
      } else if (c == '<') {
        ++depth;
      } else if (std::string_view(";.|@^%/~").find(c) != std::string_view::npos ||
                 (joint && next && (is_punct(*next, '=') || (c == '&' && is_punct(*next, '&'))))) {
        return std::nullopt;  // `==`, `!=`, `&&`, `+=`, ...: an expression
      }
    }
    return std::nullopt;
  }

  // Whether the brace group opened at i holds one short expression, as rustfmt puts on one line:
  // no statement, no block, no comment.
  bool short_block(size_t i) const {
    constexpr size_t kMaxWidth = 60;
    if (match_[i] == 0 || match_[i] == i + 1) return false;
    size_t width = 0;
    for (size_t j = i + 1; j < match_[i]; ++j) {
      const Leaf& l = v_[j];
      if (is_punct(l, ';') || l.kind == Leaf::Kind::Comment || l.delimiter == Delimiter::Brace) {
        return false;
      }
      width += l.text.size() + 1;
      if (width > kMaxWidth) return false;
    }
    return true;
  }

  // The `|` closing closure parameters opened at i.
  std::optional<size_t> closure_close(size_t i) const {
    for (size_t j = i + 1, steps = 0; j < v_.size() && steps < kScanLimit; ++j, ++steps) {
      const Leaf& l = v_[j];
      if (l.kind == Leaf::Kind::Open) {
        if (l.delimiter == Delimiter::Brace || match_[j] == 0) return std::nullopt;
        j = match_[j];
      } else if (l.kind == Leaf::Kind::Close || is_punct(l, ';')) {
        return std::nullopt;
      } else if (is_punct(l, '|')) {
        return j;
      }
    }
    return std::nullopt;
  }

  void assign(size_t i) {
    const Leaf& l = v_[i];
    if (roles_[i] != Role::Plain) return;  // a closer a scan marked
    if (is_open(l, Delimiter::Brace) && i > 0 && roles_[i - 1] == Role::PathSep && match_[i]) {
      roles_[i] = Role::TreeOpen;
      roles_[match_[i]] = Role::TreeClose;
      return;
    }
    if (is_open(l, Delimiter::Brace) && i > 0 && is_word(v_[i - 1], "unsafe") && short_block(i)) {
      roles_[i] = Role::BlockOpen;
      roles_[match_[i]] = Role::BlockClose;
      return;
    }
    if (l.kind == Leaf::Kind::Ident) {
      if (i > 0 && roles_[i - 1] == Role::Lifetime) roles_[i] = Role::LifetimeName;
      return;
    }
    if (l.kind != Leaf::Kind::Punct) return;
    const char c = l.text[0];
    const Leaf* next = i + 1 < v_.size() ? &v_[i + 1] : nullptr;
    const Leaf* prev = i > 0 ? &v_[i - 1] : nullptr;
    // The second character of an operator such as `&&`, `!=` or `*=`.
    const bool continues = prev && is_joint(*prev) &&
                           (roles_[i - 1] == Role::Plain || roles_[i - 1] == Role::Prefix ||
                            roles_[i - 1] == Role::PathSep || roles_[i - 1] == Role::Range);

    if (c == '\'' && next && next->kind == Leaf::Kind::Ident) {
      roles_[i] = Role::Lifetime;
    } else if (c == ':' && ((is_joint(l) && next && is_punct(*next, ':')) ||
                            (continues && roles_[i - 1] == Role::PathSep))) {
      roles_[i] = Role::PathSep;
    } else if (continues && roles_[i - 1] == Role::Range) {
      roles_[i] = Role::Range;
    } else if (c == '.' && is_joint(l) && next && is_punct(*next, '.')) {
      roles_[i] = Role::Range;
    } else if (c == '<' && !(is_joint(l) && next &&
                             (is_punct(*next, '=') || is_punct(*next, '-') ||
                              (is_punct(*next, '<') && !prefix_position(i))))) {
      assign_angle(i);  // not `<=`, `<-`, nor the shift of `a << b`
    } else if (c == '!' && prev && is_punct(*prev, '#')) {
      roles_[i] = Role::Prefix;  // `#![...]`
    } else if (continues && c != '<' && c != '>' && c != '|') {
      roles_[i] = roles_[i - 1] == Role::Prefix ? Role::Prefix : Role::Plain;
    } else if (c == '?') {
      roles_[i] = prefix_position(i) ? Role::Prefix : Role::Postfix;
    } else if (c == '!') {
      if (prev && prev->kind == Leaf::Kind::Ident && !is_keyword(*prev) && !is_joint(l) && next &&
          (next->kind == Leaf::Kind::Open || next->kind == Leaf::Kind::Ident)) {
        roles_[i] = Role::MacroBang;
      } else if (prefix_position(i)) {
        roles_[i] = Role::Prefix;
      }
    } else if (c == '-' && is_joint(l) && next && is_punct(*next, '>')) {
      // `->` is never unary
    } else if ((c == '&' || c == '*' || c == '-' || c == '$') && prefix_position(i)) {
      roles_[i] = Role::Prefix;
    } else if (c == '|' && !is_joint(l) && prefix_position(i)) {
      if (std::optional<size_t> close = closure_close(i)) {
        roles_[i] = Role::ClosureOpen;
        roles_[*close] = Role::ClosureClose;
      }
    }
  }

  // `<` opens generics after a path segment, `::`, `impl` or `for`, and a qualified path where
  // an operand starts; after anything else it compares.
  void assign_angle(size_t i) {
    if (i > 0 && is_punct(v_[i - 1], '<') && is_joint(v_[i - 1]) && roles_[i - 1] == Role::Plain) {
      return;  // the second `<` of a shift
    }
    const bool generic_place = i == 0 || roles_[i - 1] == Role::PathSep ||
                               v_[i - 1].kind == Leaf::Kind::Ident ||
                               roles_[i - 1] == Role::GenericOpen || prefix_position(i);
    if (!generic_place) return;
    if (std::optional<size_t> close = generic_close(i)) {
      roles_[i] = Role::GenericOpen;
      roles_[*close] = Role::GenericClose;
      binder_close_[*close] = i > 0 && (is_word(v_[i - 1], "for") || is_word(v_[i - 1], "impl"));
    }
  }

  const Vec<Leaf>& v_;
  Vec<Role> roles_;
  Vec<size_t> match_;       // an open delimiter's close (0: unmatched)
  Vec<bool> binder_close_;  // the `>` of `for<...>` or `impl<...>`, which a type follows
};

// Whether readable source puts a space before leaf i (i > 0), in the way rustfmt writes Rust.
class Spacer {
 public:
  explicit Spacer(const Vec<Leaf>& leaves) : v_(leaves), roles_(leaves) {}
  const Roles& roles() const { return roles_; }

  bool space_before(size_t i) const {
    using K = Leaf::Kind;
    const Leaf& prev = v_[i - 1];
    const Leaf& next = v_[i];
    const Role pr = roles_[i - 1];
    const Role nr = roles_[i];
    // Two tokens that would lex as one, or as a comment, are always separated.
    if (is_punct(prev, '/') && (is_punct(next, '/') || is_punct(next, '*'))) return true;
    if (prev.kind == K::Punct && prev.spacing == Spacing::Joint) return false;
    // Input punctuation written apart stays apart, so it lexes back alone (a lifetime's `'` does
    // not join the character before it). Built punctuation has no such spacing to keep.
    if (prev.input && next.input && prev.kind == K::Punct && next.kind == K::Punct &&
        nr != Role::Lifetime) {
      return true;
    }
    if (pr == Role::TreeOpen || nr == Role::TreeClose) return false;  // `a::{b, c}`
    if (prev.kind == K::Open || next.kind == K::Close) {
      // `{ x }` but `{}`, `(x)` and `[x]`.
      return !(prev.kind == K::Open && next.kind == K::Close) &&
             (is_open(prev, Delimiter::Brace) || is_close(next, Delimiter::Brace));
    }
    if (next.kind == K::Comment) return true;

    switch (pr) {
      case Role::Prefix:
      case Role::PathSep:
      case Role::GenericOpen:
      case Role::ClosureOpen:
      case Role::Lifetime:
        return false;
      case Role::MacroBang:
        return !(next.kind == K::Open && next.delimiter != Delimiter::Brace);  // `m!(x)`, `m! {`
      case Role::ClosureClose:
        return true;
      case Role::Range:
        return !(next.kind == K::Ident || next.kind == K::Literal ||
                 (next.kind == K::Open && next.delimiter != Delimiter::Brace) ||
                 nr == Role::Prefix || nr == Role::Lifetime || nr == Role::PathSep);
      default:
        break;
    }
    switch (nr) {
      case Role::GenericClose:
      case Role::Postfix:
      case Role::MacroBang:
      case Role::ClosureClose:
        return false;
      case Role::PathSep:  // `a::b`, `<T>::f`, `(::x`, but `use ::x` and `= ::x`
      case Role::GenericOpen:
        if (is_keyword(prev))
          return !(nr == Role::GenericOpen && (is_word(prev, "impl") || is_word(prev, "for")));
        return prev.kind == K::Punct && pr != Role::GenericClose && pr != Role::Postfix;
      case Role::Range:  // `a..b`, `0..10`, but `x = ..5` and `1. ..2`
        if (prev.kind == K::Literal) return prev.text.back() == '.';
        return !(prev.kind == K::Ident && !is_keyword(prev)) && prev.kind != K::Close &&
               pr != Role::GenericClose;
      default:
        break;
    }
    if (is_punct(prev, '#') && (is_punct(next, '!') || is_open(next, Delimiter::Bracket))) {
      return false;  // `#[...]`, `#![...]`
    }
    if (prev.kind == K::Punct && pr != Role::GenericClose && pr != Role::Postfix) {
      // After `.` nothing: `x.f`, `t.0`. After any other operator, a space.
      return !is_punct(prev, '.');
    }
    // prev ends an operand or is a keyword.
    if (next.kind == K::Punct) {
      if (is_punct(next, ',') || is_punct(next, ';') || is_punct(next, ':')) return false;
      if (is_punct(next, '.')) {
        // `1 .0` and `1 .e3` must not read as one literal.
        return prev.kind == K::Literal &&
               (i + 1 >= v_.size() || v_[i + 1].kind != K::Ident || prev.text.back() == '.');
      }
      return true;
    }
    if (next.kind == K::Open && next.delimiter != Delimiter::Brace) {
      // `f(x)`, `a[i]`, `pub(crate)`, `fn(u8)`, but `let (a, b)`, `&'a [f32]`, `in [1, 2]`.
      if (is_keyword(prev)) return !(is_word(prev, "pub") || is_word(prev, "fn"));
      return prev.kind == K::Literal || pr == Role::LifetimeName;
    }
    return true;
  }

 private:
  const Vec<Leaf>& v_;
  Roles roles_;
};

// Line layout of readable source: statements and items on their own lines, indented by the
// braces around them. Inside parentheses and brackets tokens stay on one line, except that a
// line comment ends its line.
class Layout {
 public:
  // The whitespace to put before leaf i of `leaves`, then records it.
  std::string_view before(const Vec<Leaf>& leaves, const Spacer& spacer, size_t i) {
    std::string_view gap = i == 0 ? std::string_view() : gap_between(leaves, spacer, i);
    advance(i == 0 ? Leaf{} : leaves[i - 1], leaves[i], spacer.roles(), i);
    return gap;
  }

 private:
  struct Open {
    bool counts_brace;  // a block's or item body's brace, which indents
    bool attribute;     // the `[...]` of `#[...]` or `#![...]`
  };

  // Between items and statements: inside braces only, never within parentheses or brackets.
  bool line_mode() const { return inline_ == 0; }

  static bool starts_where(const Leaf& prev, const Leaf& next) {
    return is_word(next, "where") && !is_punct(prev, '.');
  }

  std::string_view newline(size_t braces) {
    constexpr size_t kMaxIndent = 16;  // deep nesting must not make the text quadratic
    line_.assign(1, '\n');
    line_.append(4 * std::min(braces, kMaxIndent), ' ');
    return line_;
  }

  std::string_view gap_between(const Vec<Leaf>& leaves, const Spacer& spacer, size_t i) {
    using K = Leaf::Kind;
    const Leaf& prev = leaves[i - 1];
    const Leaf& next = leaves[i];
    const bool closes_brace = next.kind == K::Close && next.delimiter == Delimiter::Brace &&
                              !spacer.roles().closes_inline(i);
    if (prev.kind == K::Comment)
      return newline(closes_brace && braces_ > 0 ? braces_ - 1 : braces_);
    const bool joint = prev.kind == K::Punct && prev.spacing == Spacing::Joint;
    if (!joint && line_mode()) {
      // rustfmt's where clause: `where` on its own line, one predicate per line, the body's
      // brace on a line of its own.
      // (Not after `.`: `1.where` must not become the float `1.`.)
      if (starts_where(prev, next)) return newline(braces_);
      if (in_where_) {
        if (is_open(next, Delimiter::Brace)) return newline(braces_);
        if (is_word(prev, "where") || is_punct(prev, ',')) return newline(braces_ + 1);
      }
      if (is_open(prev, Delimiter::Brace) && !spacer.roles().opens_inline(i - 1)) {
        return closes_brace ? "" : newline(braces_);
      }
      if (closes_brace) return newline(braces_ - 1);
      const bool after_statement =
          is_punct(prev, ';') || (is_punct(prev, ',') && braces_ > 0) ||
          (prev.kind == K::Close && prev.delimiter == Delimiter::Bracket && last_attribute_);
      const bool after_block =
          prev.kind == K::Close && prev.delimiter == Delimiter::Brace &&
          !(next.kind == K::Punct &&
            std::string_view(",;.?").find(next.text[0]) != std::string_view::npos) &&
          !(next.kind == K::Ident && (next.text == "else" || next.text == "as"));
      if (after_statement || after_block) return newline(braces_);
    }
    return spacer.space_before(i) ? " " : "";
  }

  void advance(const Leaf& prev, const Leaf& next, const Roles& roles, size_t i) {
    last_attribute_ = false;
    if (line_mode()) {
      if (starts_where(prev, next)) in_where_ = true;
      if (next.kind == Leaf::Kind::Open || is_punct(next, ';')) in_where_ = false;
    }
    if (next.kind == Leaf::Kind::Open || roles.opens_inline(i)) {
      const bool attribute =
          next.delimiter == Delimiter::Bracket &&
          (is_punct(prev, '#') || (is_punct(prev, '!') && i > 0 && roles[i - 1] == Role::Prefix));
      const bool brace = next.kind == Leaf::Kind::Open && next.delimiter == Delimiter::Brace &&
                         !roles.opens_inline(i);
      open_.push_back(Open{brace, attribute});
      ++(brace ? braces_ : inline_);
    } else if ((next.kind == Leaf::Kind::Close || roles.closes_inline(i)) && !open_.empty()) {
      last_attribute_ = open_.back().attribute;
      --(open_.back().counts_brace ? braces_ : inline_);
      open_.pop_back();
    }
  }

  Vec<Open> open_;
  size_t braces_ = 0;            // open braces
  size_t inline_ = 0;            // open parentheses and brackets
  bool last_attribute_ = false;  // `next` closed an attribute's brackets
  bool in_where_ = false;        // between an item's `where` and its body or `;`
  std::string line_;
};

}  // namespace

std::string render_source(const OutStream& out, const LexedSource* input) {
  Vec<Leaf> leaves;
  for_each_leaf(out, input, [&](const Leaf& leaf) {
    if (leaf.delimiter == Delimiter::None &&
        (leaf.kind == Leaf::Kind::Open || leaf.kind == Leaf::Kind::Close)) {
      return;  // invisible groups print as their contents
    }
    leaves.push_back(leaf);
  });
  leaves = with_doc_comments(std::move(leaves));
  const Spacer spacer(leaves);
  Layout layout;
  std::string text;
  for (size_t i = 0; i < leaves.size(); ++i) {
    text += layout.before(leaves, spacer, i);
    text += leaves[i].text;
  }
  if (!leaves.empty()) text += '\n';
  // A text starting with `#!` and no `[` reads as a shebang line, which the lexer drops: a
  // leading space keeps such (invalid) tokens.
  if (text.compare(0, 2, "#!") == 0 && text.compare(2, 1, "[") != 0) text.insert(0, " ");
  return text;
}

std::string render_canonical(const OutStream& out, const LexedSource* input) {
  std::string text;
  bool glue = true;  // no space before the first token or after a joint punct
  for_each_leaf(out, input, [&](const Leaf& leaf) {
    if (leaf.text.empty()) return;  // an invisible delimiter
    if (!glue) text += ' ';
    text += leaf.text;
    glue = leaf.kind == Leaf::Kind::Punct && leaf.spacing == Spacing::Joint;
  });
  return text;
}

std::string canonical_source(std::string_view rust_text) {
  LexError error;
  std::unique_ptr<LexedSource> source = LexedSource::lex(std::string(rust_text), &error);
  if (!source) {
    return "<lex error: " + error.message + " at " + std::to_string(error.at.line) + ":" +
           std::to_string(error.at.column) + ">";
  }
  OutStream out;
  Quote(out).copy(source->top().tokens);
  return render_canonical(out, source.get());
}

Vec<FlatToken> flatten(const OutStream& out, const LexedSource& input) {
  Vec<FlatToken> tokens;
  for_each_leaf(out, &input, [&](const Leaf& leaf) {
    if (leaf.text.empty()) return;
    tokens.push_back(FlatToken{leaf.text, input.position(leaf.span)});
  });
  return tokens;
}

}  // namespace morvith::syntax
