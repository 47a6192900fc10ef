// For choices C0..Cn-1 and the fallback F, with taken(Ci) = all(Ci's cfg conditions, every
// feature of Ci enabled at compile time):
//
//   { if false { return Ci(args); } }     for i >= 1 and F, each under the cfg where Ci resolves
//   enum __MorvithArm, static __MORVITH_ARM, fn __morvith_choose   when some Ci has a run-time
//                                          check: the cached choice (choosing_items)
//   #[cfg(C0's conditions)] #[cfg(all(target_feature = "f", ..))] { return C0(args); }
//   #[cfg(not(taken(C0)))] {
//       let __morvith_arm = the cached choice, found on the first call;
//       per detection macro that accepts every feature of C0:
//       #[cfg(C0's conditions)] #[cfg(any(target_arch = ..))]
//       { if __morvith_arm == __MorvithArm::Arm0 as usize { return C0(args); } }
//       ... C1 the same way, nested one level deeper ...
//           return F(args);
//   }
//
// `__morvith_choose` is the same nesting with `is_x86_feature_detected!("f") && ..` as the checks
// and the arm's variant as the answer. Each choice's guard names its own features once, so the
// output is linear in the choices. In every configuration exactly one `return` is reached without
// an `if`, so the function always returns: the choices behind one taken at compile time are
// compiled out, paths and all, and conditions are `#[cfg]`, never `cfg!`, for that reason. The
// `if false` references keep those compiled-out functions used (no `dead_code` a hand-written
// chooser would not draw) at no cost; each stands under the cfg where its path resolves (its
// conditions, and its architectures or its features enabled), so a path to another
// architecture's copy is never resolved.
#include "dispatch/chooser.h"

#include <string>

#include "features/target_features.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

namespace {

constexpr std::string_view kStd = "__morvith_std";
constexpr std::string_view kArms = "__MorvithArm";
constexpr std::string_view kCache = "__MORVITH_ARM";
constexpr std::string_view kChoose = "__morvith_choose";
constexpr std::string_view kArm = "__morvith_arm";

// What a walk over the choices emits at its ends: the chooser's body calls the choice, the
// choosing function (run once, its answer cached) names the choice detected.
enum class Walk { Call, Choose };

class Chooser {
 public:
  Chooser(Quote& q, const Vec<Choice>& choices, const ArgumentLists& args)
      : q_(q), choices_(choices), args_(args) {}

  void emit(SpanId body_span) {
    q_.open(Delimiter::Brace, body_span);
    bool checks = std_import();
    for (size_t i = 1; i < choices_.size(); ++i) reference(choices_[i]);
    if (checks) choosing_items();
    walk(Walk::Call, checks);
    q_.close(Delimiter::Brace);
  }

 private:
  // The nested `#[cfg]` blocks: per choice, its call where its features are enabled at compile
  // time, else its run-time checks and the next choice one level deeper; the fallback last.
  void walk(Walk mode, bool checks) {
    size_t depth = 0;
    for (size_t i = 0; i < choices_.size(); ++i) {
      const Choice& choice = choices_[i];
      if (choice.is_fallback()) {
        end(mode, choice);
        break;
      }
      gates(choice);
      q_.tokens("#[cfg(");
      enabled(choice);
      q_.tokens(")] {");
      end(mode, choice);
      q_.tokens("} #[cfg(not(");
      taken(choice);
      q_.tokens("))] {");
      ++depth;
      if (mode == Walk::Call && i == 0 && checks) cached_choice();
      for (Detector d : kDetectors) {
        if (detected(choice, d)) run_time_check(mode, i, d);
      }
    }
    for (; depth > 0; --depth) q_.close(Delimiter::Brace);
  }

  // The call of `choice`, or in the choosing function "none detected".
  void end(Walk mode, const Choice& choice) {
    if (mode == Walk::Choose) {
      q_.tokens("return").ident(kArms).tokens(":: NoneDetected as usize;");
      return;
    }
    q_.tokens("return");
    call(choice);
    q_.punct(';');
  }

