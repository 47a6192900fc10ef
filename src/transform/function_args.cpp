/*
 * Checks each argument of a function, then writes it in three forms: for the outer signature, for
 * the inner signature and for the call between them. The three lists grow in step, so one index
 * means the same argument in each. A name introduced in the outer form has to be the one the call
 * form uses.
 */
#include "transform/function_args.h"

#include <string>

#include "error.h"

namespace morvith {

using namespace syntax;

namespace {

constexpr const char* kPutOnImpl =
    "unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`";

SyntaxError unsupported_at(SpanId span) {
  return SyntaxError::at(span, kUnsupported);
}

// The order picks the error when several apply: `#[a] self: T` outside an impl is reported at the
// attribute.
Status check_receiver(const FnArg& arg, bool has_impl) {
  if (!arg.attrs.empty()) return unsupported_at(arg.attrs.front().span());
  if (arg.colon) return unsupported_at(arg.colon->span());
  if (!has_impl) return SyntaxError::at(arg.span(), kPutOnImpl);
  return ok_status();
}

Status check_typed(const FnArg& arg) {
  if (!arg.attrs.empty()) return unsupported_at(arg.attrs.front().span());
  if (arg.pat.kind == Pattern::Kind::Other) return unsupported_at(arg.span());
  if (!arg.pat.attrs.empty()) return unsupported_at(arg.pat.attrs.front().span());
  return ok_status();
}

}  // namespace

Result<ArgumentLists> walk_arguments(TokenBuffer& buffer, const std::vector<FnArg>& args,
                                     bool has_impl) {
  ArgumentLists lists;
  for (size_t i = 0; i < args.size(); ++i) {
    const FnArg& arg = args[i];
    OuterArgument outer;
    OutStream inner, call;
    Quote o(outer.head), in(inner), c(call);
    if (arg.kind == FnArg::Kind::Receiver) {
      MV_TRY(check_receiver(arg, has_impl));
      // `mut self` binds the receiver mutably only inside the body: the outer function (and the
      // companion trait's bodiless declaration, where rustc refuses patterns) take plain `self`.
      if (arg.mut_token && !arg.ampersand) {
        o.copy(arg.self_token);
      } else {
        // `&mut self` comes here too: its `mut` belongs to the reference, not to the binding.
        o.copy(arg.tokens);
      }
      in.copy(arg.tokens);
      c.ident("self", arg.self_token.span());
    } else {
      MV_TRY(check_typed(arg));
      if (arg.pat.kind == Pattern::Kind::Ident) {
        o.copy(arg.pat.ident).copy(*arg.colon);
        c.copy(arg.pat.ident);
      } else {
        // `_` cannot be passed on in a call, so the argument is named by its index, a receiver
        // included: in `(&self, _: u8)` it becomes `__arg_1__`. The arena keeps the text alive
        // after the temporary string is gone.
        std::string_view name = buffer.arena().save("__arg_" + std::to_string(i) + "__");
        SpanId span = arg.pat.underscore.span();
        o.ident(name, span).copy(*arg.colon);
        c.ident(name, span);
      }
      // Points into `args`, which has to outlive the returned lists.
      outer.ty = &arg.ty;
      in.copy(arg.tokens);
    }
    lists.outer.push_back(std::move(outer));
    lists.inner.push_back(std::move(inner));
    lists.call.push_back(std::move(call));
  }
  return lists;
}

}  // namespace morvith
