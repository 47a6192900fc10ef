// Functions: qualifiers, name, generics, arguments (receivers, typed arguments, the variadic
// part), return type, where clause, and the body, of which only the leading inner attributes are
// read: the rest of the body is never walked.
#include "syntax/grammar.h"

namespace morvith::syntax::detail {

namespace {

// `self` that is the receiver itself, not the start of a path `self::x`.
bool is_self_at(const Parser& p, size_t i) {
  const Token* t = p.peek_nth(i);
  if (!t || !t->is_keyword("self")) return false;
  const Token* a = p.peek_nth(i + 1);
  const Token* b = p.peek_nth(i + 2);
  return !(a && a->is_punct(':') && a->spacing == Spacing::Joint && b && b->is_punct(':'));
}

// (`&` lifetime?)? `mut`? `self`, after the argument's attributes.
bool peek_receiver(const Parser& p) {
  size_t i = 0;
  if (p.peek_punct('&')) {
    ++i;
    const Token* quote = p.peek_nth(i);
    if (quote && quote->is_punct('\'')) i += 2;
  }
  const Token* t = p.peek_nth(i);
  if (t && t->is_keyword("mut")) ++i;
  return is_self_at(p, i);
}

Status read_receiver(Parser& p, FnArg& arg) {
  arg.kind = FnArg::Kind::Receiver;
  if (p.peek_punct('&')) {
    arg.ampersand = p.next();
    if (p.peek_lifetime()) {
      size_t start = p.mark();
      p.skip(2);
      arg.lifetime = p.since(start);
    }
  }
  if (p.peek_keyword("mut")) arg.mut_token = p.next();
  arg.self_token = p.next();
  if (p.peek_single_colon()) {
    arg.colon = p.next();
    MV_TRY_ASSIGN(ty, read_type_tokens(p));
    arg.ty = std::move(ty);
  }
  return ok_status();
}

// The arguments inside the parenthesis group, with a variadic part last.
Status read_fn_args(Parser& list, Signature& sig, ItemPlace place) {
  return parse_comma_separated(list, [&sig, place](Parser& p) -> Status {
    if (!sig.variadic.empty()) return p.expected_no_prefix("unexpected token");
    size_t start = p.mark();
    FnArg arg;
    MV_TRY_ASSIGN(attrs, read_outer_attrs(p));
    arg.attrs = std::move(attrs);
    if (p.peek_puncts("...")) {
      p.skip(3);
      sig.variadic = p.since(start);
    } else if (peek_receiver(p)) {
      MV_TRY(read_receiver(p, arg));
    } else {
      Parser::Checkpoint after_attrs = p.checkpoint();
      Result<Pattern> pat = read_param_pattern(p);
      Status colon = pat.ok() ? Status(ok_status()) : Status(pat.error());
      if (pat.ok()) {
        Result<Token> c = p.parse_punct(':');
        if (c.ok()) {
          arg.colon = c.value();
        } else {
          colon = c.error();
        }
      }
      if (!colon.ok()) {
        // Trait methods of the 2015 edition may leave arguments unnamed: `fn f(u8);`.
        if (place != ItemPlace::Trait) return colon.error();
        p.rewind(after_attrs);
        MV_TRY_ASSIGN(ty, read_type_tokens(p));
        arg.ty = std::move(ty);
      } else if (p.peek_puncts("...")) {
        p.skip(3);
        sig.variadic = p.since(start);
      } else {
        arg.pat = std::move(pat).value();
        MV_TRY_ASSIGN(ty, read_type_tokens(p));
        arg.ty = std::move(ty);
      }
    }
    if (sig.variadic.empty()) {
      arg.tokens = p.since(start);
      sig.args.push_back(std::move(arg));
    }
    return ok_status();
  });
}

}  // namespace

bool peek_fn_start(const Parser& p) {
  size_t i = 0;
  auto at = [&](std::string_view kw) {
    const Token* t = p.peek_nth(i);
    return t && t->is_keyword(kw);
  };
  if (at("const")) ++i;
  if (at("async")) ++i;
  if (at("unsafe")) ++i;
  if (at("extern")) {
    ++i;
    const Token* abi = p.peek_nth(i);
    if (abi && is_string_literal(*abi)) ++i;
  }
  return at("fn");
}

Result<std::optional<FnItem>> read_fn(Parser& p, ItemPlace place) {
  std::optional<FnItem> node(std::in_place);  // built in place: a function node is large
  FnItem& fn = *node;
  Signature& sig = fn.sig;
  size_t start = p.mark();
  if (p.peek_keyword("const")) sig.const_token = p.next();
  if (p.peek_keyword("async")) sig.async_token = p.next();
  if (p.peek_keyword("unsafe")) sig.unsafe_token = p.next();
  if (p.peek_keyword("extern")) {
    sig.extern_token = p.next();
    const Token* abi = p.peek();
    if (abi && is_string_literal(*abi)) sig.abi = p.next();
  }
  MV_TRY_ASSIGN(fn_token, p.parse_keyword("fn"));
  sig.fn_token = fn_token;
  MV_TRY_ASSIGN(name, p.parse_ident());
  sig.name = name;
  MV_TRY_ASSIGN(generics, read_generics(p));
  sig.generics = std::move(generics);
  MV_TRY_ASSIGN(paren, p.parse_group(Delimiter::Parenthesis, "expected parentheses"));
  sig.paren = paren;
  Parser args = p.enter(paren);
  MV_TRY(read_fn_args(args, sig, place));
  // No argument ends with `,`: a comma taken last is the list's trailing one.
  const Token* last = args.last_taken();
  sig.args_trailing_comma = last && last->is_punct(',');
  if (p.peek_puncts("->")) {
    size_t output = p.mark();
    p.skip(2);
    MV_TRY(read_type(p));
    sig.output = p.since(output);
  }
  MV_TRY(read_where_clause(p, sig.generics));
  sig.tokens = p.since(start);

  if (p.eat_punct(';')) return std::optional<FnItem>();
  if (!p.peek_group(Delimiter::Brace)) return p.expected("expected `{` or `;`");
  fn.body = p.next();
  fn.inner_attrs = read_leading_inner_attrs(p.context(), fn.body, fn.body_rest);
  // The rest of the body is needed only to rebuild it around removed inner attributes.
  if (!fn.inner_attrs.empty()) fn.body_stream = &p.buffer().contents(fn.body);
  return node;
}

}  // namespace morvith::syntax::detail
