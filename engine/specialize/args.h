// The argument list of `unsafe_target_feature_specialize`: string literals,
// `conditional("features", condition...)` forms and at most one `dispatch(fallback = path)`,
// separated by commas.
#pragma once

#include <optional>

#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/cursor.h"

namespace morvith {

namespace kw {

// The keyword `conditional` (not raw: `r#conditional` is an ordinary identifier).
struct conditional {
  syntax::SpanId span = syntax::kCallSite;

  static bool peek(const syntax::Cursor& cursor);
  static syntax::Result<conditional> parse(syntax::Cursor& cursor);
  static const char* display() { return "`conditional`"; }
};

}  // namespace kw

// The inside of `conditional(...)`: the feature literal, `,`, and every remaining token.
struct Conditional {
  syntax::Token lit;
  Vec<syntax::Token> condition;  // possibly empty

  static syntax::Result<Conditional> parse(syntax::Cursor& content);
};

struct SpecializeArg {
  syntax::Token plain;                     // the plain form's literal
  std::optional<Conditional> conditional;  // present for the conditional form

  // The argument's feature literal.
  const syntax::Token& lit() const { return conditional ? conditional->lit : plain; }
  // The condition of a conditional argument (present even when empty); absent for a plain one.
  const Vec<syntax::Token>* condition() const {
    return conditional ? &conditional->condition : nullptr;
  }

  static syntax::Result<SpecializeArg> parse(syntax::Cursor& cursor);
};

// `dispatch(fallback = path)`: a chooser per function of the module, the path's function of the
// same name last.
struct DispatchArg {
  syntax::Token keyword;  // `dispatch`
  syntax::Path fallback;  // a module path, read as written beside the annotated module

  static syntax::Result<DispatchArg> parse(syntax::Cursor& cursor);
};

struct SpecializeArgs {
  Vec<SpecializeArg> args;  // the copies, in argument order
  std::optional<DispatchArg> dispatch;

  // Reads the list to the end of the stream in hand.
  static syntax::Result<SpecializeArgs> parse(syntax::Cursor& cursor);
};

}  // namespace morvith
