// Engine benchmarks: the lexer, the reader, and the expansion of the two macros over generated
// Rust source.
//
// Each expansion case is a module of N functions, an impl block of N methods, or a module
// specialized for 3 arguments ("sse2", "avx2, fma", conditional("fma", unix)), every function
// with a realistic body of about M token trees (a few statements at the top of the body, the
// bulk nested inside a loop and its branches). The source is lexed once, outside the timed loop;
// each iteration is one macro call as rustc makes it: a fresh token buffer, then `expand_use`
// (the reading of the item stream and the transformation).
//
// What the numbers must show: expansion time grows with the number of items N and not with the
// size M of their bodies. The engine reads signatures, attributes and item boundaries; of a body
// it loads only the top level (to find leading inner attributes) and sends it back as one copy
// record, so a body's nested tokens are never touched. The `items_per_second` counter of the
// expansion cases is therefore about the same for every M at a given shape.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVITH_BENCHMARKS=ON
//   cmake --build build-bench -j && build-bench/engine_benchmarks
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "harness/source.h"
#include "source/lexer.h"
#include "source/source_expand.h"
#include "support/vec.h"
#include "syntax/cursor.h"
#include "syntax/reader.h"

namespace {

using namespace morvith;
using namespace morvith::syntax;

// One statement of the nested part of a body: 46 token trees.
constexpr const char* kStatement =
    "            let v = xs[i].wrapping_mul(k) ^ (i as u64).rotate_left(7);\n"
    "            if v % 3 == 0 { acc = acc.wrapping_add(v >> 1); } else { acc ^= v; }\n";
constexpr int kStatementTokens = 46;

// A function body of about `tokens` token trees; its top level stays 20 trees whatever the size.
std::string body(int tokens) {
  std::string b = "{\n        let mut acc = 0u64;\n        for i in 0..xs.len() {\n";
  for (int n = 0; n < tokens; n += kStatementTokens) b += kStatement;
  b += "        }\n        acc.wrapping_add(k)\n    }\n";
  return b;
}

std::string functions(int count, int body_tokens, const std::string& receiver) {
  std::string out;
  const std::string b = body(body_tokens);
  for (int i = 0; i < count; ++i) {
    out += "    /// Sums with a twist.\n    #[inline]\n    pub fn f" + std::to_string(i) + "(" +
           receiver + "xs: &[u64], k: u64) -> u64 " + b;
  }
  return out;
}

enum class Shape { Module, Impl, Specialized };

std::string source_text(Shape shape, int items, int body_tokens) {
  switch (shape) {
    case Shape::Module:
      return "#[unsafe_target_feature(\"avx2\")]\npub mod kernels {\n" +
             functions(items, body_tokens, "") + "}\n";
    case Shape::Impl:
      return "pub struct Summer(u64);\n#[unsafe_target_feature(\"avx2\")]\nimpl Summer {\n" +
             functions(items, body_tokens, "&self, ") + "}\n";
    case Shape::Specialized:
      return "#[unsafe_target_feature_specialize(\"sse2\", \"avx2, fma\", "
             "conditional(\"fma\", unix))]\npub mod kernels {\n" +
             functions(items, body_tokens, "") + "}\n";
  }
  return "";
}

// A lexed source and the one macro use in it, read once.
struct Prepared {
  std::unique_ptr<LexedSource> source;
  std::unique_ptr<TokenBuffer> buffer;
  morvith::Vec<Item> items;
  AttributeUse use;
};

std::unique_ptr<Prepared> prepare(const std::string& text) {
  auto p = std::make_unique<Prepared>();
  p->source = test::lex_source(text);
  p->buffer = std::make_unique<TokenBuffer>(*p->source);
  Cursor c(*p->buffer, p->source->top());
  Result<morvith::Vec<Item>> items = parse_items(c);
  if (!items.ok()) throw std::runtime_error("does not read: " + items.error().message);
  p->items = std::move(items).value();
  for (const Item& item : p->items) {
    if (std::optional<AttributeUse> use = find_use(item)) {
      p->use = *use;
      return p;
    }
  }
  throw std::runtime_error("no macro use in the generated source");
}

void expansion(benchmark::State& state, Shape shape) {
  const int items = static_cast<int>(state.range(0));
  const int body_tokens = static_cast<int>(state.range(1));
  std::unique_ptr<Prepared> p = prepare(source_text(shape, items, body_tokens));
  size_t records = 0;
  for (auto _ : state) {
    TokenBuffer buffer(*p->source);
    OutStream out = expand_use(buffer, p->use);
    records = out.records.size();
    benchmark::DoNotOptimize(out.records.data());
  }
  if (!find_compile_errors(expand_use(*p->buffer, p->use)).empty()) {
    state.SkipWithError("the expansion is a compile error");
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["input_trees"] = p->source->size();
  state.counters["output_records"] = static_cast<double>(records);
}

void BM_ExpandModule(benchmark::State& state) {
  expansion(state, Shape::Module);
}
void BM_ExpandImpl(benchmark::State& state) {
  expansion(state, Shape::Impl);
}
void BM_ExpandSpecialized(benchmark::State& state) {
  expansion(state, Shape::Specialized);
}

// Items: 10, 100, 1000; body sizes: about 50, 500 and 5000 token trees.
void item_and_body_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"items", "body"});
  for (int items : {10, 100, 1000}) {
    for (int body_tokens : {46, 460, 4600}) b->Args({items, body_tokens});
  }
}

BENCHMARK(BM_ExpandModule)->Apply(item_and_body_sizes);
BENCHMARK(BM_ExpandImpl)->Apply(item_and_body_sizes);
BENCHMARK(BM_ExpandSpecialized)->Apply(item_and_body_sizes);

// The source lexer, which the CLI and the tests run (rustc's tokens reach the engine instead).
void BM_Lex(benchmark::State& state) {
  const std::string text = source_text(Shape::Module, static_cast<int>(state.range(0)),
                                       static_cast<int>(state.range(1)));
  for (auto _ : state) {
    LexError error;
    std::unique_ptr<LexedSource> source = LexedSource::lex(text, &error);
    if (!source) state.SkipWithError("does not lex");
    benchmark::DoNotOptimize(source.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Lex)
    ->ArgNames({"items", "body"})
    ->Args({100, 46})
    ->Args({100, 460})
    ->Args({100, 4600});

// The reader alone: the items of the source's top level, the module's items with them.
void BM_Read(benchmark::State& state) {
  std::unique_ptr<LexedSource> source = test::lex_source(source_text(
      Shape::Module, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    TokenBuffer buffer(*source);
    Cursor c(buffer, source->top());
    Result<morvith::Vec<Item>> items = parse_items(c);
    if (!items.ok()) state.SkipWithError("does not read");
    benchmark::DoNotOptimize(items.ok());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Read)->Apply(item_and_body_sizes);

}  // namespace
