# Runs `morvith-expand --check` on the files beside this one: every warning of
# check_warnings.rs with its place (none for its arms that check a superset of their copy's
# features), and none for expand_ok.rs. Invoked by ctest with -DTOOL=...
# -DDIR=...
set(file ${DIR}/check_warnings.rs)
execute_process(COMMAND ${TOOL} --check ${file} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
set(copies "(its copies: `sse2`, `avx2,fma`, `avx512f`)")
set(outside "warning: `for_target_feature` only acts on the direct items of a module under `unsafe_target_feature_specialize`")
string(CONCAT want
  "${file}:5:5: warning: `for_target_feature` text `avx512bw` matches no copy of module `k` ${copies}: the item is left out of all of them\n"
  "${file}:7:5: warning: `for_target_feature` text `avx2, fma` holds `,` or a space, so it matches no copy: it names one feature; write one attribute per feature\n"
  "${file}:9:5: warning: no copy of module `k` ${copies} has every feature this item's `for_target_feature` attributes name: the item is left out of all of them\n"
  "${file}:22:9: ${outside}\n"
  "${file}:27:1: warning: `unsafe_target_feature_specialize` without features makes no copy: module `empty` is left out of the program\n"
  "${file}:30:1: ${outside}\n"
  "${file}:37:9: warning: the `_` arm is called with no check, but its path names the copy of module `k` for `sse2`\n")
if(NOT status EQUAL 1 OR NOT err STREQUAL want OR NOT out STREQUAL "")
  message(FATAL_ERROR "check_warnings.rs: exit ${status}, got\n${err}\nwant\n${want}")
endif()

execute_process(COMMAND ${TOOL} --check ${DIR}/expand_ok.rs RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "expand_ok.rs: exit ${status}:\n${out}${err}")
endif()
