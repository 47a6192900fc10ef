/*
 * Classifies a function's attributes and, on a separate path, prints single attributes with
 * `inline(always)` weakened to `inline`. For the first, sort_attributes hands each attribute to
 * judge, which notes hints in the shared SortedAttributes and returns a verdict: drop the
 * attribute, keep a pointer to it, or end the sort with an error. For the second,
 * print_for_target_feature searches a `cfg_attr` for a match before it reprints anything. The
 * search and the reprint both split entries with for_each_entry and obey the same depth limit, so
 * they agree on what changes.
 */
#include "attribute/function_attrs.h"

#include <utility>

#include "support/error.h"
#include "syntax/cursor.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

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
  // An empty group has already failed on the null token above; `inline(always,)` fails here
  // because the comma is left over.
  return c.at_end();
}

Verdict judge(const Attribute& attr, SortedAttributes& sorted) {
  const Path& path = attr.path;
  switch (attr.shape) {
    case Attribute::Shape::Path:
      if (is_path_eq(path, "inline")) {
        sorted.inline_hint = true;
        // An inner `#![inline]` sets the hint but is not recorded here, and a second outer one
        // leaves the first in place.
        if (!sorted.plain_inline && !attr.is_inner()) sorted.plain_inline = &attr;
        return Verdict::Consume;
      }
      if (is_path_eq(path, "test")) {
        sorted.test_gate = true;
        return Verdict::Keep;
      }
      return is_path_eq(path, "rustfmt::skip") ? Verdict::Keep : Verdict::Refuse;
    case Attribute::Shape::List:
      // Other arguments, such as `inline(never)`, match none of the list forms and end in Refuse.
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

// The attributes of a `cfg_attr`, after its predicate: entries of [begin, end) separated by
// top-level commas. `each(begin, end)` gets every entry, the predicate first.
template <class Each>
void for_each_entry(const Token* t, const Token* end, Each each) {
  // A group is one token, so commas inside it do not split. `a, b,` gives two entries, as the
  // trailing comma leaves `start == end`. Two adjacent commas give an empty range, so a callback
  // must check the length before it reads `begin[0]`.
  const Token* start = t;
  for (; t != end; ++t) {
    if (!t->is_punct(',')) continue;
    each(start, t);
    start = t + 1;
  }
  if (start != end) each(start, end);
}

// `inline(always)` written as tokens of a `cfg_attr`.
bool is_inline_always_entry(TokenBuffer& store, const Token* begin, const Token* end) {
  if (end - begin != 2 || !begin[0].is_ident() || begin[0].text != "inline" ||
      !begin[1].is_group(Delimiter::Parenthesis)) {
    return false;
  }
  const Vec<Token>& inner = store.contents(begin[1]).tokens;
  return inner.size() == 1 && inner[0].is_ident() && inner[0].text == "always";
}

// `cfg_attr(...)` written as tokens of a `cfg_attr`: its group, else null.
const Token* nested_cfg_attr(const Token* begin, const Token* end) {
  bool is = end - begin == 2 && begin[0].is_ident() && begin[0].text == "cfg_attr" &&
            begin[1].is_group(Delimiter::Parenthesis);
  return is ? &begin[1] : nullptr;
}

// Whether the contents of a `cfg_attr` group hold an `inline(always)`, to a bounded depth of
// nested `cfg_attr`s (deeper ones stay as written).
bool holds_inline_always(TokenBuffer& store, const Token& group, int depth) {
  const Vec<Token>& tokens = store.contents(group).tokens;
  bool found = false, predicate = true;
  for_each_entry(tokens.data(), tokens.data() + tokens.size(), [&](const Token* b, const Token* e) {
    // The exchange is true on the first call only, which skips the predicate. The test of `found`
    // keeps a later entry from overwriting a match with false.
    if (std::exchange(predicate, false) || found) return;
    const Token* nested = nested_cfg_attr(b, e);
    found = is_inline_always_entry(store, b, e) ||
            (nested && depth < kMaxNesting && holds_inline_always(store, *nested, depth + 1));
  });
  return found;
}

// The contents of a `cfg_attr` group that holds an `inline(always)`, with it written `inline`.
void print_cfg_attr_contents(Quote& q, TokenBuffer& store, const Token& group, int depth) {
  const Vec<Token>& tokens = store.contents(group).tokens;
  const Token* end = tokens.data() + tokens.size();
  bool predicate = true;
  for_each_entry(tokens.data(), end, [&](const Token* b, const Token* e) {
    const Token* nested = nested_cfg_attr(b, e);
    if (std::exchange(predicate, false)) {
      q.copy(b, e);
    } else if (is_inline_always_entry(store, b, e)) {
      // Copies the identifier without its group: `unix, inline(always), cold` comes out as `unix,
      // inline, cold`.
      q.copy(*b);
    } else if (nested && depth < kMaxNesting && holds_inline_always(store, *nested, depth + 1)) {
      // Reached only when something inside changes, so the group is reopened and printed entry by
      // entry; a nested `cfg_attr` without a match is copied whole below.
      q.copy(*b).open(Delimiter::Parenthesis, nested->span());
      print_cfg_attr_contents(q, store, *nested, depth + 1);
      q.close(Delimiter::Parenthesis);
    } else {
      q.copy(b, e);
    }
    // `e` is a comma or `end`, and `end` must not be read. A trailing comma is printed along with
    // the entry before it.
    if (e != end) q.copy(*e);  // the comma
  });
}

}  // namespace

void print_for_target_feature(Quote& q, const Attribute& attr) {
  bool always = is_inline_always(attr);
  bool cfg_attr = !always && attr.shape == Attribute::Shape::List &&
                  is_path_eq(attr.path, "cfg_attr") && attr.store &&
                  holds_inline_always(*attr.store, attr.list_group, 0);
  if (!always && !cfg_attr) {
    print(q, attr);
    return;
  }
  q.copy(attr.pound);
  if (attr.bang) q.copy(*attr.bang);
  q.open(Delimiter::Bracket, attr.bracket.span());
  // For `inline(always)` the path is all that goes between the brackets, which gives `#[inline]`.
  print(q, attr.path.tokens);
  if (cfg_attr) {
    q.open(Delimiter::Parenthesis, attr.list_group.span());
    print_cfg_attr_contents(q, *attr.store, attr.list_group, 0);
    q.close(Delimiter::Parenthesis);
  }
  q.close(Delimiter::Bracket);
}

bool is_inline_always(const Attribute& attr) {
  return attr.shape == Attribute::Shape::List && is_path_eq(attr.path, "inline") &&
         holds_always(attr);
}

// The result points into `outer` and `inner`, so both vectors must outlive it and not reallocate.
Result<SortedAttributes> sort_attributes(const Vec<Attribute>& outer, const Vec<Attribute>& inner) {
  SortedAttributes sorted;
  for (const Vec<Attribute>* list : {&outer, &inner}) {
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
