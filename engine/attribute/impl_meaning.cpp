#include "attribute/impl_meaning.h"

#include <algorithm>
#include <unordered_set>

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

// Past the item that starts at `t` inside a body (`fn name`, `impl`, `struct`, `enum`, `union`,
// `trait`, `mod`): past its first brace group or `;`. Null when no item starts there: a `fn`
// followed by its arguments is a function pointer type.
const Token* past_nested_item(const Token* t, const Token* end) {
  bool named = t + 1 != end && t[1].is_ident();
  bool item = t->is_keyword("impl") ||
              (named && (t->is_keyword("fn") || t->is_keyword("struct") || t->is_keyword("enum") ||
                         t->is_keyword("union") || t->is_keyword("trait") || t->is_keyword("mod")));
  if (!item) return nullptr;
  for (++t; t != end; ++t) {
    if (t->is_group(Delimiter::Brace) || t->is_punct(';')) return t + 1;
  }
  return end;
}

// A macro call or definition: `name!(..)`, `name! {..}`, `macro_rules! name`. A macro defined
// elsewhere may write `Self::Name` into the body where no token shows it.
bool is_macro_bang(const Token* t, const Token* begin, const Token* end) {
  return t->is_punct('!') && t != begin && t[-1].is_ident() && t + 1 != end &&
         (t[1].is_group() || t[1].is_ident());
}

// Calls `each(begin, end, enter)` for [begin, end) and then for the contents of every group that
// `each` passes to `enter`, to any depth, without recursion: a body may nest deeper than the
// stack allows. Only the groups entered are fetched.
template <class Each>
void walk_levels(const ImplBlock& block, const Token* begin, const Token* end, Each each) {
  std::vector<std::pair<const Token*, const Token*>> pending{{begin, end}};
  auto enter = [&](const Token& group) {
    const Stream& inner = block.contents(group);
    const Token* b = inner.tokens.data();
    pending.emplace_back(b, b + inner.tokens.size());
  };
  while (!pending.empty()) {
    auto [b, e] = pending.back();
    pending.pop_back();
    each(b, e, enter);
  }
}

// Calls `each(t, end)` for every `Self` of [begin, end) and of the groups inside. In a body
// (`in_body`) the items nested in it are passed over unopened, and `macros` is set where it
// calls one.
template <class Each>
void for_each_self(const ImplBlock& block, const Token* begin, const Token* end, bool in_body,
                   bool& macros, Each each) {
  walk_levels(block, begin, end, [&](const Token* b, const Token* e, auto& enter) {
    for (const Token* t = b; t != e;) {
      if (t->is_group()) {
        enter(*t);
      } else if (is_self_type(*t)) {
        each(t, e);
      } else if (in_body && t->is_ident()) {
        if (const Token* past = past_nested_item(t, e)) {
          t = past;
          continue;
        }
      } else if (in_body && is_macro_bang(t, b, e)) {
        macros = true;
      }
      ++t;
    }
  });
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

// Past `&Self`, `&'a mut Self` at `t`, or null for anything else.
const Token* past_referenced_self(const Token* t, const Token* end) {
  if (!t->is_punct('&')) return nullptr;
  const Token* ty = skip_references(t, end);
  return ty != end && is_self_type(*ty) && !is_path_sep(ty + 1, end) ? ty + 1 : nullptr;
}

// A `:` that is not part of a `::`.
bool is_lone_colon(const Token* prev, const Token* t, const Token* end) {
  return t->is_punct(':') && !is_path_sep(t, end) &&
         !(prev && prev->is_punct(':') && prev->spacing == Spacing::Joint);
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
  std::unordered_set<std::string_view> names;
  for (const GenericParam& param : generics.params) names.insert(param.name.back().text);
  bool found = false;
  walk_levels(block, tokens.data(), tokens.data() + tokens.size(),
              [&](const Token* t, const Token* e, auto& enter) {
                for (; t != e && !found; ++t) {
                  if (t->is_group()) enter(*t);
                  found = t->is_ident() && names.count(t->text) != 0;
                }
              });
  return found;
}

// Whether an item carries `#[cfg]` or `#[cfg_attr]`, which may leave it out of the build.
bool is_gated(const ImplItem& item) {
  for (const Attribute& attr : item.attrs) {
    if (is_path_eq(attr.path, "cfg") || is_path_eq(attr.path, "cfg_attr")) return true;
  }
  return false;
}

}  // namespace

