// Items: outer attributes, visibility, then the kind told by its leading keywords. Functions,
// impl blocks and modules are modelled; every other kind is read by its grammar and kept as its
// tokens; unstable forms and bodiless functions are raw-token items.
#include "syntax/grammar.h"

namespace morvith::syntax {

const char* item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Fn:
      return "fn";
    case ItemKind::Impl:
      return "impl";
    case ItemKind::Mod:
      return "mod";
    case ItemKind::Const:
      return "const";
    case ItemKind::Enum:
      return "enum";
    case ItemKind::ExternCrate:
      return "extern crate";
    case ItemKind::ForeignMod:
      return "extern block";
    case ItemKind::Macro:
      return "macro";
    case ItemKind::Static:
      return "static";
    case ItemKind::Struct:
      return "struct";
    case ItemKind::Trait:
      return "trait";
    case ItemKind::TraitAlias:
      return "trait alias";
    case ItemKind::Type:
      return "type";
    case ItemKind::Union:
      return "union";
    case ItemKind::Use:
      return "use";
    case ItemKind::Raw:
      return "raw";
  }
  // The switch has no `default`, so a compiler can warn about a kind without a case; this return
  // covers a value outside the enumerators.
  return "raw";
}

namespace detail {

namespace {

// Words that cannot be a segment of a macro's path. `self`, `super` and `crate` are left out
// because they can start one, as in `crate::m! {}`, and so are contextual words such as `union`
// and `auto`, which are ordinary names elsewhere.
bool is_strict_keyword(const Token& t) {
  static const char* const kKeywords[] = {
      "as",     "break", "const", "continue", "else",   "enum",   "extern", "false", "fn",
      "for",    "if",    "impl",  "in",       "let",    "loop",   "match",  "mod",   "move",
      "mut",    "pub",   "ref",   "return",   "static", "struct", "trait",  "true",  "type",
      "unsafe", "use",   "where", "while",    "async",  "await",  "dyn",    "Self"};
  for (const char* kw : kKeywords) {
    if (t.is_keyword(kw)) return true;
  }
  return false;
}

// A path (not starting with a strict keyword) followed by `!`: a macro invocation.
bool peek_macro(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  size_t i = 0;
  if (p.peek_puncts("::")) i = 2;
  for (;;) {
    const Token* seg = p.peek_nth(i);
    if (!seg || !seg->is_ident() || is_strict_keyword(*seg)) return false;
    const Token* a = p.peek_nth(i + 1);
    const Token* b = p.peek_nth(i + 2);
    // `a != b` also has a `!` after a name; the joint spacing and the `=` behind it tell the
    // operator from an invocation.
    if (a && a->is_punct('!')) return !(a->spacing == Spacing::Joint && b && b->is_punct('='));
    if (a && a->is_punct(':') && a->spacing == Spacing::Joint && b && b->is_punct(':')) {
      // Steps over a segment and its two colons. In `a::b!` the segment `a` is at 0, the colons at
      // 1 and 2, so `b` is looked up at 3 and its `!` at 4.
      i += 3;
      continue;
    }
    return false;
  }
}

bool kw_at(const Parser& p, size_t i, std::string_view kw) {
  const Token* t = p.peek_nth(i);
  return t && t->is_keyword(kw);
}

// Forms held as raw tokens: unstable syntax this reader does not model.
bool peek_unmodelled(const Parser& p, ItemPlace place) {
  // Decides by lookahead alone and takes nothing, so read_raw still starts at the first token of
  // the form. Every form here needs at least two tokens, and a shorter rest is left to the
  // readers.
  const Token* a = p.peek();
  const Token* b = p.peek2();
  if (!a || !b) return false;
  // Inside an impl block `default` is left to read_body_item, which keeps it as the token of a
  // modelled function. `default impl` goes to read_impl in every place.
  if (a->is_keyword("default") && place != ItemPlace::Impl && !peek_impl_start(p)) {
    return b->is_ident();  // `default fn` outside impls, `default const`, ...
  }
  if (a->is_keyword("auto") && b->is_keyword("trait")) return true;
  if (a->is_keyword("unsafe") && b->is_keyword("auto")) return true;
  if (a->is_keyword("macro") && b->is_ident()) return true;  // macros 2.0
  if (a->is_keyword("safe") && b->is_ident()) return true;   // items of `unsafe extern` blocks
  if (a->is_keyword("gen") && b->is_keyword("fn")) return true;
  if (a->is_keyword("reuse") && (b->is_ident() || b->is_punct('<') || b->is_punct(':'))) {
    return true;  // delegation
  }
  if (a->is_keyword("const") && (b->is_keyword("trait") || b->is_keyword("impl"))) return true;
  if (a->is_keyword("const") && b->is_ident()) {  // generic constants `const C<T>: ...`
    const Token* c = p.peek_nth(2);
    if (c && c->is_punct('<')) return true;
  }
  if (a->is_keyword("extern") && b->is_keyword("type")) return true;
  if (place == ItemPlace::Foreign) {
    if (a->is_keyword("type")) return true;  // extern types
    if (a->is_keyword("unsafe") && b->is_keyword("static")) return true;
  }
  return false;
}

// Only the brace group tells `extern "C" { }` from `extern "C" fn f()`, which starts with the same
// tokens. The ABI string may be absent, so the group is looked for one token later when there is
// one.
bool peek_foreign_mod(const Parser& p) {
  size_t i = kw_at(p, 0, "unsafe") ? 1 : 0;
  if (!kw_at(p, i, "extern")) return false;
  const Token* t = p.peek_nth(i + 1);
  if (t && is_string_literal(*t)) t = p.peek_nth(i + 2);
  return t && t->is_group(Delimiter::Brace);
}

// The raw extent of an unmodelled form: through the first `;` or brace group at depth 0 (angle
// brackets counted, an initialiser after `=` running to its `;`).
Status skip_raw_item(Parser& p) {
  // For `const C<T>: [u8; 2] = { 1 };` the `<` and `>` bring `angle` to 1 and back to 0, the `;`
  // inside the brackets is hidden in its group, and the `=` sets `initializer`. The braces are
  // then passed over as part of the value, and the last `;` ends the item.
  int angle = 0;
  bool initializer = false;
  for (;;) {
    const Token* t = p.peek();
    if (!t) return p.expected("expected `;`");
    if (t->is_punct(';') && (angle == 0 || initializer)) {
      p.next();
      return ok_status();
    }
    // Within a value `<` and `>` may be comparisons, so they are no longer counted, and a brace
    // group is part of an expression and not a body.
    if (initializer) {
      p.next();
      continue;
    }
    if (t->is_group(Delimiter::Brace) && angle == 0) {
      p.next();
      return ok_status();
    }
    // Arrows are passed as pairs: the `>` of `Fn() -> T` would otherwise close an angle bracket,
    // and the `=` of `=>` would start an initialiser.
    if (p.peek_puncts("->") || p.peek_puncts("=>")) {
      p.skip(2);
      continue;
    }
    if (t->is_punct('<')) ++angle;
    if (t->is_punct('>') && angle > 0) --angle;
    if (t->is_punct('=') && angle == 0 && !p.peek_puncts("==")) initializer = true;
    p.next();
  }
}

// Reads `read(p)` into an item of `kind` held as its tokens.
template <class Read>
Status read_verbatim(Parser& p, ItemNode& node, ItemKind kind, Read read) {
  // The node is set only after the read succeeds and holds just the kind. The tokens are stored by
  // read_item_into, which slices them into `item.rest`.
  MV_TRY(read(p));
  node.set(VerbatimItem{kind, std::nullopt});
  return ok_status();
}

Status read_raw(Parser& p, ItemNode& node) {
  return read_verbatim(p, node, ItemKind::Raw, skip_raw_item);
}

// The item after its outer attributes and visibility, into `node`; each modelled node is moved
// once, from its reader into the item.
Status read_body_item(Parser& p, ItemNode& node, ItemPlace place) {
  // The order of the tests matters. Macros come first, so that a contextual word used as a macro
  // name is not taken for a keyword, and the unmodelled forms come before the readers whose
  // leading keyword they share, such as `const trait` and `const C: u8`.
  const Token* a = p.peek();
  if (!a) return p.expected("expected item");
  if (peek_macro(p)) return read_verbatim(p, node, ItemKind::Macro, read_macro_item);
  if (peek_unmodelled(p, place)) return read_raw(p, node);
  if (peek_impl_start(p)) {
    Parser::Checkpoint start = p.checkpoint();
    Result<std::optional<ImplBlock>> impl = read_impl(p);
    if (!impl.ok()) return std::move(impl).failure();
    if (!*impl) {
      // read_impl may have taken `impl` and its generics before it gave up, so the raw read has to
      // go back to the start to find the extent of the whole item.
      p.rewind(start);
      return read_raw(p, node);
    }
    node.set(std::move(**impl));
    return ok_status();
  }
  // `default` is taken before the function test because peek_fn_start does not look past it. It is
  // put into the function node once that has been read.
  std::optional<Token> default_token;
  if (place == ItemPlace::Impl && a->is_keyword("default") && p.peek2() && p.peek2()->is_ident()) {
    default_token = p.next();
  }
  if (peek_fn_start(p)) {
    Result<std::optional<FnItem>> fn = read_fn(p, place);
    if (!fn.ok()) return std::move(fn).failure();
    // Here read_fn has already taken the closing `;`, so the item is complete and needs no rewind,
    // unlike an impl block.
    if (!*fn) {
      node.set(VerbatimItem{ItemKind::Raw, std::nullopt});
      return ok_status();
    }
    (*fn)->default_token = default_token;
    node.set(std::move(**fn));
    return ok_status();
  }
  // The `default` already taken is still part of the item, since the caller slices from its own
  // earlier mark. Past this line no token has been taken, so `a` is still the next one.
  if (default_token) return read_raw(p, node);  // `default const`, `default type`, ... in an impl
  if (a->is_keyword("mod") || (a->is_keyword("unsafe") && kw_at(p, 1, "mod"))) {
    Result<ModItem> mod = read_mod(p);
    if (!mod.ok()) return std::move(mod).failure();
    node.set(std::move(*mod));
    return ok_status();
  }
  if (a->is_keyword("use")) return read_verbatim(p, node, ItemKind::Use, read_use);
  if (a->is_keyword("extern") && kw_at(p, 1, "crate")) {
    return read_verbatim(p, node, ItemKind::ExternCrate, read_extern_crate);
  }
  if (peek_foreign_mod(p)) {
    MV_TRY_ASSIGN(foreign, read_foreign_mod(p));
    node.set(std::move(foreign));
    return ok_status();
  }
  // `const fn` was caught by peek_fn_start above, so a `const` that arrives here starts a
  // constant.
  if (a->is_keyword("const")) return read_verbatim(p, node, ItemKind::Const, read_const_or_static);
  if (a->is_keyword("static")) {
    return read_verbatim(p, node, ItemKind::Static, read_const_or_static);
  }
  if (a->is_keyword("struct")) {
    return read_verbatim(p, node, ItemKind::Struct, read_struct_or_union);
  }
  // `union` is a keyword only in this position, so a name must follow it.
  if (a->is_keyword("union") && p.peek2() && p.peek2()->is_ident()) {
    return read_verbatim(p, node, ItemKind::Union, read_struct_or_union);
  }
  if (a->is_keyword("enum")) return read_verbatim(p, node, ItemKind::Enum, read_enum);
  if (a->is_keyword("type")) return read_verbatim(p, node, ItemKind::Type, read_type_alias);
  if (a->is_keyword("trait") || (a->is_keyword("unsafe") && kw_at(p, 1, "trait"))) {
    MV_TRY_ASSIGN(trait, read_trait(p));
    node.set(std::move(trait));
    return ok_status();
  }
  return p.expected("expected item");
}

}  // namespace

// Reads one item in a fixed order: attributes, visibility, then the kind. Module and impl bodies
// come back here for each nested item, which is why the nesting guard stands at the top.
Status read_item_into(Parser& p, ItemPlace place, Item& item) {
  MV_NESTING_GUARD(p);
  MV_TRY_ASSIGN(attrs, read_outer_attrs(p));
  item.attrs = std::move(attrs);
  // Marked after the attributes, so `item.rest` starts at the visibility and leaves them out; they
  // are held in `item.attrs`.
  size_t start = p.mark();
  MV_TRY_ASSIGN(vis, read_visibility(p));
  if (!vis.is_private() && peek_impl_start(p)) {
    // The compiler refuses a visible impl block only after expansion; it has no place for a
    // visibility in the model, so it stays raw tokens.
    MV_TRY(read_raw(p, item.node));
  } else {
    MV_TRY(read_body_item(p, item.node, place));
  }
  item.rest = p.since(start);
  // The readers start after the visibility and never see it, so it is filled in once the node
  // exists.
  if (FnItem* fn = item.node.fn()) fn->vis = vis;
  if (ModItem* mod = item.node.mod()) mod->vis = vis;
  // A body is present only for traits and extern blocks in deep reads. Its group is the last token
  // they take, so dropping one token leaves the head: `pub trait A` for `pub trait A { }`.
  if (VerbatimItem* verbatim = item.node.verbatim(); verbatim && verbatim->body) {
    verbatim->body->head.assign(item.rest.begin(), item.rest.end() - 1);
  }
  return ok_status();
}

Result<Vec<Item>> read_items(Parser& p, ItemPlace place) {
  Vec<Item> items;
  while (!p.at_end()) MV_TRY(read_item_into(p, place, items.emplace_back()));
  return items;
}

}  // namespace detail

