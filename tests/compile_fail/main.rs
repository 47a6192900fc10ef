//! Compile-fail fixtures: each `tests/ui/NAME.rs` is compiled by rustc against this crate's
//! macros, and its diagnostics, one line each as `LEVEL LINE:COL MESSAGE` (the primary span;
//! `-:-` when there is none), must equal `tests/ui/NAME.expected`. Whatever rustc writes to
//! stderr outside its JSON (a panic message, for instance) shows up as a `stderr` line.
//!
//! `MORVITH_BLESS=1 cargo test --test compile_fail` rewrites the expectation files from what
//! rustc reports.

mod json;
// The assembly it reads is x86_64's.
#[cfg(target_arch = "x86_64")]
mod release_asm;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

#[test]
fn ui_fixtures_report_the_expected_diagnostics() {
    let ui = Path::new(env!("CARGO_MANIFEST_DIR"))
        .join("tests")
        .join("ui");
    let out = Path::new(env!("CARGO_TARGET_TMPDIR")).join("ui");
    fs::create_dir_all(&out).unwrap();
    let macros = proc_macro_library(&out);
    let bless = env::var_os("MORVITH_BLESS").map_or(false, |v| v == "1");

    let (fixtures, orphans) = list_fixtures(&ui);
    let mut problems: Vec<String> = orphans
        .iter()
        .map(|e| format!("{}: no fixture beside this expectation", e.display()))
        .collect();
    // Every fixture compiles at once; they are independent.
    let children: Vec<(String, Child)> = fixtures
        .iter()
        .map(|name| {
            (
                name.clone(),
                rustc(&ui, &out, &macros, &format!("{}.rs", name)),
            )
        })
        .collect();
    for (name, child) in children {
        let output = child.wait_with_output().unwrap();
        let actual = diagnostics(
            &String::from_utf8_lossy(&output.stderr),
            &format!("{}.rs", name),
        );
        let expected_path = ui.join(format!("{}.expected", name));
        if bless {
            fs::write(&expected_path, actual).unwrap();
            continue;
        }
        match fs::read_to_string(&expected_path) {
            Ok(expected) if expected == actual => {}
            Ok(expected) => problems.push(format!(
                "tests/ui/{}.rs: diagnostics differ\n--- expected\n{}--- actual\n{}",
                name, expected, actual
            )),
            Err(_) => problems.push(format!(
                "tests/ui/{}.rs: no {}.expected; rustc reports\n{}",
                name, name, actual
            )),
        }
    }
    assert!(
        problems.is_empty(),
        "\n{}\n(MORVITH_BLESS=1 cargo test --test compile_fail accepts what rustc reports)",
        problems.join("\n")
    );
}

/// The fixture names (sorted) and the expectation files that have no fixture.
fn list_fixtures(ui: &Path) -> (Vec<String>, Vec<PathBuf>) {
    let mut fixtures = Vec::new();
    let mut expectations = Vec::new();
    for entry in fs::read_dir(ui).unwrap() {
        let path = entry.unwrap().path();
        let stem = path.file_stem().unwrap().to_string_lossy().into_owned();
        match path.extension().and_then(|e| e.to_str()) {
            Some("rs") => fixtures.push(stem),
            Some("expected") => expectations.push((stem, path)),
            _ => {}
        }
    }
    fixtures.sort();
    let orphans = expectations
        .into_iter()
        .filter(|(stem, _)| !fixtures.contains(stem))
        .map(|(_, path)| path)
        .collect();
    (fixtures, orphans)
}

/// The rustc that builds this crate (recorded by build.rs), so the proc macro loads into it.
fn rustc_program() -> &'static str {
    option_env!("MORVITH_RUSTC").unwrap_or("rustc")
}

fn rustc(dir: &Path, out: &Path, macros: &Path, file: &str) -> Child {
    let mut extern_arg = std::ffi::OsString::from("morvith_derive=");
    extern_arg.push(macros);
    Command::new(rustc_program())
        .current_dir(dir)
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "lib",
            "--error-format=json",
        ])
        .args(["--emit=metadata", "--out-dir"])
        .arg(out)
        .arg("--extern")
        .arg(extern_arg)
        .arg(file)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap_or_else(|e| panic!("cannot run {}: {}", rustc_program(), e))
}