ImplMeaning::ImplMeaning(const ImplBlock& block) : block_(block) {
  const Token* ty = block.self_ty.data();
  self_nameable_ = !has_chosen_lifetimes(block, ty, ty + block.self_ty.size(), true);
  const_self_ = self_nameable_ && block.generics.params.empty();
  if (block.trait_path.empty()) return;

  std::vector<Token> segments;
  bool leading = false;
  bool plain = read_trait_segments(block.trait_path, segments, leading);
  if (plain && segments.size() > 1) {
    import_ = std::move(segments);
    import_leading_colon_ = leading;
  }
  const Token* path = block.trait_path.data();
  trait_qualifiable_ = !has_chosen_lifetimes(block, path, path + block.trait_path.size(), false);
  trait_nameable_ =
      plain && trait_qualifiable_ && !names_a_parameter(block, block.trait_path, block.generics);
  read_own_types();
  if (types_.empty() && !trait_nameable_) return;

  // The names each method uses, resolved once every method has added the types it names.
  struct Used {
    const FnItem* fn;
    std::vector<std::string_view> names;
    bool all;
  };
  std::vector<Used> methods;
  for (const ImplItem& item : block.items) {
    if (!item.fn) continue;
    Used& used = methods.emplace_back(Used{&*item.fn, {}, false});
    read_method(*item.fn, trait_nameable_, used.names, used.all);
  }
  for (AssocType& type : types_) {
    if (!type.item) continue;
    bool macros = false;
    for_each_self(block, type.begin, type.end, false, macros, [&](const Token* t, const Token* e) {
      if (e - t >= 4 && is_path_sep(t + 1, e) && t[3].is_ident()) {
        if (const AssocType* named = assoc_type(t[3].name())) {
          type.names.push_back(static_cast<uint32_t>(named - types_.data()));
        }
      }
    });
  }
  for (uint32_t i = 0; i < types_.size(); ++i) all_types_.types.push_back(i);

  std::vector<uint32_t> marks(types_.size(), 0);
  uint32_t stamp = 0;
  for (Used& used : methods) {
    Reach& reach = reach_[used.fn];
    if (used.all) {
      reach = all_types_;
      continue;
    }
    ++stamp;
    std::vector<uint32_t> work;
    auto mark = [&](uint32_t i) {
      // Every definition of the name, each under its own `#[cfg]`.
      for (uint32_t j = i; j != kNone; j = types_[j].next) {
        if (marks[j] == stamp) continue;
        marks[j] = stamp;
        work.push_back(j);
      }
    };
    for (std::string_view name : used.names) {
      auto found = by_name_.find(name);
      if (found != by_name_.end()) mark(found->second);
    }
    for (size_t k = 0; k < work.size(); ++k) {
      for (uint32_t named : types_[work[k]].names) mark(named);
    }
    std::sort(work.begin(), work.end());
    reach.types = std::move(work);
  }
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
    if (has_where) continue;
    auto [first, added] = by_name_.emplace(rest[1].name(), static_cast<uint32_t>(types_.size()));
    AssocType type;
    type.name = rest[1];
    type.item = &item;
    type.begin = begin;
    type.end = end;
    type.gated = is_gated(item);
    if (!added) {
      // A second definition of the name: the name is gated, and the new one joins its chain.
      AssocType* last = &types_[first->second];
      while (last->next != kNone) last = &types_[last->next];
      last->next = static_cast<uint32_t>(types_.size());
      types_[first->second].gated = true;
    }
    types_.push_back(std::move(type));
  }
  for (AssocType& type : types_) {
    if (type.gated) types_[by_name_[type.name.name()]].gated = true;
  }
}

void ImplMeaning::add_named_type(const Token& name) {
  if (by_name_.emplace(name.name(), static_cast<uint32_t>(types_.size())).second) {
    types_.emplace_back().name = name;
  }
}

