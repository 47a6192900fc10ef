// The argument walk of the function transformation: checks each argument and builds the argument
// lists of the outer signature and of the call; the inner signature takes the arguments as
// written.
#pragma once

#include "support/error.h"
#include "support/vec.h"
#include "syntax/ast.h"
#include "syntax/output.h"
#include "syntax/result.h"

namespace morvith {

// An argument of the outer signature: a receiver as written, or `name :` and the type.
struct OuterArgument {
  syntax::OutStream head;
  const syntax::Tokens* ty = nullptr;  // null for a receiver
};

struct ArgumentLists {
  // One entry per argument, joined with `,` by the templates.
  Vec<OuterArgument> outer;
  Vec<syntax::OutStream> call;
  // The user's argument group where a list is exactly its contents, so the list crosses back as
  // one copy record instead of a rebuilt group; null where it is rebuilt. The inner list is the
  // arguments as written, so it qualifies unless the user wrote a trailing comma; the outer list
  // qualifies too when every argument is plain (`name: Type`, a receiver other than `mut self`).
  const syntax::Token* inner_group = nullptr;
  const syntax::Token* outer_group = nullptr;
};

// Walks the arguments of `sig` left to right; the first refused argument ends the walk with its
// error, `unsupported` for a form no macro forwards. Receivers are accepted only with an impl
// context (`has_impl`).
syntax::Result<ArgumentLists> walk_arguments(const syntax::Signature& sig, bool has_impl,
                                             const char* unsupported = kUnsupported);

// The outer argument list; the companion trait's declaration writes each type as `declare` does.
template <class Declare>
void outer_arguments(syntax::Quote& q, const Vec<OuterArgument>& args, Declare declare) {
  q.separated(args, ',', [&](syntax::Quote& q, const OuterArgument& arg) {
    q.append(arg.head);
    if (arg.ty) declare(q, *arg.ty);
  });
}

// `$vis fn $ident $generics ($outer_args) $output $where`: the signature of a safe function that
// forwards its arguments to another. The `fn` token and the argument parentheses carry the user's
// spans, so that the compiler lints the generated function (dead code, missing docs) as the
// function the user wrote.
void outer_signature(syntax::Quote& q, const syntax::FnItem& fn, const ArgumentLists& args);

// `($inner_args)`: the arguments of `sig` as written.
void inner_arguments(syntax::Quote& q, const syntax::Signature& sig, const ArgumentLists& args);

// `($call_args)`: the arguments forwarded by name, in order; the parentheses on `span`.
void call_arguments(syntax::Quote& q, const ArgumentLists& args,
                    syntax::SpanId span = syntax::kCallSite);

}  // namespace morvith
