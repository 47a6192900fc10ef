/*
 * Builds the token form of a compile error and finds that form again in a finished stream. Both
 * directions walk the same kHead table, so a change to the path reaches them together. The brace
 * group around the message is spelled out separately in each function, so a change there must be
 * made twice.
 */
#include "support/error.h"

#include <iterator>

namespace morvith {

using syntax::Delimiter;
using syntax::OutToken;
using syntax::Spacing;

namespace {

// The tokens before the brace group: `::core::compile_error!`, a punctuation character with its
// spacing or an identifier each.
struct HeadToken {
  char punct;         // 0 for an identifier
  Spacing spacing;    // of a punctuation character
  const char* ident;  // null for a punctuation character
};
constexpr HeadToken kHead[] = {
    {':', Spacing::Joint, nullptr},       {':', Spacing::Alone, nullptr},  //
    {0, Spacing::Alone, "core"},                                           //
    {':', Spacing::Joint, nullptr},       {':', Spacing::Alone, nullptr},  //
    {0, Spacing::Alone, "compile_error"},                                  //
    {'!', Spacing::Alone, nullptr},
};
constexpr size_t kHeadSize = std::size(kHead);

// A raw identifier, or a colon with the other spacing, does not match.
bool is_head_token(const OutToken& r, const HeadToken& h) {
  if (h.ident) return r.kind == OutToken::Kind::Ident && !r.raw && r.text == h.ident;
  return r.kind == OutToken::Kind::Punct && r.ch == h.punct && r.spacing == h.spacing;
}

}  // namespace

syntax::OutStream compile_error(const syntax::SyntaxError& error) {
  syntax::OutStream out;
  std::string_view message = out.save(error.message);
  syntax::Quote q(out);
  for (const HeadToken& h : kHead) {
    if (h.ident) {
      q.ident(h.ident, error.start);
    } else {
      q.punct(h.punct, h.spacing, error.start);
    }
  }
  q.open(Delimiter::Brace, error.end).string_lit(message, error.end).close(Delimiter::Brace);
  return out;
}

Vec<CompileErrorReport> find_compile_errors(const syntax::OutStream& out) {
  Vec<CompileErrorReport> errors;
  const Vec<OutToken>& r = out.records;
  // Seven head tokens plus open, literal and close make ten records. The bound keeps every index
  // below in range, and a shorter stream gives an empty result.
  for (size_t i = 0; i + kHeadSize + 3 <= r.size(); ++i) {
    size_t k = 0;
    while (k < kHeadSize && is_head_token(r[i + k], kHead[k])) ++k;
    const size_t open = i + kHeadSize;
    if (k < kHeadSize || r[open].kind != OutToken::Kind::Open ||
        r[open].delimiter != Delimiter::Brace || r[open + 1].kind != OutToken::Kind::StringLit ||
        r[open + 2].kind != OutToken::Kind::Close) {
      continue;
    }
    errors.push_back(CompileErrorReport{std::string(r[open + 1].text), r[i].span});
    // A match at record 0 closes at record 9, and the loop's increment resumes at 10.
    i = open + 2;
  }
  return errors;
}

}  // namespace morvith
