/*
 * Works out, from the tokens of the trait path alone, how a companion trait can refer to the trait
 * of an impl block. The constructor splits the path into segments for the import, then scans the
 * same tokens for elided lifetimes and the block's own parameters to set the two flags.
 * print_import later replays the stored segments.
 */
#include "attribute/impl_trait_scope.h"

#include <string_view>

#include "support/hash_map.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "syntax/token_walk.h"

namespace morvith {

using namespace syntax;

namespace {

// Past the `<...>` that opens at `t`, or null when it does not close.
const Token* skip_angles(const Token* t, const Token* end) {
  // For `<A<B>>` the depth goes 1, 2, 1, 0 and the result points past the last `>`. `prev` lets
  // closes_angle judge a `>` by the token before it.
  int depth = 0;
  for (const Token* prev = nullptr; t != end; prev = t++) {
    if (t->is_punct('<')) {
      ++depth;
    } else if (closes_angle(prev, *t) && --depth == 0) {
      return t + 1;
    }
  }
  return nullptr;
}

// The segments of a trait path, generic arguments left out; false for any other form
// (`Fn(A) -> B` sugar, a qualified path).
bool read_trait_segments(const Tokens& path, Vec<Token>& segments, bool& leading_colon) {
  const Token* t = path.data();
  const Token* end = t + path.size();
  if (is_path_sep(t, end)) {
    leading_colon = true;
    t += 2;
  }
  for (;;) {
    // A trailing `::` ends here with false after earlier segments were pushed, so the caller must
    // check the result before using them.
    if (t == end || !t->is_ident()) return false;
    segments.push_back(*t++);
    if (is_path_sep(t, end) && end - t > 2 && t[2].is_punct('<')) t += 2;  // `Trait::<T>`
    if (t != end && t->is_punct('<')) {
      t = skip_angles(t, end);
      if (t == nullptr) return false;
    }
    if (t == end) return true;
    if (!is_path_sep(t, end)) return false;
    t += 2;
  }
}

// Whether `tokens` name one of the parameters of `generics`, looking into groups.
bool names_a_parameter(const ImplBlock& block, const Tokens& tokens, const Generics& generics) {
  HashMap<std::string_view, bool> names;
  // Matching is by text alone, so a path segment spelled like a parameter counts as one and makes
  // the trait not nameable.
  for (const GenericParam& param : generics.params) names.emplace(param.name.back().text, true);
  bool found = false;
  walk_levels(*block.store, tokens.data(), tokens.data() + tokens.size(),
              [&](const Token* t, const Token* e, int, auto& enter) {
                for (; t != e && !found; ++t) {
                  if (t->is_group()) enter(*t);
                  found = t->is_ident() && names.contains(t->text);
                }
                return !found;
              });
  return found;
}

}  // namespace

bool has_chosen_lifetimes(const ImplBlock& block, const Token* begin, const Token* end,
                          bool objects) {
  bool chosen = false;
  walk_levels(*block.store, begin, end,
              [&](const Token* t, const Token* e, int depth, auto& enter) {
                for (; t != e && !chosen; ++t) {
                  // `&'a T` passes, while `&T` fails at the `&` and `&'_ T` at the `'_`. A group
                  // at the depth limit counts as a hit because it is never entered.
                  chosen = (t->is_punct('\'') && t + 1 != e && t[1].is_keyword("_")) ||
                           (t->is_punct('&') && (t + 1 == e || !t[1].is_punct('\''))) ||
                           (objects && (t->is_keyword("dyn") || t->is_keyword("impl"))) ||
                           (t->is_group() && depth >= kMaxNesting);
                  if (t->is_group() && !chosen) enter(*t);
                }
                return !chosen;
              });
  return chosen;
}

ImplTraitScope::ImplTraitScope(const ImplBlock& block) {
  if (block.trait_path.empty()) return;
  Vec<Token> segments;
  bool leading = false;
  bool plain = read_trait_segments(block.trait_path, segments, leading);
  // `a::Trait<T>` gives the segments `a` and `Trait`; a lone `Trait` leaves import_ empty, so
  // print_import prints nothing.
  if (plain && segments.size() > 1) {
    import_ = std::move(segments);
    import_leading_colon_ = leading;
  }
  const Token* path = block.trait_path.data();
  qualifiable_ = !has_chosen_lifetimes(block, path, path + block.trait_path.size(), false);
  nameable_ = plain && qualifiable_ && !names_a_parameter(block, block.trait_path, block.generics);
}

void ImplTraitScope::print_import(Quote& q) const {
  if (import_.empty()) return;
  q.tokens("#[allow(unused_imports)] use");
  if (import_leading_colon_) q.tokens("::");
  for (size_t i = 0; i < import_.size(); ++i) {
    if (i > 0) q.tokens("::");
    q.copy(import_[i]);
  }
  // `as _` brings the trait's methods into scope without binding a name that could clash.
  q.tokens("as _;");
}

}  // namespace morvith
