// Arbitrary text through the macros, as rustc would hand them over: every item of the text, and
// the text as the item of each macro, of a specialized module and of an impl block, as the
// arguments of each attribute, and as the input and the arms of `dispatch!` (with the check of its
// arms against the file's copies; a `dispatch!` call among the items or in an impl block gets
// its own input). Every expansion must keep the promises the bridge relies on:
// identifiers it can make, punctuation it knows, balanced groups, spans and copies of real input
// tokens, and output that lexes again. A deep read of the text prints back to the same tokens.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "abi/wire.h"
#include "attribute/unsafe_target_feature.h"
#include "checks/copy_check.h"
#include "dispatch/dispatch.h"
#include "source/lexer.h"
#include "source/render.h"
#include "source/source_expand.h"
#include "specialize/specialize.h"
#include "support/vec.h"
#include "syntax/cursor.h"
#include "syntax/ident.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

using namespace morvith;
using namespace morvith::syntax;

namespace {

std::string_view g_text;  // the fuzzer's input, for reports

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n%s\n--- input:\n%.*s\n", what, detail.c_str(),
               static_cast<int>(g_text.size()), g_text.data());
  std::abort();
}

void check_span(const LexedSource& input, SpanId span) {
  if (is_call_site(span)) return;
  const uint32_t id = span_token_id(span);
  if (id >= input.size()) fail("a span of no input token", std::to_string(span));
  if (span_part(span) != SpanPart::Token && !input.token(id).is_group()) {
    fail("a delimiter span of a token that is not a group", std::to_string(span));
  }
}

void check_output(const LexedSource& input, const OutStream& out) {
  constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";
  morvith::Vec<Delimiter> open;
  for (const OutToken& r : out.records) {
    if (r.kind != OutToken::Kind::Copy) check_span(input, r.span);
    switch (r.kind) {
      case OutToken::Kind::Ident:
        if (!is_valid_identifier(r.text)) fail("an invalid identifier", std::string(r.text));
        if (r.raw && (r.text == "_" || r.text == "self" || r.text == "super" || r.text == "crate" ||
                      r.text == "Self")) {
          fail("a raw identifier rustc refuses", std::string(r.text));
        }
        break;
      case OutToken::Kind::Punct:
        if (r.ch == 0 || kPunctChars.find(r.ch) == std::string_view::npos) {
          fail("an unknown punctuation character", std::string(1, r.ch));
        }
        break;
      case OutToken::Kind::StringLit:
        break;
      case OutToken::Kind::Open:
        open.push_back(r.delimiter);
        break;
      case OutToken::Kind::Close:
        if (open.empty()) fail("a close without its open", "");
        if (open.back() != r.delimiter) fail("a close of another delimiter", "");
        open.pop_back();
        break;
      case OutToken::Kind::Copy:
        if (r.id >= input.size()) fail("a copy of no input token", std::to_string(r.id));
        break;
    }
  }
  if (!open.empty()) fail("an open without its close", "");
  std::string bytes;
  wire::encode_output(out, bytes);  // throws on a record the bridge could not resolve

  const std::string rendered = render_source(out, &input);
  LexError error;
  if (!LexedSource::lex(rendered, &error)) {
    fail("the expansion does not lex again", error.message + " in\n" + rendered);
  }
}

// Every item of the stream, and every macro use among them, expanded. `args` are the argument
// streams tried with each item.
void expand_items(const LexedSource& input, TokenBuffer& buffer, const Stream& items,
                  const Stream& plain_args, const Stream& specialize_args) {
  Cursor c(buffer, items);
  Result<morvith::Vec<Attribute>> inner = parse_inner_attrs(c);
  if (!inner.ok()) return;
  Result<morvith::Vec<Item>> list = parse_items(c);
  if (!list.ok()) return;
  for (const Item& item : *list) {
    if (std::optional<AttributeUse> use = find_use(item)) {
      check_output(input, expand_use(buffer, *use));
    }
    Stream stream;
    for (const Attribute& a : item.attrs) {
      stream.tokens.push_back(a.pound);
      stream.tokens.push_back(a.bracket);
    }
    stream.tokens.insert(stream.tokens.end(), item.rest.begin(), item.rest.end());
    check_output(input, unsafe_target_feature(buffer, plain_args, stream));
    check_output(input, unsafe_target_feature_specialize(buffer, specialize_args, stream));
    // A `dispatch!` call gets its input as rustc hands it over; any other item is tried as one.
    std::optional<Stream> call = find_dispatch(buffer, item.rest);
    check_output(input, dispatch(buffer, call ? *call : stream));
    if (const ImplBlock* block = item.impl()) {
      for (const ImplItem& member : block->items) {
        if (member.fn) continue;
        if (std::optional<Stream> in_impl = find_dispatch(buffer, member.rest)) {
          check_output(input, dispatch(buffer, *in_impl));
        }
      }
    }
    check_dispatch_arms(buffer, item.rest, {named_copy("k", {"sse2"}), named_copy("k", {"avx2"})});
  }
}

