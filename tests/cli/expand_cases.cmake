# Runs morvith-expand on the files beside this one: the expansion of expand_ok.rs (uses in bodies
# and uses an expansion carries too) as the plain printer lays it out and through rustfmt (stand-ins on PATH), and the errors of
# expand_errors.rs. Invoked by ctest with -DTOOL=... -DDIR=...
execute_process(COMMAND ${TOOL} --no-rustfmt ${DIR}/expand_ok.rs RESULT_VARIABLE ok_status
                OUTPUT_VARIABLE ok_out ERROR_VARIABLE ok_err)
if(NOT ok_status EQUAL 0)
  message(FATAL_ERROR "expand_ok.rs: exit ${ok_status}: ${ok_err}")
endif()
foreach(expected "//! A file whose uses of the attributes all expand.\nuse morvith_derive::unsafe_target_feature;\n"
                 "pub fn add(x: u32, y: u32) -> u32 {\n    #[target_feature(enable = \"avx2\")]\n    unsafe fn _impl_add(x: u32, y: u32) -> u32 {\n        x + y\n    }\n"
                 "/// Sums the lanes.\npub fn sum<'a>(x: &'a [f32]) -> f32 {"
                 "unsafe fn _impl_sum<'a>(x: &'a [f32]) -> f32 {\n        x.iter().sum::<f32>()\n    }"
                 "mod outer {\n    mod k_sse2 {}\n}"
                 "impl S {\n    #[target_feature(enable = \"avx2\")]\n    unsafe fn raw(&self) {}\n}"
                 "__morvith_std::arch::is_x86_feature_detected!(\"avx2\")"
                 "return Self::scalar(self);"
                 "pub fn local() {\n    struct L;\n    impl L {\n        #[inline(always)]\n        fn m(&self) {"
                 "mod twice_sse2 {\n    pub mod inner_avx2 {"
                 "            #[target_feature(enable = \"avx2\")]\n            #[inline]\n            unsafe fn _impl_f() {\n                #[target_feature(enable = \"sse2\")]"
                 "macro_rules! later {\n    () => {\n        #[unsafe_target_feature(\"avx2\")]\n        fn in_macro() {}")
  string(FIND "${ok_out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expand_ok.rs: `${expected}` missing from:\n${ok_out}")
  endif()
endforeach()

# rustfmt, when it runs, gets the plain text on stdin and its output is printed; when it fails,
# the plain text is printed instead. The second stand-in also stops reading early.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${DIR}/fake-rustfmt/ok ${TOOL}
                        ${DIR}/expand_ok.rs RESULT_VARIABLE status OUTPUT_VARIABLE formatted)
if(NOT status EQUAL 0 OR NOT formatted STREQUAL "// formatted with --edition 2021\n${ok_out}")
  message(FATAL_ERROR "through rustfmt: exit ${status}:\n${formatted}")
endif()
foreach(fake fail absent)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${DIR}/fake-rustfmt/${fake} ${TOOL}
                          ${DIR}/expand_ok.rs RESULT_VARIABLE status OUTPUT_VARIABLE fallback
                          ERROR_VARIABLE fallback_err)
  if(NOT status EQUAL 0 OR NOT fallback STREQUAL ok_out OR NOT fallback_err STREQUAL "")
    message(FATAL_ERROR "rustfmt ${fake}: exit ${status}:\n${fallback}\n${fallback_err}")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} ${DIR}/expand_errors.rs RESULT_VARIABLE err_status
                OUTPUT_VARIABLE err_out ERROR_VARIABLE err_err)
if(err_status EQUAL 0)
  message(FATAL_ERROR "expand_errors.rs: exit 0")
endif()
set(want "${DIR}/expand_errors.rs:2:1: error: unsupported by #[unsafe_target_feature(...)]\n${DIR}/expand_errors.rs:4:1: error: unexpected end of input, expected string literal\n${DIR}/expand_errors.rs:7:34: error: missing the last arm `_ => path`, called when no other arm is taken\n${DIR}/expand_errors.rs:9:1: error: unexpected end of input, expected item\n${DIR}/expand_errors.rs:12:1: error: expected string literal\n")
if(NOT err_err STREQUAL want)
  message(FATAL_ERROR "expand_errors.rs: got\n${err_err}\nwant\n${want}")
endif()
