// Visibilities. `pub (...)` restricts only with `crate`, `self`, `super` or `in path` inside:
// in a tuple struct field `pub (A, B)` is `pub` followed by a tuple type.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

bool is_restriction(Parser& p, const Token& group) {
  Parser inner = p.enter(group);
  const Token* first = inner.peek();
  if (!first) return false;
  if (first->is_keyword("in")) return true;
  if (first->is_keyword("crate") || first->is_keyword("self") || first->is_keyword("super")) {
    return inner.peek2() == nullptr;
  }
  return false;
}

}  // namespace

Result<Visibility> read_visibility(Parser& p) {
  Visibility vis;
  if (!p.peek_keyword("pub")) return vis;
  size_t start = p.mark();
  p.next();
  const Token* group = p.peek();
  if (group && group->is_group(Delimiter::Parenthesis) && is_restriction(p, *group)) {
    const Token& g = p.next();
    Parser inner = p.enter(g);
    if (inner.eat_keyword("in")) {
      MV_TRY(read_path(inner, PathStyle::Mod));
    } else {
      inner.next();
    }
    MV_TRY(inner.expect_end());
  }
  vis.tokens = p.since(start);
  return vis;
}

}  // namespace morvith::syntax::detail
