//! The release assembly of a `dispatch!` function: built with the first arm's features enabled,
//! it calls that arm's copy directly, with no detection and no other copy left; built without
//! them, it reads its cached choice (which shows the inspection can see one) and leaves the
//! detection to the out-of-line function that fills the cache.

use std::fs;
use std::path::Path;
use std::process::{Command, Stdio};

use super::{proc_macro_library, rustc_program};

/// The assembly of `symbol`, from its label to the end of its function.
fn function_body<'a>(asm: &'a str, symbol: &str) -> &'a str {
    let label = format!("\n{}:", symbol);
    let start = asm
        .find(&label)
        .unwrap_or_else(|| panic!("no `{}` in the assembly", symbol));
    let body = &asm[start + label.len()..];
    &body[..body.find(".cfi_endproc").unwrap_or(body.len())]
}

fn assembly(out: &Path, macros: &Path, name: &str, target_feature: Option<&str>) -> String {
    let fixture = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/asm/dispatch_avx2_fma.rs");
    let asm = out.join(format!("{}.s", name));
    let mut extern_arg = std::ffi::OsString::from("morvith_derive=");
    extern_arg.push(macros);
    let mut cmd = Command::new(rustc_program());
    cmd.args([
        "--edition",
        "2021",
        "--crate-type",
        "lib",
        "--crate-name",
        name,
    ])
    .args(["-C", "opt-level=3", "-C", "codegen-units=1", "--emit"])
    .arg(format!("asm={}", asm.display()))
    .arg("--extern")
    .arg(extern_arg)
    .arg(&fixture)
    .stdin(Stdio::null());
    if let Some(features) = target_feature {
        cmd.arg("-C").arg(format!("target-feature={}", features));
    }
    let output = cmd.output().unwrap();
    assert!(
        output.status.success(),
        "{}",
        String::from_utf8_lossy(&output.stderr)
    );
    fs::read_to_string(asm).unwrap()
}

#[test]
fn release_build_with_the_features_calls_their_copy_directly() {
    let out = Path::new(env!("CARGO_TARGET_TMPDIR")).join("asm");
    fs::create_dir_all(&out).unwrap();
    let macros = proc_macro_library(&out);

    let enabled = assembly(&out, &macros, "enabled", Some("+avx2,+fma"));
    let body = function_body(&enabled, "morvith_dispatched");
    assert!(body.contains("morvith_copy_avx2_fma"), "{}", body);
    for left_out in [
        "morvith_copy_sse4_1",
        "morvith_copy_scalar",
        "std_detect",
        "cpuid",
        "__MORVITH_ARM",
        "__morvith_choose",
    ] {
        assert!(
            !body.contains(left_out),
            "`{}` left in:\n{}",
            left_out,
            body
        );
    }

    let plain = assembly(&out, &macros, "plain", None);
    let body = function_body(&plain, "morvith_dispatched");
    for copy in [
        "morvith_copy_avx2_fma",
        "morvith_copy_sse4_1",
        "morvith_copy_scalar",
    ] {
        assert!(body.contains(copy), "`{}` missing in:\n{}", copy, body);
    }
    assert!(body.contains("__MORVITH_ARM"), "{}", body);
    assert!(!body.contains("std_detect"), "{}", body);
}