// The text lexed behind the two argument groups, so every item is tried with both macros.
void expand_each_item(const std::string& text) {
  LexError error;
  std::unique_ptr<LexedSource> input =
      LexedSource::lex("(\"avx2\") (\"sse2\", conditional(\"avx2, fma\", unix))\n" + text, &error);
  if (!input) return;
  TokenBuffer buffer(*input);
  const morvith::Vec<Token>& top = input->top().tokens;
  const Stream plain_args{buffer.contents(top[0]).tokens, kCallSite};
  const Stream specialize_args{buffer.contents(top[1]).tokens, kCallSite};
  const Stream items{morvith::Vec<Token>(top.begin() + 2, top.end()), kCallSite};
  expand_items(*input, buffer, items, plain_args, specialize_args);
}

// The text as the one item of a macro use.
void expand_wrapped(const std::string& text) {
  static const char* const kWrappers[][2] = {
      {"#[unsafe_target_feature(\"avx2\")]\n", ""},
      {"#[unsafe_target_feature_specialize(\"sse2\", conditional(\"avx2, fma\", unix))]\n", ""},
      {"#[unsafe_target_feature_specialize(\"sse2\", conditional(\"avx2, fma\", unix))]\n"
       "mod m {\n",
       "\n}"},
      {"#[unsafe_target_feature(\"avx2\")]\nimpl S {\n", "\n}"},
      // The text as the arguments.
      {"#[unsafe_target_feature(", "\n)] fn f(x: u8) -> u8 { x }"},
      {"#[unsafe_target_feature_specialize(", "\n)] mod m { pub fn f() {} }"},
  };
  for (const auto& w : kWrappers) {
    LexError error;
    std::unique_ptr<LexedSource> input = LexedSource::lex(w[0] + text + w[1], &error);
    if (!input) continue;
    TokenBuffer buffer(*input);
    Cursor c(buffer, input->top());
    Result<morvith::Vec<Item>> list = parse_items(c);
    if (!list.ok() || list->empty()) continue;
    std::optional<AttributeUse> use = find_use(list->front());
    if (!use) fail("a wrapped text lost its macro attribute", "");
    check_output(*input, expand_use(buffer, *use));
  }
}

// The text as the whole input of `dispatch!`, and as the arms of a function.
void dispatch_wrapped(const std::string& text) {
  static const char* const kWrappers[][2] = {
      {"dispatch! {", "\n}"},
      {"dispatch! { pub fn f<T>(x: &mut T, _: u8) -> u8 {", "\n} }"},
  };
  for (const auto& w : kWrappers) {
    LexError error;
    std::unique_ptr<LexedSource> input = LexedSource::lex(w[0] + text + w[1], &error);
    if (!input) continue;
    TokenBuffer buffer(*input);
    const morvith::Vec<Token>& top = input->top().tokens;
    if (top.size() != 3 || !top[2].is_group()) continue;
    check_output(*input, dispatch(buffer, Stream{buffer.contents(top[2]).tokens, kCallSite}));
  }
}

// The deep read printed back from its pieces gives the input's tokens, in place.
void round_trip(const std::string& text) {
  LexError error;
  std::unique_ptr<LexedSource> input = LexedSource::lex(text, &error);
  if (!input) return;
  TokenBuffer buffer(*input);
  Cursor c(buffer, input->top());
  ReadOptions options;
  options.deep = true;
  Result<morvith::Vec<Attribute>> inner = parse_inner_attrs(c);
  if (!inner.ok()) return;
  Result<morvith::Vec<Item>> list = parse_items(c, options);
  if (!list.ok()) return;
  OutStream printed, copied;
  Quote q(printed);
  print(q, *inner);
  for (const Item& item : *list) print_structured(q, item);
  Quote(copied).copy(input->top().tokens);
  morvith::Vec<FlatToken> got = flatten(printed, *input), want = flatten(copied, *input);
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    if (i >= got.size() || i >= want.size() || got[i].text != want[i].text ||
        got[i].at != want[i].at) {
      fail("a deep read does not print back to its input",
           render_canonical(printed, input.get()) + "\n" + render_canonical(copied, input.get()));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_text = text;
  expand_each_item(text);
  expand_wrapped(text);
  dispatch_wrapped(text);
  round_trip(text);
  return 0;
}
