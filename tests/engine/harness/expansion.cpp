/*
 * Lexes Rust text, runs the macro engine on it and keeps the result in an Expanded, whose methods
 * render the output or look up errors and positions. Spans in the output are resolved through the
 * lexed source, so the two travel together. Unusable input is recorded with ADD_FAILURE and
 * returned with the output still empty, so the calling test goes on.
 */
#include "harness/expansion.h"

#include <gtest/gtest.h>

#include "attribute/unsafe_target_feature.h"
#include "dispatch/dispatch.h"
#include "specialize/specialize.h"
#include "syntax/cursor.h"
#include "syntax/reader.h"

namespace morvith::testing {

using namespace syntax;

namespace {

std::string format(LineCol at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

}  // namespace

std::string Expanded::text() const {
  return render_canonical(out, source.get());
}

// Dereferences source, so the text must have lexed.
morvith::Vec<FlatToken> Expanded::tokens() const {
  return flatten(out, *source);
}

morvith::Vec<std::string> Expanded::errors() const {
  morvith::Vec<std::string> list;
  for (const CompileErrorReport& e : find_compile_errors(out)) {
    list.push_back(format(source->position(e.start)) + " " + e.message);
  }
  return list;
}

std::string Expanded::error() const {
  morvith::Vec<std::string> list = errors();
  if (list.empty()) return "";
  if (list.size() > 1) return "several";
  return list.front();
}

Expanded expand(std::string text) {
  Expanded e;
  LexError lex_error;
  e.source = LexedSource::lex(std::move(text), &lex_error);
  if (!e.source) {
    ADD_FAILURE() << "does not lex: " << lex_error.message;
    return e;
  }
  e.buffer = std::make_unique<TokenBuffer>(*e.source);
  Cursor c(*e.buffer, e.source->top());
  Result<morvith::Vec<Item>> items = parse_items(c);
  if (!items.ok()) {
    ADD_FAILURE() << "does not read: " << items.error().message;
    return e;
  }
  for (const Item& item : *items) {
    // The first hit in source order ends the search and later items stay unexpanded; an attribute
    // is looked for before a macro call.
    if (std::optional<AttributeUse> use = find_use(item)) {
      e.out = expand_use(*e.buffer, *use);
      return e;
    }
    if (item.kind() != ItemKind::Macro) continue;
    if (std::optional<Stream> input = find_dispatch(*e.buffer, item.rest)) {
      e.out = dispatch(*e.buffer, *input);
      return e;
    }
  }
  ADD_FAILURE() << "no macro use in the source";
  return e;
}

Expanded expand_streams(bool specialize, std::string text) {
  Expanded e;
  LexError lex_error;
  e.source = LexedSource::lex(std::move(text), &lex_error);
  // The null test comes first because top() needs a lexed source.
  if (!e.source || e.source->top().tokens.size() != 2) {
    ADD_FAILURE() << "expected two groups";
    return e;
  }
  e.buffer = std::make_unique<TokenBuffer>(*e.source);
  // For `("avx2") (fn f() {})`, token 0 gives the arguments and token 1 the item.
  Stream args{e.buffer->contents(e.source->top().tokens[0]).tokens, kCallSite};
  Stream item{e.buffer->contents(e.source->top().tokens[1]).tokens, kCallSite};
  e.out = specialize ? unsafe_target_feature_specialize(*e.buffer, args, item)
                     : unsafe_target_feature(*e.buffer, args, item);
  return e;
}

std::string canonical(std::string_view rust) {
  return canonical_source(rust);
}

std::string position_of(const Expanded& e, std::string_view text, int occurrence) {
  for (const FlatToken& t : e.tokens()) {
    // occurrence counts from zero and drops only on a text match: with 1, the first match lowers
    // it to 0 and the second returns.
    if (t.text == text && occurrence-- == 0) return format(t.at);
  }
  return "none";
}

}  // namespace morvith::testing
