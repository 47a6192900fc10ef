/*
 * Builds the records of an output stream and manages the texts they point into. Quote appends to
 * the OutStream it was given, and its methods return the quote so that calls chain; `tokens` scans
 * a template and passes each piece to the single-token methods. Records hold only views, so a text
 * made at run time has to be saved or shared in the stream first, and appending one stream to
 * another carries the text owners along with the records.
 */
#include "syntax/output.h"

#include <iterator>

namespace morvith::syntax {

namespace {

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

OutStream::OutStream() = default;
OutStream::OutStream(const OutStream&) = default;
OutStream::OutStream(OutStream&&) noexcept = default;
OutStream& OutStream::operator=(const OutStream&) = default;
OutStream& OutStream::operator=(OutStream&&) noexcept = default;
OutStream::~OutStream() = default;

void OutStream::share_texts(const OutStream& other) {
  texts_.insert(texts_.end(), other.texts_.begin(), other.texts_.end());
}

void OutStream::take_texts(OutStream& other) {
  // The moved-from pointers in `other` are left null, so the views in its records now rely on this
  // stream to keep their texts alive.
  texts_.insert(texts_.end(), std::make_move_iterator(other.texts_.begin()),
                std::make_move_iterator(other.texts_.end()));
}

std::string_view OutStream::save(std::string text) {
  return share(std::make_shared<const std::string>(std::move(text)));
}

std::string_view OutStream::share(std::shared_ptr<const std::string> text) {
  texts_.push_back(std::move(text));
  // The view points into the heap string held by the shared pointer, so it stays valid when
  // `texts_` grows and its pointers move. `text` must not be null.
  return *texts_.back();
}

// `a::b(c)` gives seven records: identifier, joint `:`, alone `:`, identifier, open, identifier,
// close. Identifier records view `tmpl` directly, so its characters must outlive the stream. A
// quote character would become punctuation; string literals go through `string_lit`.
Quote& Quote::tokens(std::string_view tmpl, SpanId span) {
  size_t i = 0;
  while (i < tmpl.size()) {
    char c = tmpl[i];
    if (c == ' ') {
      ++i;
    } else if (is_ident_char(c)) {
      size_t start = i;
      while (i < tmpl.size() && is_ident_char(tmpl[i])) ++i;
      ident(tmpl.substr(start, i - start), span);
    } else if (c == '(' || c == '[' || c == '{') {
      open(delimiter_of(c), span);
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      close(delimiter_of(c));
      ++i;
    } else if (c == ':' && i + 1 < tmpl.size() && tmpl[i + 1] == ':') {
      punct(':', Spacing::Joint, span);
      punct(':', Spacing::Alone, span);
      i += 2;
    } else {
      punct(c, Spacing::Alone, span);
      ++i;
    }
  }
  return *this;
}

Quote& Quote::ident(std::string_view name, SpanId span, bool raw) {
  OutToken t;
  t.kind = OutToken::Kind::Ident;
  t.text = name;
  t.span = span;
  t.raw = raw;
  out_.records.push_back(t);
  return *this;
}

Quote& Quote::punct(char c, Spacing spacing, SpanId span) {
  OutToken t;
  t.kind = OutToken::Kind::Punct;
  t.ch = c;
  t.spacing = spacing;
  t.span = span;
  out_.records.push_back(t);
  return *this;
}

Quote& Quote::string_lit(std::string_view value, SpanId span) {
  OutToken t;
  t.kind = OutToken::Kind::StringLit;
  t.text = value;
  t.span = span;
  out_.records.push_back(t);
  return *this;
}

Quote& Quote::open(Delimiter d, SpanId span) {
  OutToken t;
  t.kind = OutToken::Kind::Open;
  t.delimiter = d;
  t.span = span;
  out_.records.push_back(t);
  return *this;
}

// Nothing here checks that opens and closes balance or match in delimiter; the callers have to
// pair them.
Quote& Quote::close(Delimiter d) {
  OutToken t;
  t.kind = OutToken::Kind::Close;
  t.delimiter = d;
  out_.records.push_back(t);
  return *this;
}

Quote& Quote::copy(const Token& tok) {
  OutToken t;
  t.kind = OutToken::Kind::Copy;
  // The id stands for the whole tree, so a group's contents must not be copied again after it.
  t.id = tok.id;
  out_.records.push_back(t);
  return *this;
}

Quote& Quote::copy(const Token* begin, const Token* end) {
  for (const Token* p = begin; p != end; ++p) copy(*p);
  return *this;
}

}  // namespace morvith::syntax
