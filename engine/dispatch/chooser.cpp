// For choices C0..Cn-1 and the fallback F, with taken(Ci) = all(Ci's cfg conditions, every
// feature of Ci enabled at compile time):
//
//   { if false { return Ci(args); } }     for i >= 1 and F, each under the cfg where Ci resolves
//   #[cfg(Ci's conditions)] #[cfg(all(target_feature = "f", ..))] { return C0(args); }
//   #[cfg(not(taken(C0)))] {
//       per detection macro that accepts every feature of C0:
//       #[cfg(C0's conditions)] #[cfg(any(target_arch = ..))]
//       { if __morvith_std::arch::is_x86_feature_detected!("f") && .. { return C0(args); } }
//       ... C1 the same way, nested one level deeper ...
//           return F(args);
//   }
//
// Each choice's guard names its own features once, so the output is linear in the choices. In
// every configuration exactly one `return` is reached without an `if`, so the function always
// returns: the choices behind one taken at compile time are compiled out, paths and all, and
// conditions are `#[cfg]`, never `cfg!`, for that reason. The `if false` references keep those
// compiled-out functions used (no `dead_code` a hand-written chooser would not draw) at no cost;
// each stands under the cfg where its path resolves (its conditions, and its architectures or its
// features enabled), so a path to another architecture's copy is never resolved.
#include "dispatch/chooser.h"

#include "features/target_features.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

MV_DEFINE_OUT_OF_LINE_MEMBERS(Choice);

namespace {

constexpr std::string_view kStd = "__morvith_std";

class Chooser {
 public:
  Chooser(Quote& q, const std::vector<Choice>& choices, const ArgumentLists& args)
      : q_(q), choices_(choices), args_(args) {}

  void emit(SpanId body_span) {
    q_.open(Delimiter::Brace, body_span);
    std_import();
    for (size_t i = 1; i < choices_.size(); ++i) reference(choices_[i]);
    size_t depth = 0;
    for (const Choice& choice : choices_) {
      if (choice.is_fallback()) {
        q_.tokens("return");
        call(choice);
        q_.punct(';');
        break;
      }
      gates(choice);
      q_.tokens("#[cfg(");
      enabled(choice);
      q_.tokens(")] { return");
      call(choice);
      q_.tokens("; } #[cfg(not(");
      taken(choice);
      q_.tokens("))] {");
      ++depth;
      for (Detector d : kDetectors) {
        if (detected(choice, d)) run_time_check(choice, d);
      }
    }
    for (; depth > 0; --depth) q_.close(Delimiter::Brace);
    q_.close(Delimiter::Brace);
  }

 private:
  static bool detected(const Choice& choice, Detector d) {
    for (const std::string& f : *choice.features) {
      if (!detects(d, f)) return false;
    }
    return true;
  }

  // The one name of the standard library, so that a crate without it gets one error.
  void std_import() {
    bool first = true;
    for (Detector d : kDetectors) {
      bool used = false;
      for (const Choice& choice : choices_) used |= !choice.is_fallback() && detected(choice, d);
      if (!used) continue;
      if (first) q_.tokens("#[cfg(any(");
      if (!first) q_.punct(',');
      first = false;
      arch_list(d);
    }
    if (first) return;
    q_.tokens("))] #[allow(unused_imports)] use :: std as").ident(kStd).tokens(";");
  }

  // `target_arch = "x86", target_arch = "x86_64"`
  void arch_list(Detector d) {
    bool first = true;
    for (std::string_view arch : detector_arches(d)) {
      if (!first) q_.punct(',');
      first = false;
      q_.tokens("target_arch =").string_lit(arch);
    }
  }

  void feature_string(const Choice& choice, const std::string& feature) {
    q_.string_lit(q_.out().save(feature), choice.feature_span);
  }

  // `target_feature = "f", ..`
  void feature_conditions(const Choice& choice) {
    q_.separated(*choice.features, ',', [&](Quote& q, const std::string& f) {
      q.tokens("target_feature =");
      feature_string(choice, f);
    });
  }

