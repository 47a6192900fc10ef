// The target feature names `dispatch!` knows, and which of them each run-time detection macro of
// the standard library accepts. The tables are generated from rustc and the standard library by
// gen/gen_target_features.py.
#pragma once

#include <string_view>
#include <vector>

namespace morvith {

// A detection macro of the standard library, and the architectures it is compiled for.
enum class Detector { X86, Aarch64 };

inline constexpr Detector kDetectors[] = {Detector::X86, Detector::Aarch64};

// True when rustc lists `name` for one of the architectures the tables cover.
bool is_known_feature(std::string_view name);

// True when the detection macro of `detector` accepts `name`.
bool detects(Detector detector, std::string_view name);

// `is_x86_feature_detected` / `is_aarch64_feature_detected`.
std::string_view detection_macro(Detector detector);
// The `target_arch` values the detector's check is compiled for.
std::vector<std::string_view> detector_arches(Detector detector);

}  // namespace morvith
