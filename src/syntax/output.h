// Output token streams and the quote builder that assembles them.
//
// An output stream is a flat list of records: tokens built by the engine (identifier,
// punctuation, string literal made from a text, group open / close) and copy records that name an
// input token tree. A copy re-emits that tree, group and all, with its original spans, so
// unchanged input crosses back as one record whatever its size.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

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
  // storage, the input, or the call's Arena.
  std::string_view text;
};

// The compiler gives a group one span, so a group crosses with its open record's span and a close
// record has none: the close delimiter stands where the group of that span closes.
inline SpanId close_span_for(SpanId open) {
  return is_call_site(open) ? kCallSite : make_span(span_token_id(open), SpanPart::Close);
}

class OutStream {
 public:
  std::vector<OutToken> records;

  bool empty() const { return records.empty(); }
  void append(const OutStream& other) {
    records.insert(records.end(), other.records.begin(), other.records.end());
  }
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
  Quote& copy(const std::vector<Token>& tokens) {
    return copy(tokens.data(), tokens.data() + tokens.size());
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
