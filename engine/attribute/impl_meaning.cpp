#include "attribute/impl_meaning.h"

#include "syntax/printer.h"
#include "syntax/reader.h"
#include "syntax/token_walk.h"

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
  return ty != end && is_self_keyword(*ty) && !is_path_sep(ty + 1, end) ? ty + 1 : nullptr;
}

// A `:` that is not part of a `::`.
bool is_lone_colon(const Token* prev, const Token* t, const Token* end) {
  return t->is_punct(':') && !is_path_sep(t, end) &&
         !(prev && prev->is_punct(':') && prev->spacing == Spacing::Joint);
}

// `Self`, `&Self`, `&mut Self`: kept in their form.
bool is_lone_self(const Token* begin, const Token* end) {
  const Token* ty = skip_references(begin, end);
  return end - ty == 1 && is_self_keyword(*ty);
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

}  // namespace

ImplMeaning::ImplMeaning(const ImplBlock& block)
    : block_(block), scope_(block), types_(block, scope_) {
  const Token* ty = block.self_ty.data();
  self_nameable_ = !has_chosen_lifetimes(block, ty, ty + block.self_ty.size(), true);
  const_self_ = self_nameable_ && block.generics.params.empty();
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

const ImplAssocTypes::AssocType* ImplMeaning::self_path(const Token* at, const Token* end,
                                                        size_t& taken) const {
  taken = 0;
  if (!is_path_sep(at + 1, end) || end - at < 4 || !at[3].is_ident()) return nullptr;
  const Token* after = at + 4;
  if (after != end && (after->is_punct('<') || is_path_sep(after, end))) return nullptr;
  const AssocType* type = types_.find(at[3].name());
  // The trait's own types are written out only where the self type can be.
  if (type && !type->item && !self_nameable_) return nullptr;
  if (type) taken = 4;
  return type;
}

const ImplAssocTypes::AssocType* ImplMeaning::whole_path(const Token* begin, const Token* end,
                                                         const Token*& ty) const {
  ty = skip_references(begin, end);
  size_t taken = 0;
  const AssocType* type = ty != end && is_self_keyword(*ty) ? self_path(ty, end, taken) : nullptr;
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
    } else if (is_self_keyword(*t)) {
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
      types_.print_alias_use(q, type, method, true);
      return;
    }
    if (type.gated && scope_.qualifiable() && self_nameable_) {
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
    if (is_self_keyword(*t)) {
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
