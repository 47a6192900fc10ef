// The one table of morvith-expand's modes and of the checks `--check` runs: adding either is a
// line here beside its declaration (modes.h, checks/check.h).
#include "checks/check.h"
#include "modes.h"

namespace morvith::cli {

const Vec<Mode>& modes() {
  static const Vec<Mode> list = {
      check_mode(), expand_mode(), items_mode(), roundtrip_mode(), tokens_mode(),
  };
  return list;
}

const Vec<Check>& checks() {
  static const Vec<Check> list = {
      check_dispatch_copies, check_empty_specialize, check_feature_match,
      check_feature_place,   check_feature_text,
  };
  return list;
}

}  // namespace morvith::cli