// Every `Self::Name`; with `discover`, the trait's types among them: `Self::Name::item`
// anywhere (`Self::name::<T>` is a call), and in the signature also `Self::Name` with a
// camel-case name that is not called (`Self::Variant(..)` of an enum is a value).
void ImplMeaning::read_method(const FnItem& fn, bool discover, std::vector<std::string_view>& used,
                              bool& reaches_all) {
  for (bool in_body : {false, true}) {
    const Token* begin = in_body ? &fn.body : fn.sig.tokens.data();
    const Token* end = in_body ? &fn.body + 1 : begin + fn.sig.tokens.size();
    for_each_self(block_, begin, end, in_body, reaches_all, [&](const Token* t, const Token* e) {
      if (!is_path_sep(t + 1, e) || e - t < 4 || !t[3].is_ident()) return;
      const Token& name = t[3];
      used.push_back(name.name());
      if (!discover) return;
      const Token* after = t + 4;
      bool projected = is_path_sep(after, e) && e - after > 2 && after[2].is_ident();
      bool typed = !in_body && is_camel_case(name.name()) &&
                   (after == e || !(after->is_group(Delimiter::Parenthesis) ||
                                    after->is_group(Delimiter::Brace) || after->is_punct('<')));
      if (projected || typed) add_named_type(name);
    });
  }
}

const ImplMeaning::Reach& ImplMeaning::reach(const FnItem& method) const {
  auto found = reach_.find(&method);
  return found == reach_.end() ? all_types_ : found->second;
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

void ImplMeaning::print_type_aliases(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) continue;
    q.tokens("#[allow(type_alias_bounds, non_camel_case_types)] type")
        .ident(q.out().save(alias_name(type, method.sig.name)), type.name.span())
        .tokens("< __S: ?Sized +");
    print(q, block_.trait_path);
    q.tokens("> = __S ::").copy(type.name).tokens(";");
  }
}

void ImplMeaning::print_type_declarations(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) print(q, type.item->attrs);
    q.tokens("type").copy(type.name).tokens(": ?Sized;");
  }
}

