// Output token streams and the quote builder that assembles them.
//
// An output stream is a flat list of records: tokens built by the engine (identifier,
// punctuation, string literal made from a text, group open / close) and copy records that name an
// input token tree. A copy re-emits that tree, group and all, with its original spans, so
// unchanged input crosses back as one record whatever its size.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/vec.h"
#include "syntax/token.h"

namespace morvith::syntax {

struct OutToken {
  enum class Kind : uint8_t { Ident, Punct, StringLit, Open, Close, Copy };
  Kind kind = Kind::Punct;
  Spacing spacing = Spacing::Alone;       // Punct
  Delimiter delimiter = Delimiter::None;  // Open / Close
  bool raw = false;                       // Ident: make a raw identifier (text without `r#`)
  char ch = 0;                            // Punct
  SpanId span = kCallSite;                // all but Copy and Close
  uint32_t id = kNoId;                    // Copy: the input token tree
  // Ident: the name (without `r#`); StringLit: the literal's value, unescaped. Points into static
  // storage, the input, or a text the stream owns (OutStream::save, OutStream::share).
  std::string_view text;
};

// The compiler gives a group one span, so a group crosses with its open record's span and a close
// record has none: the close delimiter stands where the group of that span closes.
inline SpanId close_span_for(SpanId open) {
  return is_call_site(open) ? kCallSite : make_span(span_token_id(open), SpanPart::Close);
}

// The texts a stream made (derived names, messages) are owned by it, and shared with every stream
// its records are appended to, so a stream is a value: it outlives the call that made it.
class OutStream {
 public:
  // Out of line (output.cpp), as for the syntax nodes: a stream owns shared texts, and inlined,
  // each function that builds streams would carry their release at each of its returns.
  OutStream();
  OutStream(const OutStream&);
  OutStream(OutStream&&) noexcept;
  OutStream& operator=(const OutStream&);
  OutStream& operator=(OutStream&&) noexcept;
  ~OutStream();

  Vec<OutToken> records;

  bool empty() const { return records.empty(); }
  // The records are copied inline (appending is the printers' inner loop); the texts, usually
  // none, out of line.
  void append(const OutStream& other) {
    records.insert(records.end(), other.records.begin(), other.records.end());
    if (!other.texts_.empty()) share_texts(other);
  }
  // A stream appended as it ends hands its texts over instead of sharing them.
  void append(OutStream&& other) {
    records.insert(records.end(), other.records.begin(), other.records.end());
    if (!other.texts_.empty()) take_texts(other);
  }
  // Keeps `text` for as long as this stream or one it is appended to lives.
  std::string_view save(std::string text);
  // The same for a text that is already shared, such as one emitted by every function of a
  // module copy.
  std::string_view share(std::shared_ptr<const std::string> text);

 private:
  void share_texts(const OutStream& other);
  void take_texts(OutStream& other);

  Vec<std::shared_ptr<const std::string>> texts_;
};

// Appends tokens to an output stream. Tokens it adds carry the call-site span unless a span is
// given; copies keep the input spans.
class Quote {
 public:
  explicit Quote(OutStream& out) : out_(out) {}

  // A template of fixed tokens: identifiers, punctuation and delimiters, separated by spaces where
  // needed. Each punctuation character is its own alone token, except `::`, which is a joint `:`
  // then an alone `:`. Delimiters open and close groups, so a group may span several calls:
  // `q.tokens("#[target_feature(enable =").copy(lit).tokens(")]")`. Only for static text.
  Quote& tokens(std::string_view tmpl, SpanId span = kCallSite);

  Quote& ident(std::string_view name, SpanId span = kCallSite, bool raw = false);
  Quote& punct(char c, Spacing spacing = Spacing::Alone, SpanId span = kCallSite);
  Quote& string_lit(std::string_view value, SpanId span = kCallSite);
  // A group takes the span of its open record: the compiler gives a group one span, so a close
  // record has none.
  Quote& open(Delimiter d, SpanId span = kCallSite);
  Quote& close(Delimiter d);

  // Re-emits one input token tree.
  Quote& copy(const Token& t);
  // Re-emits a range of input token trees.
  Quote& copy(const Token* begin, const Token* end);
  Quote& copy(const Vec<Token>& tokens) {
    return copy(tokens.data(), tokens.data() + tokens.size());
  }

  Quote& append(OutStream&& s) {
    out_.append(std::move(s));
    return *this;
  }
  Quote& append(const OutStream& s) {
    out_.append(s);
    return *this;
  }

  // A separated repetition: `each(item)` for every element, `sep` alone between neighbours.
  template <class Range, class Fn>
  Quote& separated(const Range& items, char sep, Fn each) {
    bool first = true;
    for (const auto& item : items) {
      if (!first) punct(sep);
      first = false;
      each(*this, item);
    }
    return *this;
  }

  OutStream& out() { return out_; }

 private:
  OutStream& out_;
};

}  // namespace morvith::syntax
