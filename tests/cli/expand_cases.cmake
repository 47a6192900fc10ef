# Runs morvith-expand on the files beside this one: the expansion of expand_ok.rs, the errors of
# expand_errors.rs. Invoked by ctest with -DTOOL=... -DDIR=...
execute_process(COMMAND ${TOOL} ${DIR}/expand_ok.rs RESULT_VARIABLE ok_status OUTPUT_VARIABLE ok_out
                ERROR_VARIABLE ok_err)
if(NOT ok_status EQUAL 0)
  message(FATAL_ERROR "expand_ok.rs: exit ${ok_status}: ${ok_err}")
endif()
foreach(expected "unsafe fn _impl_add" "mod k_sse2" "#[inline(always)]"
                 "#[target_feature(enable = \"avx2\")]\n    unsafe fn raw"
                 "is_x86_feature_detected !(\"avx2\")" "return Self:: scalar(self);")
  string(FIND "${ok_out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expand_ok.rs: `${expected}` missing from:\n${ok_out}")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} ${DIR}/expand_errors.rs RESULT_VARIABLE err_status
                OUTPUT_VARIABLE err_out ERROR_VARIABLE err_err)
if(err_status EQUAL 0)
  message(FATAL_ERROR "expand_errors.rs: exit 0")
endif()
set(want "${DIR}/expand_errors.rs:2:1: error: unsupported by #[unsafe_target_feature(...)]\n${DIR}/expand_errors.rs:4:1: error: unexpected end of input, expected string literal\n${DIR}/expand_errors.rs:7:34: error: missing the last arm `_ => path`, called when no other arm is taken\n${DIR}/expand_errors.rs:9:1: error: unexpected end of input, expected item\n")
if(NOT err_err STREQUAL want)
  message(FATAL_ERROR "expand_errors.rs: got\n${err_err}\nwant\n${want}")
endif()
