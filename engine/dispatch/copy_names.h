// What `dispatch!` can see of an arm's soundness: a path through a module named as a copy made for
// some features (`kernel_avx2_fma::dot`) must be taken only where the CPU has them all, so the arm
// must check them, itself or through features that imply them. Anything else an arm calls stays
// the user's promise.
#pragma once

#include <optional>
#include <string_view>

#include "dispatch/arms.h"
#include "features/feature_literal.h"
#include "features/target_features.h"
#include "support/vec.h"
#include "syntax/result.h"

namespace morvith {

// The features `segment` names a copy made for, as the family spells copy names: the longest run
// of its trailing `_`-separated pieces, one piece at least left for the module, that reads as
// names of the family's target features or levels with `.` and `-` written `_` (`sse4_1` is
// `sse4.1`); levels stand for their features. None when no run reads (`blur_crc` on x86).
std::optional<FeatureList> copy_features(std::string_view segment, Family family);

// The features of `needed` that a CPU of `family` with every feature of `checked` need not have.
FeatureList unchecked_features(Family family, const FeatureList& checked,
                               const FeatureList& needed);

// The first arm, `_` aside, whose path goes through a module named as a copy made for features
// the arm does not check, in a family whose names all its features are: an error at that segment.
syntax::Status check_copy_paths(const Vec<Arm>& arms);

}  // namespace morvith