void ImplMeaning::print_type_definitions(Quote& q, const FnItem& method) const {
  for (uint32_t i : reach(method).types) {
    const AssocType& type = types_[i];
    if (type.item) {
      print(q, type.item->attrs);
      print(q, type.item->rest);
    } else {
      q.tokens("type").copy(type.name).tokens("=");
      print_alias_use(q, type, method.sig.name, false);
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
  print_rewritten(q, begin, begin + ty.size(), method, true, Place{}, 0);
}

bool ImplMeaning::declares_as_written(const Tokens& ty) const {
  const Token* begin = ty.data();
  const Token* end = begin + ty.size();
  const Token* after_refs = nullptr;
  return is_lone_self(begin, end) ||
         (!whole_path(begin, end, after_refs) && !needs_rewrite(begin, end, Place{}));
}

void ImplMeaning::print_declared_output(Quote& q, const Tokens& output, const Token& method) const {
  // `-` `>` then the type.
  if (output.size() < 2) {
    print(q, output);
    return;
  }
  q.copy(output.data(), output.data() + 2);
  const Token* begin = output.data() + 2;
  print_rewritten(q, begin, output.data() + output.size(), method, true, Place{}, 0);
}

void ImplMeaning::print_declared_generics(Quote& q, const Generics& generics,
                                          const Token& method) const {
  print_generics_lifetimes_first(q, generics, [&](Quote& q, const GenericParam& param) {
    const Token* begin = param.declaration.data();
    print_rewritten(q, begin, begin + param.declaration.size(), method, false, Place::bound(), 0);
  });
}

// Predicates are separated by commas outside angle brackets; a predicate's bounded type ends at
// its first `:` there (a lifetime's `'a: 'b` has no `Self` either side).
void ImplMeaning::print_declared_where_clause(Quote& q, const Generics& generics,
                                              const Token& method) const {
  const Token* t = generics.where_clause.data();
  const Token* end = t + generics.where_clause.size();
  if (!needs_rewrite(t, end, Place::bound())) {
    q.copy(t, end);
    return;
  }
  q.copy(*t++);  // `where`
  while (t != end) {
    const Token* colon = nullptr;
    const Token* stop = t;
    int depth = 0;
    for (const Token* prev = nullptr; stop != end; prev = stop++) {
      if (stop->is_punct('<')) {
        ++depth;
      } else if (closes_angle(prev, *stop)) {
        depth -= depth > 0;
      } else if (depth == 0 && stop->is_punct(',')) {
        break;
      } else if (depth == 0 && !colon && is_lone_colon(prev, stop, end)) {
        colon = stop;
      }
    }
    // The bounded type is a type of the signature: `Self: Sized` keeps its form.
    if (colon) print_rewritten(q, t, colon, method, true, Place::bound(), 0);
    print_rewritten(q, colon ? colon : t, stop, method, false, Place::bound(), 0);
    if (stop != end) q.copy(*stop++);
    t = stop;
  }
}

const ImplMeaning::AssocType* ImplMeaning::assoc_type(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : &types_[found->second];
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

bool ImplMeaning::writes_self_type(const Token* t, const Token* end, Place place) const {
  return (place.in_const && const_self_) || (self_nameable_ && !is_path_sep(t + 1, end));
}

// The place inside `group`, entered from `place`: a brace group is a const expression (a const
// block argument), a bracket group one after its `;` (an array length).
ImplMeaning::Place ImplMeaning::inside(const Token& group, Place place) {
  return Place{place.in_const || group.is_group(Delimiter::Brace),
               group.is_group(Delimiter::Bracket), place.bounds};
}

bool ImplMeaning::needs_rewrite(const Token* begin, const Token* end, Place place,
                                int depth) const {
  for (const Token* t = begin; t != end; ++t) {
    if (place.array && t->is_punct(';')) place.in_const = true;
    if (const Token* past = place.bounds ? past_referenced_self(t, end) : nullptr) {
      t = past - 1;
    } else if (is_self_type(*t)) {
      size_t taken = 0;
      if (self_path(t, end, taken) || writes_self_type(t, end, place)) return true;
    } else if (t->is_group() && depth < kMaxGroupDepth) {
      const Stream& inner = block_.contents(*t);
      const Token* b = inner.tokens.data();
      if (needs_rewrite(b, b + inner.tokens.size(), inside(*t, place), depth + 1)) return true;
    }
  }
  return false;
}

void ImplMeaning::print_rewritten(Quote& q, const Token* begin, const Token* end,
                                  const Token& method, bool whole, Place place, int depth) const {
  auto definition = [&](const AssocType& type, bool as_whole) {
    if (!type.item) {
      print_alias_use(q, type, method, true);
      return;
    }
    if (type.gated && trait_qualifiable_ && self_nameable_) {
      // `<SelfType as Trait>::Name`: the compiler picks the live definition.
      q.tokens("<");
      print(q, block_.self_ty);
      q.tokens("as");
      print(q, block_.trait_path);
      q.tokens("> ::").copy(type.name);
      return;
    }
    if (depth >= kMaxDefinitionDepth) {
      q.copy(type.begin, type.end);
      return;
    }
    bool wrap = !as_whole && has_top_level_plus(type.begin, type.end);
    if (wrap) q.open(Delimiter::Parenthesis);
    Place in = place;
    in.array = false;
    print_rewritten(q, type.begin, type.end, method, as_whole, in, depth + 1);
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
  if (!needs_rewrite(begin, end, place)) {
    q.copy(begin, end);
    return;
  }
  for (const Token* t = begin; t != end;) {
    if (place.array && t->is_punct(';')) place.in_const = true;
    if (const Token* past = place.bounds ? past_referenced_self(t, end) : nullptr) {
      q.copy(t, past);
      t = past;
      continue;
    }
    if (is_self_type(*t)) {
      size_t taken = 0;
      if (const AssocType* type = self_path(t, end, taken)) {
        definition(*type, false);
        t += taken;
        continue;
      }
      if (writes_self_type(t, end, place)) {
        // `Self::N` in a const expression: `<SelfType>::N` holds for any form of the type.
        bool path = is_path_sep(t + 1, end);
        if (path) q.tokens("<");
        print(q, block_.self_ty);
        if (path) q.tokens(">");
        ++t;
        continue;
      }
    } else if (t->is_group() && depth < kMaxGroupDepth) {
      const Stream& inner = block_.contents(*t);
      const Token* b = inner.tokens.data();
      const Token* e = b + inner.tokens.size();
      Place in = inside(*t, place);
      if (needs_rewrite(b, e, in)) {
        q.open(t->delimiter, t->span());
        print_rewritten(q, b, e, method, false, in, depth + 1);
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