/// The folders where cargo put this test run's proc-macro library: beside the test binary, or,
/// in a build with `--target` (`target/TRIPLE/PROFILE/deps/` for the binary), in the host's
/// `target/PROFILE/deps/`.
fn library_folders() -> Vec<PathBuf> {
    let exe = env::current_exe().unwrap();
    let deps = exe.parent().unwrap().to_path_buf();
    let mut folders = vec![deps.clone()];
    let profile = deps.parent();
    if let Some(target) = profile.and_then(Path::parent).and_then(Path::parent) {
        let host = target
            .join(profile.unwrap().file_name().unwrap())
            .join("deps");
        if host != deps && host.is_dir() {
            folders.push(host);
        }
    }
    folders
}

/// The proc-macro library this test run was built against: the newest `libmorvith_derive-*`
/// of its folders that the current rustc loads (older builds by another toolchain or profile
/// may lie beside it).
fn proc_macro_library(out: &Path) -> PathBuf {
    let folders = library_folders();
    let prefix = format!("{}morvith_derive-", env::consts::DLL_PREFIX);
    let mut candidates: Vec<(std::time::SystemTime, PathBuf)> = folders
        .iter()
        .flat_map(|folder| fs::read_dir(folder).unwrap())
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| {
            let name = p.file_name().unwrap().to_string_lossy();
            name.starts_with(&prefix) && name.ends_with(env::consts::DLL_SUFFIX)
        })
        .filter_map(|p| Some((fs::metadata(&p).ok()?.modified().ok()?, p)))
        .collect();
    candidates.sort();
    let probe = out.join("probe.rs");
    fs::write(
        &probe,
        "#[allow(unused_imports)] use morvith_derive::unsafe_target_feature;\n",
    )
    .unwrap();
    for (_, library) in candidates.iter().rev() {
        let output = rustc(out, out, library, "probe.rs")
            .wait_with_output()
            .unwrap();
        if output.status.success() {
            return library.clone();
        }
    }
    panic!(
        "no morvith_derive proc-macro library in {:?} loads into {}",
        folders,
        rustc_program()
    );
}

/// rustc's diagnostics as expectation lines.
fn diagnostics(stderr: &str, fixture: &str) -> String {
    let mut lines = String::new();
    for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
        let diagnostic = match json::parse(line) {
            Ok(d) if d.get("message").is_some() => d,
            _ => {
                lines.push_str(&format!("stderr {}\n", line));
                continue;
            }
        };
        if let Some(text) = describe(&diagnostic, fixture) {
            lines.push_str(&text);
            lines.push('\n');
        }
    }
    lines
}

fn describe(d: &json::Value, fixture: &str) -> Option<String> {
    let message = d.get("message")?.as_str()?;
    let level = d.get("level").and_then(|l| l.as_str()).unwrap_or("?");
    let spans = d.get("spans").map(|s| s.as_array()).unwrap_or(&[]);
    // The closing summaries ("aborting due to ...", "N warnings emitted", "For more information").
    if level == "failure-note"
        || (spans.is_empty()
            && (message.starts_with("aborting due to") || message.ends_with("emitted")))
    {
        return None;
    }
    let code = d
        .get("code")
        .and_then(|c| c.get("code"))
        .and_then(|c| c.as_str())
        .map(|c| format!("[{}]", c))
        .unwrap_or_default();
    let primary = spans
        .iter()
        .find(|s| s.get("is_primary").and_then(|p| p.as_bool()) == Some(true));
    let at = match primary {
        Some(span) => {
            let file = span
                .get("file_name")
                .and_then(|f| f.as_str())
                .unwrap_or("?");
            let line = span.get("line_start").and_then(|l| l.as_u64()).unwrap_or(0);
            let column = span
                .get("column_start")
                .and_then(|c| c.as_u64())
                .unwrap_or(0);
            if file == fixture {
                format!("{}:{}", line, column)
            } else {
                format!("{}:{}:{}", file, line, column)
            }
        }
        None => "-:-".to_string(),
    };
    Some(format!(
        "{}{} {} {}",
        level,
        code,
        at,
        message.replace('\n', "\\n")
    ))
}
