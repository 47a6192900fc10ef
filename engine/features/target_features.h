// The target feature names `dispatch!` knows per architecture family, which of them each run-time
// detection macro of the standard library accepts, and which features each implies. The tables
// are generated from rustc and the standard library, the current one and the crate's minimum Rust
// alike, by gen/gen_target_features.py.
#pragma once

#include <string>
#include <string_view>

#include "support/vec.h"

namespace morvith {

// A detection macro of the standard library, and the architectures it is compiled for.
enum class Detector { X86, Aarch64 };

inline constexpr Detector kDetectors[] = {Detector::X86, Detector::Aarch64};

// The architectures that share one set of target feature names.
enum class Family { X86, Aarch64, Arm, Riscv, Powerpc, Wasm, Loongarch };

inline constexpr Family kFamilies[] = {Family::X86,      Family::Aarch64, Family::Arm,
                                       Family::Riscv,    Family::Powerpc, Family::Wasm,
                                       Family::Loongarch};

// True when rustc accepts `name` in `target_feature` for the family: the names a copy is made for.
bool is_target_feature(Family family, std::string_view name);

// True when `name` is a `target_feature` name of some family: only those can be enabled at compile
// time (`cfg(target_feature = "pmull")` never holds, and rustc warns about it).
bool is_any_target_feature(std::string_view name);

// True when `name` is a `target_feature` name of the family or one its detection macro accepts
// (`pmull` on aarch64).
bool is_family_feature(Family family, std::string_view name);

// The family's `target_feature` names, sorted.
Vec<std::string_view> target_feature_names(Family family);

// The families in which every feature of `features` is a name (none when they mix families).
Vec<Family> families_of(const Vec<std::string>& features);

// True when `name` is a feature of some family.
bool is_known_feature(std::string_view name);

// True when a CPU of the family that has `feature` has `other` too (`avx2` has `sse4.1`), as
// rustc enables `other` with `feature`; true for the same name.
bool implies(Family family, std::string_view feature, std::string_view other);

// True when the detection macro of `detector` accepts `name`.
bool detects(Detector detector, std::string_view name);

// `is_x86_feature_detected` / `is_aarch64_feature_detected`.
std::string_view detection_macro(Detector detector);
// The `target_arch` values the detector's check is compiled for.
Vec<std::string_view> detector_arches(Detector detector);

}  // namespace morvith
