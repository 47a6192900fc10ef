// For arms A0..An-1 and the fallback, with taken(Ai) = all(Ai's cfg conditions, every feature of
// Ai enabled at compile time):
//
//   #[cfg(not(any(taken(A0), .., taken(Ai-1))))] #[cfg(Ai's conditions)]
//   #[cfg(all(target_feature = "f", ..))]
//   { return path_i(args); }
//   ... and, per detection macro that accepts every feature of Ai,
//   #[cfg(not(any(taken(A0), .., taken(Ai-1))))] #[cfg(Ai's conditions)]
//   #[cfg(not(all(target_feature = "f", ..)))] #[cfg(any(target_arch = ..))]
//   { if __morvith_std::arch::is_x86_feature_detected!("f") && .. { return path_i(args); } }
//   #[cfg(not(any(taken(A0), .., taken(An-1))))] { return fallback(args); }
//
// For every configuration exactly one `{ return ...; }` block without `if` is compiled, so the
// function always returns, and nothing after it is compiled: the arms behind an arm taken at
// compile time are compiled out, paths and all (a path to another architecture's copy is never
// resolved). Conditions are `#[cfg]`, never `cfg!`, for that reason.
#include "dispatch/chooser.h"

#include "features/target_features.h"
#include "syntax/printer.h"

namespace morvith {

using namespace syntax;

namespace {

constexpr std::string_view kStd = "__morvith_std";

class Chooser {
 public:
  Chooser(Quote& q, const std::vector<Arm>& arms, const ArgumentLists& args)
      : q_(q), arms_(arms), args_(args) {}

  void emit(SpanId body_span) {
    q_.open(Delimiter::Brace, body_span);
    std_import();
    for (size_t i = 0; i < arms_.size(); ++i) {
      const Arm& arm = arms_[i];
      if (arm.is_fallback()) {
        not_taken_before(i);
        returning_call(arm);
        continue;
      }
      not_taken_before(i);
      print(q_, arm.cfgs);
      q_.tokens("#[cfg(");
      enabled(arm);
      q_.tokens(")]");
      returning_call(arm);
      for (Detector d : kDetectors) {
        if (detected(arm, d)) run_time_check(i, d);
      }
    }
    q_.close(Delimiter::Brace);
  }

 private:
  static bool detected(const Arm& arm, Detector d) {
    for (const std::string& f : arm.features) {
      if (!detects(d, f)) return false;
    }
    return true;
  }

  // The one name of the standard library, so that a crate without it gets one error.
  void std_import() {
    bool first = true;
    for (Detector d : kDetectors) {
      bool used = false;
      for (const Arm& arm : arms_) used |= !arm.is_fallback() && detected(arm, d);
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

  void feature_string(const Arm& arm, const std::string& feature) {
    q_.string_lit(q_.out().save(feature), arm.head.span());
  }

  // `all(target_feature = "f", ..)`
  void enabled(const Arm& arm) {
    q_.tokens("all(");
    q_.separated(arm.features, ',', [&](Quote& q, const std::string& f) {
      if (!is_any_target_feature(f)) return void(q.tokens("any()"));  // detected only: never on
      q.tokens("target_feature =");
      feature_string(arm, f);
    });
    q_.tokens(")");
  }

  // `all(all(cfg condition), .., all(target_feature = "f", ..))`, or the last part alone
  void taken(const Arm& arm) {
    if (arm.cfgs.empty()) return enabled(arm);
    q_.tokens("all(");
    for (const Attribute& cfg : arm.cfgs) {
      q_.ident("all", cfg.path.tokens.front().span());
      q_.copy(cfg.list_group).punct(',');
    }
    enabled(arm);
    q_.tokens(")");
  }

  void not_taken_before(size_t i) {
    if (i == 0) return;
    q_.tokens("#[cfg(not(any(");
    for (size_t j = 0; j < i; ++j) {
      if (j > 0) q_.punct(',');
      taken(arms_[j]);
    }
    q_.tokens(")))]");
  }

  // `path(args)`, the parentheses on the path's last token so that rustc's errors about the
  // call (an `unsafe fn` called, a wrong argument type) point at the arm.
  void call(const Arm& arm) {
    if (arm.is_unsafe) q_.tokens("unsafe {", arm.path.tokens.front().span());
    q_.copy(arm.path.tokens);
    call_arguments(q_, args_, arm.path.tokens.back().span());
    if (arm.is_unsafe) q_.tokens("}");
  }

  // `{ return path(args); }`
  void returning_call(const Arm& arm) {
    q_.tokens("{ return");
    call(arm);
    q_.tokens("; }");
  }

  void run_time_check(size_t i, Detector d) {
    const Arm& arm = arms_[i];
    not_taken_before(i);
    print(q_, arm.cfgs);
    q_.tokens("#[cfg(not(");
    enabled(arm);
    q_.tokens("))] #[cfg(any(");
    arch_list(d);
    q_.tokens("))] { if");
    bool first = true;
    for (const std::string& f : arm.features) {
      if (!first) q_.punct('&', Spacing::Joint).punct('&');
      first = false;
      // On the literal's span, so that rustc's errors about the check (a name this standard
      // library does not know, or marks unstable) point at the arm.
      const SpanId at = arm.head.span();
      q_.ident(kStd, at).tokens(":: arch ::", at).ident(detection_macro(d), at).tokens("!(", at);
      feature_string(arm, f);
      q_.tokens(")", at);
    }
    q_.tokens("{ return");
    call(arm);
    q_.tokens("; } }");
  }

  Quote& q_;
  const std::vector<Arm>& arms_;
  const ArgumentLists& args_;
};

}  // namespace

void emit_chooser(Quote& q, const std::vector<Arm>& arms, const ArgumentLists& args,
                  SpanId body_span) {
  Chooser(q, arms, args).emit(body_span);
}

}  // namespace morvith
