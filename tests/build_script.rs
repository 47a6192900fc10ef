//! build.rs as a user meets it: the compiler is looked up as for a host build, and one that
//! cannot be run ends the build with one message naming what to install and which variable to
//! set, not a panic; so does a compiler that builds for another architecture than the host's.
//! The x86-64 levels are what rustc answers, and none when it cannot.

use std::env;
use std::path::Path;
use std::process::Command;

const VARIABLES: [&str; 4] = ["CXX_{host}", "CXX_{host_}", "HOST_CXX", "CXX"];

#[test]
fn unusable_compiler_is_one_message_naming_the_variable_it_came_from() {
    let host = host_triple();
    let name = |pattern: &str| variable(pattern, &host);
    // Each case sets the variables from the first one down to the last, each to a missing
    // program named after its variable: the most specific one set must be the one used.
    for first in 0..VARIABLES.len() {
        let mut command = cargo_build();
        for pattern in &VARIABLES[first..] {
            command.env(name(pattern), format!("morvith-missing-{}", first));
        }
        let output = command.output().expect("cargo runs");
        let stderr = String::from_utf8_lossy(&output.stderr);
        assert!(!output.status.success(), "built with a missing compiler");
        let expected = format!(
            "the C++ compiler named by {} is `morvith-missing-{}`, and it could not be run",
            name(VARIABLES[first]),
            first
        );
        assert!(stderr.contains(&expected), "{}", stderr);
        assert!(stderr.contains("Install one"), "{}", stderr);
        assert!(stderr.contains("HOST_CXX or CXX_"), "{}", stderr);
        assert_eq!(
            stderr.matches("error: morvith_derive builds").count(),
            1,
            "{}",
            stderr
        );
        assert!(!stderr.contains("panicked"), "{}", stderr);
        assert!(!stderr.contains(".cpp"), "sources listed:\n{}", stderr);
    }
}

#[cfg(unix)]
#[test]
fn a_compiler_for_another_architecture_fails_at_once_naming_host_cxx() {
    use std::fs;
    use std::os::unix::fs::PermissionsExt;
    let host = host_triple();
    // A stand-in compiler that speaks C++17 for another architecture than the host's.
    let other = if host.starts_with("x86_64") {
        "__aarch64__"
    } else {
        "__x86_64__"
    };
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR"));
    let cxx = dir.join("morvith-cross-g++");
    let script = format!(
        "#!/bin/sh\ncat >/dev/null\nprintf '#define __cplusplus 201703L\\n#define __GNUC__ 12\\n#define {} 1\\n'\n",
        other
    );
    fs::write(&cxx, script).unwrap();
    fs::set_permissions(&cxx, fs::Permissions::from_mode(0o755)).unwrap();

    let output = cargo_build().env("CXX", &cxx).output().expect("cargo runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(!output.status.success(), "built with a cross compiler");
    let expected = format!(
        "on this host ({}), but the C++ compiler named by CXX `{}` builds for",
        host,
        cxx.display()
    );
    assert!(stderr.contains(&expected), "{}", stderr);
    assert!(stderr.contains("with HOST_CXX"), "{}", stderr);
    assert!(!stderr.contains("panicked"), "{}", stderr);
    assert!(!stderr.contains(".cpp"), "sources compiled:\n{}", stderr);
}

/// A rustc that cannot say what `-C target-cpu=x86-64-vN` enables gives the engine no level, so
/// that a level is an unknown name rather than a wrong list. The header is written before the C++
/// compiler is looked for, so a missing one ends the build early.
#[cfg(unix)]
#[test]
fn levels_rustc_cannot_name_are_left_out() {
    use std::fs;
    use std::os::unix::fs::PermissionsExt;
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("levels");
    fs::create_dir_all(&dir).expect("a scratch folder");
    let rustc = option_env!("MORVITH_RUSTC").unwrap_or("rustc");
    let fake = dir.join("rustc-without-levels");
    fs::write(
        &fake,
        format!(
            "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in target-cpu=*) exit 1;; esac; done\n\
             exec '{}' \"$@\"\n",
            rustc
        ),
    )
    .expect("the stand-in is written");
    fs::set_permissions(&fake, fs::Permissions::from_mode(0o755)).expect("it can be run");

    let target = dir.join("target");
    let output = cargo_build_into(&target)
        .env("RUSTC", &fake)
        .env("CXX", "morvith-missing-levels")
        .output()
        .expect("cargo runs");
    assert!(!output.status.success(), "built with a missing compiler");
    let mut headers = Vec::new();
    for entry in fs::read_dir(target.join("debug").join("build")).expect("build folders") {
        let header = entry
            .expect("an entry")
            .path()
            .join("out/generated/x86_levels.inc");
        if header.exists() {
            headers.push(fs::read_to_string(header).expect("the header reads"));
        }
    }
    assert_eq!(headers.len(), 1, "{:?}", headers);
    assert!(
        !headers[0].contains('{'),
        "a level without rustc's answer:\n{}",
        headers[0]
    );
}

/// `cargo build` of this package into a private target folder, with every compiler variable
/// cleared.
fn cargo_build() -> Command {
    cargo_build_into(&Path::new(env!("CARGO_TARGET_TMPDIR")).join("build-script"))
}

/// The same into `target`.
fn cargo_build_into(target: &Path) -> Command {
    let cargo = env::var("CARGO").unwrap_or_else(|_| "cargo".to_string());
    let manifest = Path::new(env!("CARGO_MANIFEST_DIR")).join("Cargo.toml");
    let mut command = Command::new(cargo);
    command
        .args(["build", "--offline", "--quiet", "--manifest-path"])
        .arg(manifest)
        .arg("--target-dir")
        .arg(target);
    let host = host_triple();
    for pattern in VARIABLES {
        command.env_remove(variable(pattern, &host));
    }
    command
}

/// The variable `pattern` names for `host`.
fn variable(pattern: &str, host: &str) -> String {
    pattern
        .replace("{host_}", &host.replace('-', "_"))
        .replace("{host}", host)
}

/// The host triple, as `rustc -vV` reports it.
fn host_triple() -> String {
    let rustc = option_env!("MORVITH_RUSTC").unwrap_or("rustc");
    let output = Command::new(rustc).arg("-vV").output().expect("rustc runs");
    String::from_utf8_lossy(&output.stdout)
        .lines()
        .find_map(|line| line.strip_prefix("host: "))
        .expect("rustc -vV names the host")
        .to_string()
}
