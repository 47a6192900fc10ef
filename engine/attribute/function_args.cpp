/*
 * Checks a function's arguments in one pass and prepares the token streams from which its outer
 * signature and the forwarding call are printed. walk_arguments does all the checking and fills
 * ArgumentLists; the printing functions rely on that and check nothing again. The lists point into
 * the Signature they were built from, so it must outlive them and stay in place.
 */
#include "attribute/function_args.h"

#include <string>

#include "support/error.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

namespace {

constexpr const char* kPutOnImpl =
    "unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`";

// The form is checked before the context, so `self: Box<Self>` outside an impl is reported as
// unsupported at its colon, not with the advice to move the attribute.
Status check_receiver(const FnArg& arg, bool has_impl, const char* unsupported) {
  if (!arg.attrs.empty()) return SyntaxError::at(arg.attrs.front().span(), unsupported);
  if (arg.colon) return SyntaxError::at(arg.colon->span(), unsupported);
  if (!has_impl) return SyntaxError::at(arg.span(), kPutOnImpl);
  return ok_status();
}

Status check_typed(const FnArg& arg, const char* unsupported) {
  if (!arg.attrs.empty()) return SyntaxError::at(arg.attrs.front().span(), unsupported);
  // Must be refused here, since walk_arguments takes every pattern that is not an identifier for
  // `_` and reads its underscore token.
  if (arg.pat.kind == Pattern::Kind::Other) return SyntaxError::at(arg.span(), unsupported);
  if (!arg.pat.attrs.empty()) return SyntaxError::at(arg.pat.attrs.front().span(), unsupported);
  return ok_status();
}

void as_written(Quote& q, const Tokens& ty) {
  print(q, ty);
}

}  // namespace

Result<ArgumentLists> walk_arguments(const Signature& sig, bool has_impl, const char* unsupported) {
  const Vec<FnArg>& args = sig.args;
  ArgumentLists lists;
  bool plain = true;  // every outer argument as written
  for (size_t i = 0; i < args.size(); ++i) {
    const FnArg& arg = args[i];
    OuterArgument outer;
    OutStream call;
    Quote o(outer.head), c(call);
    if (arg.kind == FnArg::Kind::Receiver) {
      MV_TRY(check_receiver(arg, has_impl, unsupported));
      // `mut self` binds the receiver mutably only inside the body: the outer function (and the
      // companion trait's bodiless declaration, where rustc refuses patterns) take plain `self`.
      if (arg.mut_token && !arg.ampersand) {
        o.copy(arg.self_token);
        plain = false;
      } else {
        // `&mut self` also lands here: its `mut` is part of the receiver's type and has to stay.
        o.copy(arg.tokens);
      }
      c.ident("self", arg.self_token.span());
    } else {
      MV_TRY(check_typed(arg, unsupported));
      if (arg.pat.kind == Pattern::Kind::Ident) {
        o.copy(arg.pat.ident).copy(*arg.colon);
        c.copy(arg.pat.ident);
        // `mut x: u32` becomes `x: u32` outside and `x` in the call. The user's group still
        // contains the `mut`, so the outer list has to be rebuilt.
        plain = plain && !arg.pat.ref_token && !arg.pat.mut_token && arg.pat.subpattern.empty();
      } else {
        // `_` cannot be passed on as a value, so the argument gets a name from its position,
        // counting a receiver. For `(a: u8, _: u16)` the outer list has `__arg_1__: u16` and the
        // call passes `a, __arg_1__`.
        plain = false;
        // Each stream keeps its own copy of the name: either may outlive the other.
        std::string name = "__arg_" + std::to_string(i) + "__";
        SpanId span = arg.pat.underscore.span();
        o.ident(outer.head.save(name), span).copy(*arg.colon);
        c.ident(call.save(name), span);
      }
      outer.ty = &arg.ty;
    }
    lists.outer.push_back(std::move(outer));
    lists.call.push_back(std::move(call));
  }
  // A variadic is kept apart from sig.args, so a list built from those would not equal the group.
  if (!sig.args_trailing_comma && sig.variadic.empty()) {
    lists.inner_group = &sig.paren;
    if (plain) lists.outer_group = &sig.paren;
  }
  return lists;
}

// Prints no `const`, `async`, `unsafe` or `extern`, so callers must deal with those markers
// themselves.
void outer_signature(Quote& q, const FnItem& fn, const ArgumentLists& args) {
  const Signature& sig = fn.sig;
  print(q, fn.vis.tokens);
  q.copy(sig.fn_token).copy(sig.name);
  print_generics_declaration(q, sig.generics);
  if (args.outer_group) {
    q.copy(*args.outer_group);
  } else {
    q.open(Delimiter::Parenthesis, sig.paren.span());
    outer_arguments(q, args.outer, as_written);
    q.close(Delimiter::Parenthesis);
  }
  print(q, sig.output);
  print_where_clause(q, sig.generics);
}

void inner_arguments(Quote& q, const Signature& sig, const ArgumentLists& args) {
  if (args.inner_group) {
    q.copy(*args.inner_group);
    return;
  }
  q.open(Delimiter::Parenthesis);
  // Taken from the signature, not from args.outer, because the body needs the original patterns,
  // such as `mut x`.
  q.separated(sig.args, ',', [](Quote& q, const FnArg& arg) { q.copy(arg.tokens); });
  q.close(Delimiter::Parenthesis);
}

void call_arguments(Quote& q, const ArgumentLists& args, SpanId span) {
  q.open(Delimiter::Parenthesis, span);
  q.separated(args.call, ',', [](Quote& q, const OutStream& s) { q.append(s); });
  q.close(Delimiter::Parenthesis);
}

}  // namespace morvith
