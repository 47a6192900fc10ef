// Reading token trees past one level: a walk over the groups a caller enters, and the token forms
// that several such walks look for.
#pragma once

#include "support/vec.h"
#include "syntax/token.h"

namespace morvith::syntax {

inline bool is_self_keyword(const Token& t) {
  return t.is_keyword("Self");
}

// `::`: a joint `:` and a `:`.
inline bool is_path_sep(const Token* t, const Token* end) {
  return end - t >= 2 && t[0].is_punct(':') && t[0].spacing == Spacing::Joint && t[1].is_punct(':');
}

// A `>` that closes angle brackets: one right after a joint `-` is an arrow (`Fn() -> T`).
inline bool closes_angle(const Token* prev, const Token& t) {
  return t.is_punct('>') && !(prev && prev->is_punct('-') && prev->spacing == Spacing::Joint);
}

// Calls `each(begin, end, depth, enter)` for [begin, end) at depth 0, then for the contents of
// every group that `each` passes to `enter`, one level deeper than the level that entered it,
// until `each` returns false. Without recursion, since token trees may nest deeper than the
// stack allows; a caller that must stop at a depth sees it in `depth`. Only the groups entered
// are fetched from `store`.
template <class Each>
void walk_levels(TokenBuffer& store, const Token* begin, const Token* end, Each each) {
  struct Level {
    const Token* begin;
    const Token* end;
    int depth;
  };
  Vec<Level> pending{{begin, end, 0}};
  int depth = 0;
  auto enter = [&](const Token& group) {
    const Vec<Token>& inner = store.contents(group).tokens;
    pending.push_back(Level{inner.data(), inner.data() + inner.size(), depth + 1});
  };
  while (!pending.empty()) {
    Level level = pending.back();
    pending.pop_back();
    depth = level.depth;
    if (!each(level.begin, level.end, level.depth, enter)) return;
  }
}

}  // namespace morvith::syntax