  // `all(target_feature = "f", ..)`
  void enabled(const Choice& choice) {
    q_.tokens("all(");
    feature_conditions(choice);
    q_.tokens(")");
  }

  // The choice's own `#[cfg]` gates: its attributes as written, and its condition.
  void gates(const Choice& choice) {
    if (choice.cfgs) print(q_, *choice.cfgs);
    if (choice.condition) {
      q_.tokens("#[").ident("cfg", choice.feature_span).tokens("(");
      q_.copy(*choice.condition).tokens(")]");
    }
  }

  // `all(all(cfg condition), .., target_feature = "f", ..)`
  void taken(const Choice& choice) {
    q_.tokens("all(");
    if (choice.cfgs) {
      for (const Attribute& cfg : *choice.cfgs) {
        q_.ident("all", cfg.path.tokens.front().span());
        q_.copy(cfg.list_group).punct(',');
      }
    }
    if (choice.condition) q_.tokens("all(").copy(*choice.condition).tokens("),");
    feature_conditions(choice);
    q_.tokens(")");
  }

  // `{ if false { return path(args); } }` where the path resolves.
  void reference(const Choice& choice) {
    if (!choice.is_fallback()) {
      gates(choice);
      q_.tokens("#[cfg(any(");
      for (Detector d : kDetectors) {
        if (!detected(choice, d)) continue;
        arch_list(d);
        q_.punct(',');
      }
      enabled(choice);
      q_.tokens("))]");
    }
    q_.tokens("{ if false { return");
    call(choice);
    q_.tokens("; } }");
  }

  // `path(args)`, the parentheses on the call span so that rustc's errors about the call (an
  // `unsafe fn` called, a wrong argument type) point at the arm. An `unsafe` choice is called
  // inside `unsafe { }`: every call stands where the choice's features are enabled at compile
  // time or were just detected, and the arm's `unsafe` is the user's promise that the function
  // needs nothing more than them.
  void call(const Choice& choice) {
    if (choice.is_unsafe) q_.tokens("unsafe {");
    q_.append(choice.path);
    call_arguments(q_, args_, choice.call_span);
    if (choice.is_unsafe) q_.tokens("}");
  }

  void run_time_check(const Choice& choice, Detector d) {
    gates(choice);
    q_.tokens("#[cfg(any(");
    arch_list(d);
    q_.tokens("))] { if");
    bool first = true;
    for (const std::string& f : *choice.features) {
      if (!first) q_.punct('&', Spacing::Joint).punct('&');
      first = false;
      // On the literal's span, so that rustc's errors about the check (a name this standard
      // library does not know, or marks unstable) point at the arm.
      const SpanId at = choice.feature_span;
      q_.ident(kStd, at).tokens(":: arch ::", at).ident(detection_macro(d), at).tokens("!(", at);
      feature_string(choice, f);
      q_.tokens(")", at);
    }
    q_.tokens("{ return");
    call(choice);
    q_.tokens("; } }");
  }

  Quote& q_;
  const std::vector<Choice>& choices_;
  const ArgumentLists& args_;
};

}  // namespace

std::vector<Choice> choices_of(const std::vector<Arm>& arms) {
  std::vector<Choice> choices(arms.size());
  for (size_t i = 0; i < arms.size(); ++i) {
    const Arm& arm = arms[i];
    Choice& choice = choices[i];
    choice.features = &arm.features;
    choice.feature_span = arm.head.span();
    choice.cfgs = &arm.cfgs;
    Quote(choice.path).copy(arm.path.tokens);
    choice.call_span = arm.path.tokens.back().span();
    choice.is_unsafe = arm.is_unsafe;
  }
  return choices;
}

void emit_chooser(Quote& q, const std::vector<Choice>& choices, const ArgumentLists& args,
                  SpanId body_span) {
  Chooser(q, choices, args).emit(body_span);
}

}  // namespace morvith
