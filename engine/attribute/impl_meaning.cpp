#include "attribute/impl_meaning.h"

#include "syntax/printer.h"
#include "syntax/reader.h"

namespace morvith {

using namespace syntax;

namespace {

// Past this many definitions inside one another a `Self::Name` is copied as written: only a
// cycle of definitions, which the compiler refuses anyway, gets that far.
constexpr int kMaxDefinitionDepth = 16;
// Group nesting past which a type is taken as written. The reader bounds a type's own nesting,
// but an array length or a const block argument is one group holding anything, to any depth, and
// the walks below must not recurse without bound.
constexpr int kMaxGroupDepth = kMaxNesting;

bool is_path_sep(const Token* t, const Token* end) {
  return end - t >= 2 && t[0].is_punct(':') && t[0].spacing == Spacing::Joint && t[1].is_punct(':');
}

bool is_self_type(const Token& t) {
  return t.is_keyword("Self");
}

// A `>` that closes angle brackets: one right after a joint `-` is an arrow (`Fn() -> T`).
bool closes_angle(const Token* prev, const Token& t) {
  return t.is_punct('>') && !(prev && prev->is_punct('-') && prev->spacing == Spacing::Joint);
}

// Past the `<...>` that opens at `t`, or null when it does not close.
const Token* skip_angles(const Token* t, const Token* end) {
  int depth = 0;
  for (const Token* prev = nullptr; t != end; prev = t++) {
    if (t->is_punct('<')) {
      ++depth;
    } else if (closes_angle(prev, *t) && --depth == 0) {
      return t + 1;
    }
  }
  return nullptr;
}

// The segments of a trait path, generic arguments left out; false for any other form
// (`Fn(A) -> B` sugar, a qualified path).
bool read_trait_segments(const Tokens& path, std::vector<Token>& segments, bool& leading_colon) {
  const Token* t = path.data();
  const Token* end = t + path.size();
  if (is_path_sep(t, end)) {
    leading_colon = true;
    t += 2;
  }
  for (;;) {
    if (t == end || !t->is_ident()) return false;
    segments.push_back(*t++);
    if (is_path_sep(t, end) && end - t > 2 && t[2].is_punct('<')) t += 2;  // `Trait::<T>`
    if (t != end && t->is_punct('<')) {
      t = skip_angles(t, end);
      if (t == nullptr) return false;
    }
    if (t == end) return true;
    if (!is_path_sep(t, end)) return false;
    t += 2;
  }
}

// Whether tokens name a lifetime only by elision (`'_`, `&T`), or with `objects`, hold a trait
// object, whose lifetime is chosen by where it stands. Looks into groups; groups nested too deep
// to look into count as naming one.
bool has_chosen_lifetimes(const ImplBlock& block, const Token* t, const Token* end, bool objects,
                          int depth = 0) {
  for (; t != end; ++t) {
    if (t->is_punct('\'') && t + 1 != end && t[1].is_keyword("_")) return true;
    if (t->is_punct('&') && (t + 1 == end || !t[1].is_punct('\''))) return true;
    if (objects && (t->is_keyword("dyn") || t->is_keyword("impl"))) return true;
    if (t->is_group()) {
      if (depth >= kMaxGroupDepth) return true;
      const Stream& inner = block.contents(*t);
      const Token* b = inner.tokens.data();
      if (has_chosen_lifetimes(block, b, b + inner.tokens.size(), objects, depth + 1)) return true;
    }
  }
  return false;
}

// `Name` in upper camel case (`Item`, `BlockSize`; not `N` or `SIZE`), the form of a type's name
// rather than a constant's.
bool is_camel_case(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// Calls `each` for every token of [begin, end) and of the groups inside, to any depth, without
// recursion: a body may nest deeper than the stack allows.
template <class Each>
void for_each_token(const ImplBlock& block, const Token* begin, const Token* end, Each each) {
  std::vector<std::pair<const Token*, const Token*>> pending{{begin, end}};
  while (!pending.empty()) {
    auto [t, e] = pending.back();
    pending.pop_back();
    each(t, e);
    for (; t != e; ++t) {
      if (!t->is_group()) continue;
      const Stream& inner = block.contents(*t);
      const Token* b = inner.tokens.data();
      pending.emplace_back(b, b + inner.tokens.size());
    }
  }
}

// Past the references in front of a type: `&`, `&&`, lifetimes, `mut`.
const Token* skip_references(const Token* t, const Token* end) {
  while (t != end) {
    if (t->is_punct('&') || t->is_keyword("mut")) {
      ++t;
    } else if (t->is_punct('\'') && t + 1 != end && t[1].is_ident()) {
      t += 2;
    } else {
      break;
    }
  }
  return t;
}

// `Self`, `&Self`, `&mut Self`: kept in their form.
bool is_lone_self(const Token* begin, const Token* end) {
  const Token* ty = skip_references(begin, end);
  return end - ty == 1 && is_self_type(*ty);
}

// A `+` outside angle brackets: a definition such as `dyn A + Send` then needs parentheses
// wherever it replaces a path.
bool has_top_level_plus(const Token* t, const Token* end) {
  int depth = 0;
  for (const Token* prev = nullptr; t != end; prev = t++) {
    if (t->is_punct('<')) ++depth;
    if (closes_angle(prev, *t) && depth > 0) --depth;
    if (depth == 0 && t->is_punct('+')) return true;
  }
  return false;
}

// Whether `tokens` name one of the parameters of `generics`, looking into groups.
bool names_a_parameter(const ImplBlock& block, const Tokens& tokens, const Generics& generics) {
  bool found = false;
  for_each_token(block, tokens.data(), tokens.data() + tokens.size(),
                 [&](const Token* t, const Token* e) {
                   for (; t != e && !found; ++t) {
                     if (!t->is_ident()) continue;
                     for (const GenericParam& param : generics.params) {
                       found |= t->text == param.name.back().text;
                     }
                   }
                 });
  return found;
}

}  // namespace

ImplMeaning::ImplMeaning(const ImplBlock& block) : block_(block) {
  if (!block.trait_path.empty()) {
    std::vector<Token> segments;
    bool leading = false;
    bool plain = read_trait_segments(block.trait_path, segments, leading);
    if (plain && segments.size() > 1) {
      import_ = std::move(segments);
      import_leading_colon_ = leading;
    }
    const Token* path = block.trait_path.data();
    trait_nameable_ = plain &&
                      !has_chosen_lifetimes(block, path, path + block.trait_path.size(), false) &&
                      !names_a_parameter(block, block.trait_path, block.generics);
    read_own_types();
    if (trait_nameable_) {
      for (const ImplItem& item : block.items) {
        if (!item.fn) continue;
        const Tokens& sig = item.fn->sig.tokens;
        read_named_types(sig.data(), sig.data() + sig.size(), false);
        read_named_types(&item.fn->body, &item.fn->body + 1, true);
      }
    }
  }
  const Token* ty = block.self_ty.data();
  self_nameable_ = !has_chosen_lifetimes(block, ty, ty + block.self_ty.size(), true);
}

// `type Name = Type;` items; generic ones (`type Name<'a> = ...`) and those with a where clause
// are left alone.
void ImplMeaning::read_own_types() {
  for (const ImplItem& item : block_.items) {
    const Tokens& rest = item.rest;
    if (item.fn || rest.size() < 5) continue;
    if (!rest[0].is_keyword("type") || !rest[1].is_ident() || !rest[2].is_punct('=') ||
        !rest.back().is_punct(';')) {
      continue;
    }
    const Token* begin = rest.data() + 3;
    const Token* end = rest.data() + rest.size() - 1;
    bool has_where = false;
    for (const Token* t = begin; t != end; ++t) has_where |= t->is_keyword("where");
    if (!has_where) types_.push_back(AssocType{rest[1], &item, begin, end});
  }
}

// `Self::Name::...` anywhere, and in a signature also `Self::Name` with a camel-case name that
// is not called (`Self::Variant(..)` of an enum is a value).
void ImplMeaning::read_named_types(const Token* begin, const Token* end, bool in_body) {
  for_each_token(block_, begin, end, [&](const Token* t, const Token* e) {
    for (; t != e; ++t) {
      if (!is_self_type(*t) || !is_path_sep(t + 1, e) || e - t < 4 || !t[3].is_ident()) continue;
      const Token& name = t[3];
      const Token* after = t + 4;
      bool projected = is_path_sep(after, e);
      bool typed = !in_body && is_camel_case(name.name()) &&
                   (after == e || !(after->is_group(Delimiter::Parenthesis) ||
                                    after->is_group(Delimiter::Brace) || after->is_punct('<')));
      if ((projected || typed) && !assoc_type(name.name())) types_.push_back(AssocType{name});
    }
  });
}

void ImplMeaning::print_trait_import(Quote& q) const {
  if (import_.empty()) return;
  q.tokens("#[allow(unused_imports)] use");
  if (import_leading_colon_) q.tokens("::");
  for (size_t i = 0; i < import_.size(); ++i) {
    if (i > 0) q.tokens("::");
    q.copy(import_[i]);
  }
  q.tokens("as _;");
}

void ImplMeaning::print_type_aliases(Quote& q, const Token& method) const {
  for (const AssocType& type : types_) {
    if (type.item) continue;
    q.tokens("#[allow(type_alias_bounds, non_camel_case_types)] type")
        .ident(q.out().save(alias_name(type, method)), type.name.span())
        .tokens("< __S: ?Sized +");
    print(q, block_.trait_path);
    q.tokens("> = __S ::").copy(type.name).tokens(";");
  }
}

void ImplMeaning::print_type_declarations(Quote& q) const {
  for (const AssocType& type : types_) {
    if (type.item) print(q, type.item->attrs);
    q.tokens("type").copy(type.name).tokens(": ?Sized;");
  }
}

void ImplMeaning::print_type_definitions(Quote& q, const Token& method) const {
  for (const AssocType& type : types_) {
    if (type.item) {
      print(q, type.item->attrs);
      print(q, type.item->rest);
    } else {
      q.tokens("type").copy(type.name).tokens("=");
      print_alias_use(q, type, method, false);
      q.tokens(";");
    }
  }
}

std::string ImplMeaning::alias_name(const AssocType& type, const Token& method) {
  return "__Impl_" + std::string(method.name()) + "__" + std::string(type.name.name());
}

void ImplMeaning::print_alias_use(Quote& q, const AssocType& type, const Token& method,
                                  bool self_type) const {
  q.ident(q.out().save(alias_name(type, method)), type.name.span()).tokens("<");
  if (self_type) {
    print(q, block_.self_ty);
  } else {
    q.tokens("Self");
  }
  q.tokens(">");
}

void ImplMeaning::print_declared_type(Quote& q, const Tokens& ty, const Token& method) const {
  const Token* begin = ty.data();
  print_rewritten(q, begin, begin + ty.size(), method, true, 0);
}

bool ImplMeaning::declares_as_written(const Tokens& ty) const {
  const Token* begin = ty.data();
  const Token* end = begin + ty.size();
  const Token* after_refs = nullptr;
  return is_lone_self(begin, end) ||
         (!whole_path(begin, end, after_refs) && !needs_rewrite(begin, end));
}

void ImplMeaning::print_declared_output(Quote& q, const Tokens& output, const Token& method) const {
  // `-` `>` then the type.
  if (output.size() < 2) {
    print(q, output);
    return;
  }
  q.copy(output.data(), output.data() + 2);
  const Token* begin = output.data() + 2;
  print_rewritten(q, begin, output.data() + output.size(), method, true, 0);
}

const ImplMeaning::AssocType* ImplMeaning::assoc_type(std::string_view name) const {
  for (const AssocType& type : types_) {
    if (type.name.name() == name) return &type;
  }
  return nullptr;
}

const ImplMeaning::AssocType* ImplMeaning::self_path(const Token* at, const Token* end,
                                                     size_t& taken) const {
  taken = 0;
  if (!is_path_sep(at + 1, end) || end - at < 4 || !at[3].is_ident()) return nullptr;
  const Token* after = at + 4;
  if (after != end && (after->is_punct('<') || is_path_sep(after, end))) return nullptr;
  const AssocType* type = assoc_type(at[3].name());
  // The trait's own types are written out only where the self type can be.
  if (type && !type->item && !self_nameable_) return nullptr;
  if (type) taken = 4;
  return type;
}

const ImplMeaning::AssocType* ImplMeaning::whole_path(const Token* begin, const Token* end,
                                                      const Token*& ty) const {
  ty = skip_references(begin, end);
  size_t taken = 0;
  const AssocType* type = ty != end && is_self_type(*ty) ? self_path(ty, end, taken) : nullptr;
  return type && ty + taken == end ? type : nullptr;
}

bool ImplMeaning::needs_rewrite(const Token* begin, const Token* end, int depth) const {
  for (const Token* t = begin; t != end; ++t) {
    if (is_self_type(*t)) {
      size_t taken = 0;
      if (self_path(t, end, taken)) return true;
      if (self_nameable_ && !is_path_sep(t + 1, end)) return true;
    } else if (t->is_group() && depth < kMaxGroupDepth) {
      const Stream& inner = block_.contents(*t);
      const Token* b = inner.tokens.data();
      if (needs_rewrite(b, b + inner.tokens.size(), depth + 1)) return true;
    }
  }
  return false;
}

void ImplMeaning::print_rewritten(Quote& q, const Token* begin, const Token* end,
                                  const Token& method, bool whole, int depth) const {
  auto definition = [&](const AssocType& type, bool as_whole) {
    if (!type.item) {
      print_alias_use(q, type, method, true);
      return;
    }
    if (depth >= kMaxDefinitionDepth) {
      q.copy(type.begin, type.end);
      return;
    }
    bool wrap = !as_whole && has_top_level_plus(type.begin, type.end);
    if (wrap) q.open(Delimiter::Parenthesis);
    print_rewritten(q, type.begin, type.end, method, as_whole, depth + 1);
    if (wrap) q.close(Delimiter::Parenthesis);
  };

  if (whole) {
    // `Self`, `&Self`, `&mut Self` keep their form; `-> Self::Output` is its definition, which
    // stands whole in turn.
    if (is_lone_self(begin, end)) {
      q.copy(begin, end);
      return;
    }
    const Token* ty = nullptr;
    if (const AssocType* type = whole_path(begin, end, ty)) {
      q.copy(begin, ty);
      definition(*type, ty == begin);
      return;
    }
  }
  if (!needs_rewrite(begin, end)) {
    q.copy(begin, end);
    return;
  }
  for (const Token* t = begin; t != end;) {
    if (is_self_type(*t)) {
      size_t taken = 0;
      if (const AssocType* type = self_path(t, end, taken)) {
        definition(*type, false);
        t += taken;
        continue;
      }
      if (self_nameable_ && !is_path_sep(t + 1, end)) {
        print(q, block_.self_ty);
        ++t;
        continue;
      }
    } else if (t->is_group() && depth < kMaxGroupDepth) {
      const Stream& inner = block_.contents(*t);
      const Token* b = inner.tokens.data();
      const Token* e = b + inner.tokens.size();
      if (needs_rewrite(b, e)) {
        q.open(t->delimiter, t->span());
        print_rewritten(q, b, e, method, false, depth + 1);
        q.close(t->delimiter);
        ++t;
        continue;
      }
    }
    q.copy(*t);
    ++t;
  }
}

}  // namespace morvith
