#include "syntax/render.h"

#include <algorithm>

#include "syntax/unicode_ident.h"

namespace morvith::syntax {

namespace {

// A string literal (with quotes) whose value is `value`.
std::string quote_string_literal(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  size_t pos = 0;
  while (pos < value.size()) {
    size_t start = pos;
    char32_t c;
    if (!decode_utf8(value, pos, c)) {  // not UTF-8: keep the byte as a replacement char
      ++pos;
      out += "\\u{fffd}";
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (needs_unicode_escape(c)) {
          std::string digits;
          for (char32_t v = c; v != 0 || digits.empty(); v /= 16)
            digits.insert(digits.begin(), kHex[v % 16]);
          out += "\\u{" + digits + "}";
        } else {
          out.append(value.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

// One printable piece of an output stream: a leaf token or a delimiter.
struct Leaf {
  enum class Kind { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Punct;
  std::string text;
  Spacing spacing = Spacing::Alone;
  Delimiter delimiter = Delimiter::None;
  SpanId span = kCallSite;
};

Leaf leaf_of(const Token& t) {
  Leaf leaf;
  leaf.kind = t.is_ident()   ? Leaf::Kind::Ident
              : t.is_punct() ? Leaf::Kind::Punct
                             : Leaf::Kind::Literal;
  leaf.text = std::string(t.text);
  leaf.spacing = t.spacing;
  leaf.span = t.span();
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
    const std::vector<Token>* tokens;
    size_t next;
    const Token* group;
  };
  const Token& root = input.token(id);
  if (!root.is_group()) {
    fn(leaf_of(root));
    return;
  }
  fn(delimiter_leaf(Leaf::Kind::Open, root.delimiter, root.open_span()));
  std::vector<Level> stack{{&input.contents(root.id), 0, &root}};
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
  std::vector<SpanId> open_spans;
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
        leaf.text = quote_string_literal(r.text);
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

bool is_punct(const Leaf& l, char c) {
  return l.kind == Leaf::Kind::Punct && l.text[0] == c;
}
bool is_open(const Leaf& l, Delimiter d) {
  return l.kind == Leaf::Kind::Open && l.delimiter == d;
}

// Whether readable source puts a space between `prev` and `next`. Two tokens that would lex as
// one (or as a comment) are always separated.
bool space_between(const Leaf& prev, const Leaf& next) {
  using K = Leaf::Kind;
  if (prev.kind == K::Punct && prev.text[0] == '/' &&
      (is_punct(next, '/') || is_punct(next, '*'))) {
    return true;  // `//` and `/*` would start a comment
  }
  if (prev.kind == K::Punct && prev.spacing == Spacing::Joint) return false;
  if (prev.kind == K::Open || next.kind == K::Close) {
    // `{ x }` but `{}`, `(x)` and `[x]`.
    return !(prev.kind == K::Open && next.kind == K::Close) &&
           (is_open(prev, Delimiter::Brace) ||
            (next.kind == K::Close && next.delimiter == Delimiter::Brace));
  }
  if (prev.kind == K::Punct) {
    // An alone punctuation character followed by another must stay apart; before a delimiter
    // or after `.`, `#` and `!` no space reads best.
    if (next.kind == K::Punct) return true;
    if (next.kind == K::Open) return !(is_punct(prev, '#') || is_punct(prev, '!'));
    return !(is_punct(prev, '.') && next.kind == K::Ident);
  }
  // prev is an identifier, a literal or a close delimiter.
  if (next.kind == K::Punct) {
    if (is_punct(next, ',') || is_punct(next, ';') || is_punct(next, ':')) return false;
    if (is_punct(next, '.')) return prev.kind == K::Literal;  // `1 .0` must not become `1.0`
    return true;
  }
  if (next.kind == K::Open && prev.kind != K::Literal) {
    return is_open(next, Delimiter::Brace);  // `f(x)`, `a[i]`, but `fn f() {`
  }
  return true;
}

}  // namespace

namespace {

// Line layout of readable source: statements and items on their own lines, indented by the
// braces around them. Inside parentheses and brackets tokens stay on one line.
class Layout {
 public:
  // The whitespace to put between `prev` and `next`, then records `next`.
  std::string_view before(const Leaf& prev, const Leaf& next) {
    std::string_view gap = gap_between(prev, next);
    advance(prev, next);
    return gap;
  }

 private:
  struct Open {
    Delimiter delimiter;
    bool attribute;  // the `[...]` of `#[...]` or `#![...]`
  };

  // Between items and statements: inside braces only, never within parentheses or brackets.
  bool line_mode() const { return inline_ == 0; }

  std::string_view newline(size_t braces) {
    constexpr size_t kMaxIndent = 16;  // deep nesting must not make the text quadratic
    line_.assign(1, '\n');
    line_.append(4 * std::min(braces, kMaxIndent), ' ');
    return line_;
  }

  std::string_view gap_between(const Leaf& prev, const Leaf& next) {
    using K = Leaf::Kind;
    const bool joint = prev.kind == K::Punct && prev.spacing == Spacing::Joint;
    if (!joint && line_mode()) {
      const bool closes_brace = next.kind == K::Close && next.delimiter == Delimiter::Brace;
      if (is_open(prev, Delimiter::Brace)) {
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
    return space_between(prev, next) ? " " : "";
  }

  void advance(const Leaf& prev, const Leaf& next) {
    last_attribute_ = false;
    if (next.kind == Leaf::Kind::Open) {
      const bool attribute =
          next.delimiter == Delimiter::Bracket && (is_punct(prev, '#') || is_punct(prev, '!'));
      open_.push_back(Open{next.delimiter, attribute});
      ++(next.delimiter == Delimiter::Brace ? braces_ : inline_);
    } else if (next.kind == Leaf::Kind::Close && !open_.empty()) {
      last_attribute_ = open_.back().attribute;
      --(open_.back().delimiter == Delimiter::Brace ? braces_ : inline_);
      open_.pop_back();
    }
  }

  std::vector<Open> open_;
  size_t braces_ = 0;            // open braces
  size_t inline_ = 0;            // open parentheses and brackets
  bool last_attribute_ = false;  // `next` closed an attribute's brackets
  std::string line_;
};

}  // namespace

std::string render_source(const OutStream& out, const LexedSource* input) {
  std::string text;
  Leaf prev;
  bool first = true;
  Layout layout;
  for_each_leaf(out, input, [&](const Leaf& leaf) {
    if (leaf.delimiter == Delimiter::None &&
        (leaf.kind == Leaf::Kind::Open || leaf.kind == Leaf::Kind::Close)) {
      return;  // invisible groups print as their contents
    }
    if (first) {
      layout.before(Leaf{}, leaf);
    } else {
      text += layout.before(prev, leaf);
    }
    text += leaf.text;
    prev = leaf;
    first = false;
  });
  if (!first) text += '\n';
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

std::vector<FlatToken> flatten(const OutStream& out, const LexedSource& input) {
  std::vector<FlatToken> tokens;
  for_each_leaf(out, &input, [&](const Leaf& leaf) {
    if (leaf.text.empty()) return;
    tokens.push_back(FlatToken{leaf.text, input.position(leaf.span)});
  });
  return tokens;
}

}  // namespace morvith::syntax
