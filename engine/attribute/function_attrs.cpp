#include "attribute/function_attrs.h"

#include "support/error.h"
#include "syntax/cursor.h"

namespace morvith {

using namespace syntax;

namespace {

enum class Verdict { Consume, Keep, Refuse };

// `inline(always)`: the group holds exactly the identifier `always`.
bool holds_always(const Attribute& attr) {
  Cursor c = attr.list_contents();
  const Token* t = c.peek();
  if (!t || !t->is_ident() || t->text != "always") return false;
  c.next();
  return c.at_end();
}

Verdict judge(const Attribute& attr, SortedAttributes& sorted) {
  const Path& path = attr.path;
  switch (attr.shape) {
    case Attribute::Shape::Path:
      if (is_path_eq(path, "inline")) {
        sorted.inline_hint = true;
        if (!sorted.plain_inline && !attr.is_inner()) sorted.plain_inline = &attr;
        return Verdict::Consume;
      }
      if (is_path_eq(path, "test")) {
        sorted.test_gate = true;
        return Verdict::Keep;
      }
      return is_path_eq(path, "rustfmt::skip") ? Verdict::Keep : Verdict::Refuse;
    case Attribute::Shape::List:
      if (is_inline_always(attr)) {
        sorted.inline_hint = true;
        return Verdict::Consume;
      }
      if (is_path_eq(path, "cfg") || is_path_eq(path, "allow") || is_path_eq(path, "deny")) {
        return Verdict::Keep;
      }
      return Verdict::Refuse;
    case Attribute::Shape::NameValue:
      return is_path_eq(path, "doc") ? Verdict::Keep : Verdict::Refuse;
  }
  return Verdict::Refuse;
}

}  // namespace

bool is_inline_always(const Attribute& attr) {
  return attr.shape == Attribute::Shape::List && is_path_eq(attr.path, "inline") &&
         holds_always(attr);
}

Result<SortedAttributes> sort_attributes(const std::vector<Attribute>& outer,
                                         const std::vector<Attribute>& inner) {
  SortedAttributes sorted;
  for (const std::vector<Attribute>* list : {&outer, &inner}) {
    for (const Attribute& attr : *list) {
      switch (judge(attr, sorted)) {
        case Verdict::Consume:
          break;
        case Verdict::Keep:
          (list == &outer ? sorted.kept_outer : sorted.kept_inner).push_back(&attr);
          break;
        case Verdict::Refuse:
          return SyntaxError::at(attr.span(), kUnsupported);
      }
    }
  }
  return sorted;
}

}  // namespace morvith
