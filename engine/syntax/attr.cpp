// Attributes: `#[path]`, `#[path(...)]` (any delimiter), `#[path = value]`, and their inner
// forms `#![...]`.
#include "syntax/grammar.h"

namespace morvith::syntax {
namespace detail {

namespace {

// The contents of the bracket group: the path, then nothing, one delimited group, or `=` and a
// value running to the end of the group.
Status read_attribute_contents(Parser& inner, Attribute& attr) {
  attr.store = &inner.buffer();
  MV_TRY_ASSIGN(path, read_path(inner, PathStyle::Mod));
  attr.path = std::move(path);
  if (inner.at_end()) {
    attr.shape = Attribute::Shape::Path;
    return ok_status();
  }
  const Token& t = *inner.peek();
  if (t.is_group() && !t.is_group(Delimiter::None)) {
    attr.shape = Attribute::Shape::List;
    attr.list_group = inner.next();
    return inner.expect_end();
  }
  if (inner.peek_single_eq()) {
    inner.next();
    if (inner.at_end()) return inner.expected("expected expression");
    attr.shape = Attribute::Shape::NameValue;
    size_t start = inner.mark();
    while (!inner.at_end()) inner.next();
    attr.value = inner.since(start);
    return ok_status();
  }
  return inner.expect_end();
}

Result<Attribute> read_attribute(Parser& p, bool inner_style) {
  Attribute attr;
  attr.pound = p.next();
  if (inner_style) attr.bang = p.next();
  MV_TRY_ASSIGN(bracket, p.parse_group(Delimiter::Bracket, "expected `[`"));
  attr.bracket = bracket;
  Parser inner = p.enter(bracket);
  MV_TRY(read_attribute_contents(inner, attr));
  return attr;
}

bool peek_outer_attr(const Parser& p) {
  const Token* next = p.peek2();
  return p.peek_punct('#') && next && next->is_group(Delimiter::Bracket);
}

bool peek_inner_attr(const Parser& p) {
  const Token* after = p.peek_nth(2);
  const Token* bang = p.peek2();
  return p.peek_punct('#') && bang && bang->is_punct('!') && after &&
         after->is_group(Delimiter::Bracket);
}

}  // namespace

Result<Vec<Attribute>> read_outer_attrs(Parser& p) {
  Vec<Attribute> attrs;
  while (peek_outer_attr(p)) {
    MV_TRY_ASSIGN(attr, read_attribute(p, false));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

Result<Vec<Attribute>> read_inner_attrs(Parser& p) {
  Vec<Attribute> attrs;
  while (peek_inner_attr(p)) {
    MV_TRY_ASSIGN(attr, read_attribute(p, true));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

Vec<Attribute> read_leading_inner_attrs(ReadContext& ctx, const Token& group, size_t& rest) {
  Vec<Attribute> attrs;
  size_t i = 0;
  for (;;) {
    const Vec<Token>& tokens = ctx.buffer->head(group, i + 3).tokens;
    if (!(i + 2 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].is_punct('!') &&
          tokens[i + 2].is_group(Delimiter::Bracket))) {
      break;
    }
    Attribute attr;
    attr.pound = tokens[i];
    attr.bang = tokens[i + 1];
    attr.bracket = tokens[i + 2];
    Parser inner(ctx, ctx.buffer->contents(attr.bracket));
    if (!read_attribute_contents(inner, attr).ok()) break;
    attrs.push_back(std::move(attr));
    i += 3;
  }
  rest = i;
  return attrs;
}

}  // namespace detail

Cursor Attribute::list_contents() const {
  MV_CHECK(shape == Shape::List && store != nullptr,
           "list contents of an attribute without a list");
  return Cursor(*store, store->contents(list_group));
}

Result<Vec<Attribute>> parse_outer_attrs(Cursor& cursor) {
  return detail::read_from(cursor, {}, detail::read_outer_attrs);
}

Result<Vec<Attribute>> parse_inner_attrs(Cursor& cursor) {
  return detail::read_from(cursor, {}, detail::read_inner_attrs);
}

}  // namespace morvith::syntax