Result<Vec<Item>> parse_items(Cursor& cursor, const ReadOptions& options) {
  return detail::read_from(cursor, options, [](detail::Parser& p) {
    return detail::read_items(p, detail::ItemPlace::Module);
  });
}

// Accepts exactly one item: expect_end refuses tokens left after it. The parser works on `ctx`, so
// the context is declared first.
Result<Item> parse_item_stream(TokenBuffer& buffer, const Stream& stream,
                               const ReadOptions& options) {
  detail::ReadContext ctx{&buffer, options, 0};
  detail::Parser p(ctx, stream);
  Item item;
  MV_TRY(detail::read_item_into(p, detail::ItemPlace::Module, item));
  MV_TRY(p.expect_end());
  return item;
}

// Looks ahead through attributes, visibility and `unsafe` just to find `mod`, then rewinds and
// reads the item from the start. Without this first pass any other item kind would be accepted;
// with it, the error names the missing keyword.
Result<Item> parse_mod_stream(TokenBuffer& buffer, const Stream& stream,
                              const ReadOptions& options) {
  detail::ReadContext ctx{&buffer, options, 0};
  detail::Parser p(ctx, stream);
  detail::Parser::Checkpoint start = p.checkpoint();
  MV_TRY(detail::read_outer_attrs(p));
  MV_TRY(detail::read_visibility(p));
  p.eat_keyword("unsafe");
  if (!p.peek_keyword("mod")) return p.expected("expected `mod`");
  p.rewind(start);
  Item item;
  MV_TRY(detail::read_item_into(p, detail::ItemPlace::Module, item));
  MV_TRY(p.expect_end());
  return item;
}

}  // namespace morvith::syntax