  // Detection runs once per chooser: the first call finds the choice and caches it, later calls
  // load it and branch, so a call costs an atomic load and a compare per arm, without the
  // standard library's checks per feature. The cache holds a variant of the choice enum, whose
  // `Unknown` (0) is the state before the first call; a race only computes the same answer twice.
  //
  //   enum __MorvithArm { Unknown, NoneDetected, Arm0, Arm1, .. }
  //   static __MORVITH_ARM: AtomicUsize = AtomicUsize::new(__MorvithArm::Unknown as usize);
  //   #[cold] #[inline(never)] fn __morvith_choose() -> usize { the walk with detection }
  void choosing_items() {
    arch_gate();
    q_.tokens("#[allow(dead_code)] enum").ident(kArms).tokens("{ Unknown, NoneDetected,");
    for (size_t i = 0; i < choices_.size(); ++i) {
      if (choices_[i].is_fallback()) continue;
      arm_variant(i);
      q_.punct(',');
    }
    q_.tokens("}");
    arch_gate();
    // Unused where the first arm is taken at compile time.
    q_.tokens("#[allow(dead_code)] static").ident(kCache).punct(':');
    atomic_path().tokens("AtomicUsize =");
    atomic_path().tokens("AtomicUsize :: new(").ident(kArms).tokens(":: Unknown as usize);");
    arch_gate();
    q_.tokens("#[allow(dead_code)] #[cold] #[inline(never)] fn").ident(kChoose).tokens("()");
    q_.punct('-', Spacing::Joint).punct('>').tokens("usize {");
    walk(Walk::Choose, true);
    q_.tokens("}");
  }

  // `let __morvith_arm = the cached choice, found first if need be;`
  void cached_choice() {
    arch_gate();
    q_.tokens("#[allow(unused_variables)] let").ident(kArm).tokens(": usize = { let").ident(kArm);
    q_.tokens("=").ident(kCache).tokens(". load(");
    relaxed();
    q_.tokens("); if").ident(kArm);
    equals();
    q_.ident(kArms).tokens(":: Unknown as usize { let").ident(kArm).tokens("=").ident(kChoose);
    q_.tokens("();").ident(kCache).tokens(". store(").ident(kArm).punct(',');
    relaxed();
    q_.tokens(");").ident(kArm).tokens("} else {").ident(kArm).tokens("} };");
  }

  void equals() { q_.punct('=', Spacing::Joint).punct('='); }
  Quote& atomic_path() { return q_.ident(kStd).tokens(":: sync :: atomic ::"); }
  void relaxed() { atomic_path().tokens("Ordering :: Relaxed"); }
  void arm_variant(size_t i) { q_.ident(q_.out().save("Arm" + std::to_string(i))); }

  // `#[cfg(any(target_arch = .., ..))]` over the architectures whose detection some arm uses.
  void arch_gate() {
    q_.tokens("#[cfg(any(");
    bool first = true;
    for (Detector d : kDetectors) {
      if (!used(d)) continue;
      if (!first) q_.punct(',');
      first = false;
      arch_list(d);
    }
    q_.tokens("))]");
  }

  bool used(Detector d) const {
    for (const Choice& choice : choices_) {
      if (!choice.is_fallback() && detected(choice, d)) return true;
    }
    return false;
  }

  static bool detected(const Choice& choice, Detector d) {
    for (const std::string& f : *choice.features) {
      if (!detects(d, f)) return false;
    }
    return true;
  }

  // The one name of the standard library, so that a crate without it gets one error; true when
  // some arm has a run-time check.
  bool std_import() {
    bool any = false;
    for (Detector d : kDetectors) any |= used(d);
    if (!any) return false;
    arch_gate();
    q_.tokens("#[allow(unused_imports)] use :: std as").ident(kStd).tokens(";");
    return true;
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
      if (!is_any_target_feature(f)) return void(q.tokens("any()"));  // detected only: never on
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
    if (choice.is_unsafe) q_.tokens("unsafe {", choice.call_span);
    q_.append(choice.path);
    call_arguments(q_, args_, choice.call_span);
    if (choice.is_unsafe) q_.tokens("}");
  }

  // The choice's run-time check on the architectures of `d`: a compare with the cached choice in
  // the body, the detection itself in the choosing function.
  void run_time_check(Walk mode, size_t i, Detector d) {
    const Choice& choice = choices_[i];
    gates(choice);
    q_.tokens("#[cfg(any(");
    arch_list(d);
    q_.tokens("))] { if");
    if (mode == Walk::Call) {
      q_.ident(kArm);
      equals();
      q_.ident(kArms).tokens("::");
      arm_variant(i);
      q_.tokens("as usize { return");
      call(choice);
      q_.tokens("; } }");
      return;
    }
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
    q_.tokens("{ return").ident(kArms).tokens("::");
    arm_variant(i);
    q_.tokens("as usize; } }");
  }

  Quote& q_;
  const Vec<Choice>& choices_;
  const ArgumentLists& args_;
};

}  // namespace

Vec<Choice> choices_of(const Vec<Arm>& arms) {
  Vec<Choice> choices(arms.size());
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

void emit_chooser(Quote& q, const Vec<Choice>& choices, const ArgumentLists& args,
                  SpanId body_span) {
  Chooser(q, choices, args).emit(body_span);
}

}  // namespace morvith
