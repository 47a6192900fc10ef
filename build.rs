//! Compiles the C++ engine into a static library and links it with the C++ runtime, in four
//! steps (`main` reads in their order):
//!
//! 1. Find the compiler as the cc ecosystem finds it for a host build (a proc macro runs on the
//!    host): `CXX_<host triple>`, `CXX_<host_triple>`, `HOST_CXX`, then `CXX`, else `c++`; the
//!    same for `CXXFLAGS` and `AR` (else `ar`).
//! 2. Probe it: it runs, speaks C++17 and builds for the host; which C++ runtime it uses.
//! 3. Compile the engine, every `.cpp` under `engine/` (the same set CMake's `morvith_engine`
//!    holds), at the optimisation level cargo's profile gives (`OPT_LEVEL`, `DEBUG`). The
//!    sources are compiled as one unity unit per job (at most [`MAX_UNITS`]), each including a
//!    share of them, which spares parsing the shared headers again per file.
//! 4. Archive the objects and tell cargo what to link.
//!
//! Before these, the inputs generated at build time (which need only rustc) are written under
//! `OUT_DIR/generated/`: the x86-64 levels as this rustc names them.
//!
//! The decisions themselves (names, flags, the probe's reading, the split into units) are plain
//! functions in build_script/decide.rs, which tests/build_decisions.rs tests.

#[path = "build_script/decide.rs"]
mod decide;

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};
use std::thread;

use decide::Probe;

const LIBRARY: &str = "morvith_engine";
/// Each unit parses the shared headers again, so every unit costs CPU time; past 4 units the wall
/// time gained was under 0.2 s.
const MAX_UNITS: usize = 4;

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let engine = root.join("engine");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let host = env::var("HOST").unwrap_or_default();

    // Inputs generated at build time, before the compiler is looked for (they need only
    // rustc): each is written under `OUT_DIR/generated/`, which the engine includes as
    // `generated/...`.
    or_fail(write_if_changed(
        &out_dir.join("generated").join("x86_levels.inc"),
        &x86_levels_header(env::var_os("RUSTC")),
    ));

    // 1. The compiler.
    let toolchain = Toolchain::find(&host);

    // 2. The probe, before the sources are listed, so a missing compiler's message stands alone.
    let probe = or_fail(toolchain.probe(&host));

    // 3. The engine.
    let objects = out_dir.join("engine");
    if let Err(e) = fs::create_dir_all(&objects) {
        fail(&format!("cannot create {}: {}", objects.display(), e));
    }
    let mut flags = vec![
        "-std=c++17".to_string(),
        or_fail(decide::opt_flag(&env_or("OPT_LEVEL", "0"), probe.family)).to_string(),
        "-fPIC".to_string(),
        format!("-I{}", engine.display()),
        format!("-I{}", out_dir.display()),
    ];
    flags.extend(decide::debug_flag(&env_or("DEBUG", "false"), probe.family).map(String::from));
    flags.extend(
        decide::front_end_flags(&probe)
            .iter()
            .map(|flag| flag.to_string()),
    );
    // The user's flags come last, so they can override the profile's.
    flags.extend(toolchain.flags.iter().cloned());
    let sources = or_fail(engine_sources(&engine));
    let units = or_fail(write_units(&engine, &sources, &objects, jobs()));
    or_fail(compile(&toolchain.cxx, &flags, &units));

    // 4. The library.
    let library = out_dir.join(format!("lib{}.a", LIBRARY));
    or_fail(archive(&toolchain.ar, &library, &units));
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIBRARY);
    println!("cargo:rustc-link-lib=dylib={}", probe.runtime);
    // The compile-fail tests run fixtures through the very rustc that builds this crate.
    if let Some(rustc) = env::var_os("RUSTC") {
        println!("cargo:rustc-env=MORVITH_RUSTC={}", rustc.to_string_lossy());
    }
}

// --- the x86-64 levels -------------------------------------------------------------------------

/// The header the engine reads the x86-64 levels from: one `{"x86-64-vN", "f,g"},` row per level,
/// the `target_feature` values `$RUSTC --print cfg -C target-cpu=x86-64-vN` reports beyond those
/// of `x86-64`, so that a level stands for what this rustc enables (1.63 cannot enable
/// `cmpxchg16b`, `movbe` or `f16c`). No row when rustc cannot answer: the level is then an unknown
/// name, never a wrong list. CMake asks the same (gen/x86_levels.cmake).
fn x86_levels_header(rustc: Option<std::ffi::OsString>) -> String {
    fn ask(rustc: &std::ffi::OsStr, cpu: &str) -> Option<Child> {
        Command::new(rustc)
            .args([
                "--print",
                "cfg",
                "--target",
                "x86_64-unknown-linux-gnu",
                "-C",
            ])
            .arg(format!("target-cpu={}", cpu))
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::null())
            .spawn()
            .ok()
    }
    fn features(asked: Option<Child>) -> Option<Vec<String>> {
        let output = asked?.wait_with_output().ok()?;
        if !output.status.success() {
            return None;
        }
        let mut names = Vec::new();
        for line in String::from_utf8(output.stdout).ok()?.lines() {
            let name = match line.strip_prefix("target_feature=\"") {
                Some(rest) => rest.strip_suffix('"')?,
                None => continue,
            };
            // A name goes into a C++ string literal: feature names only.
            for b in name.bytes() {
                if !b.is_ascii_alphanumeric() && b != b'.' && b != b'-' && b != b'_' {
                    return None;
                }
            }
            names.push(name.to_string());
        }
        Some(names)
    }
    let mut text = String::from("// Generated by build.rs from rustc: the x86-64 levels.\n");
    let rustc = match rustc {
        Some(rustc) => rustc,
        None => return text,
    };
    // One rustc per CPU, all started before the first is read: each answer takes about 40 ms.
    const LEVELS: [&str; 3] = ["x86-64-v2", "x86-64-v3", "x86-64-v4"];
    let asked: Vec<Option<Child>> = std::iter::once("x86-64")
        .chain(LEVELS)
        .map(|cpu| ask(&rustc, cpu))
        .collect();
    let answers: Vec<Option<Vec<String>>> = asked.into_iter().map(features).collect();
    let baseline = match &answers[0] {
        Some(baseline) => baseline,
        None => return text,
    };
    for (level, answer) in LEVELS.iter().zip(&answers[1..]) {
        let mut added = Vec::new();
        for name in answer.clone().unwrap_or_default() {
            if !baseline.contains(&name) {
                added.push(name);
            }
        }
        // A level rustc does not know gives the baseline back: nothing it could stand for.
        if !added.is_empty() {
            text.push_str(&format!("{{\"{}\", \"{}\"}},\n", level, added.join(",")));
        }
    }
    text
}

/// Writes `text` to `path` unless it holds it already, so that what includes it is not rebuilt.
fn write_if_changed(path: &Path, text: &str) -> Result<(), String> {
    if fs::read_to_string(path).ok().as_deref() == Some(text) {
        return Ok(());
    }
    let written = match path.parent() {
        Some(dir) => fs::create_dir_all(dir).and_then(|_| fs::write(path, text)),
        None => fs::write(path, text),
    };
    written.map_err(|e| format!("cannot write {}: {}", path.display(), e))
}

/// Ends the build with `message`: a failure the user can act on, not a panic.
fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

/// The value, or the end of the build with the message.
fn or_fail<T>(result: Result<T, String>) -> T {
    result.unwrap_or_else(|message| fail(&message))
}

/// A variable cargo sets for build scripts, or `default` when it is missing.
fn env_or(name: &str, default: &str) -> String {
    env::var(name).unwrap_or_else(|_| default.to_string())
}

// --- 1. and 2. the toolchain -------------------------------------------------------------------

/// The C++ compiler, the flags that come with it and the archiver.
struct Toolchain {
    cxx: String,
    /// The variable `cxx` came from, for messages; `None` for the default.
    cxx_from: Option<String>,
    flags: Vec<String>,
    ar: String,
}

impl Toolchain {
    fn find(host: &str) -> Toolchain {
        let (cxx_from, cxx) = match host_var(host, "CXX") {
            Some((name, value)) => (Some(name), value),
            None => (None, "c++".to_string()),
        };
        // Words after the first are flags, as in a `ccache g++` launcher form.
        let mut words = cxx.split_whitespace().map(String::from);
        let cxx = words.next().unwrap_or_else(|| "c++".to_string());
        let mut flags: Vec<String> = words.collect();
        if let Some((_, cxxflags)) = host_var(host, "CXXFLAGS") {
            flags.extend(cxxflags.split_whitespace().map(String::from));
        }
        let ar = host_var(host, "AR").map_or_else(|| "ar".to_string(), |(_, ar)| ar);
        Toolchain {
            cxx,
            cxx_from,
            flags,
            ar,
        }
    }

    /// Runs the preprocessor on a line of C++17 and reads its predefined macros: the standard it
    /// speaks, its runtime (asked of the preprocessor, so a clang configured for libc++ by
    /// default is noticed as well as `-stdlib=libc++`), its family and its architecture.
    fn probe(&self, host: &str) -> Result<Probe, String> {
        let mut command = Command::new(&self.cxx);
        command.arg("-std=c++17").args(&self.flags);
        command.args(["-x", "c++", "-E", "-dM", "-"]);
        let output = match preprocess(&mut command, b"#include <cstddef>\n") {
            Ok(output) => output,
            Err(e) => return Err(self.unusable(host, &format!("it could not be run ({})", e))),
        };
        if !output.status.success() {
            let stderr = String::from_utf8_lossy(&output.stderr);
            let why = format!("it failed on a C++17 test:\n{}", stderr.trim_end());
            return Err(self.unusable(host, &why));
        }
        let probe = decide::read_probe(&String::from_utf8_lossy(&output.stdout));
        if probe.standard < 201703 {
            return Err(self.unusable(host, "it does not support C++17"));
        }
        if let (Some(builds_for), Some(host_arch)) = (probe.arch, decide::triple_arch(host)) {
            if builds_for != host_arch {
                return Err(self.foreign(host, builds_for));
            }
        }
        Ok(probe)
    }

    /// Where the compiler came from, for messages.
    fn named_by(&self) -> String {
        match &self.cxx_from {
            Some(name) => format!("the C++ compiler named by {}", name),
            None => "the default C++ compiler".to_string(),
        }
    }

    fn unusable(&self, host: &str, why: &str) -> String {
        format!(
            "morvith_derive builds its engine with a C++17 compiler; {} is `{}`, and {}.\n\
             Install one (g++ 8 or clang++ 7 or later, for example the `g++` or `clang` package, \
             or Xcode's command line tools), or name it with HOST_CXX or CXX_{} \
             (or CXX when not cross-compiling).",
            self.named_by(),
            self.cxx,
            why,
            host
        )
    }

    /// A cross compiler where the host's is needed: the engine runs inside the compiler, on the
    /// host, whatever the crate's target.
    fn foreign(&self, host: &str, builds_for: &str) -> String {
        format!(
            "morvith_derive's engine runs inside the Rust compiler on this host ({}), but {} \
             `{}` builds for {}.\nName a C++ compiler for the host with HOST_CXX (or CXX_{}); \
             CXX may stay the target's.",
            host,
            self.named_by(),
            self.cxx,
            builds_for,
            host
        )
    }
}

/// The value of `var` for a host build and the name it was found under; an empty value counts as
/// unset. Each name is watched, so setting any of them later reruns this script.
fn host_var(host: &str, var: &str) -> Option<(String, String)> {
    let names = decide::host_var_names(var, host);
    for name in &names {
        println!("cargo:rerun-if-env-changed={}", name);
    }
    names.into_iter().find_map(|name| {
        let value = env::var(&name).ok()?.trim().to_string();
        (!value.is_empty()).then_some((name, value))
    })
}

/// Runs the preprocessor `command` on `input`, capturing what it prints.
fn preprocess(command: &mut Command, input: &[u8]) -> std::io::Result<Output> {
    command
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped());
    let mut child = command.spawn()?;
    if let Some(mut stdin) = child.stdin.take() {
        // A compiler that stops reading early (it failed, or needs no input) says why in its
        // output and status, which are read next.
        match stdin.write_all(input) {
            Err(e) if e.kind() != std::io::ErrorKind::BrokenPipe => return Err(e),
            _ => {}
        }
    }
    child.wait_with_output()
}

// --- 3. the engine -----------------------------------------------------------------------------

/// Every `.cpp` under `engine/`, sorted, each watched along with every other file a source may
/// include (headers, generated tables).
fn engine_sources(engine: &Path) -> Result<Vec<PathBuf>, String> {
    let mut files = Vec::new();
    let mut pending = vec![engine.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let unreadable = |e: std::io::Error| format!("cannot read {}: {}", dir.display(), e);
        for entry in fs::read_dir(&dir).map_err(unreadable)? {
            let path = entry.map_err(unreadable)?.path();
            if path.is_dir() {
                pending.push(path);
            } else {
                println!("cargo:rerun-if-changed={}", path.display());
                files.push(path);
            }
        }
    }
    // A new source changes no existing file; watching the folder notices it.
    println!("cargo:rerun-if-changed={}", engine.display());
    let mut sources: Vec<PathBuf> = files
        .into_iter()
        .filter(|path| path.extension().map_or(false, |ext| ext == "cpp"))
        .collect();
    sources.sort();
    Ok(sources)
}

/// The number of compilers to run at once: cargo's job count, else the machine's.
fn jobs() -> usize {
    let cores = || thread::available_parallelism().map_or(1, |n| n.get());
    env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .unwrap_or_else(cores)
        .max(1)
}

/// Writes one unity unit per job (at most [`MAX_UNITS`]), each a run of the sources in path
/// order, and answers the units' paths. A unit includes its sources relative to the `-I` folder
/// and with `/`, which every compiler accepts.
fn write_units(
    engine: &Path,
    sources: &[PathBuf],
    dir: &Path,
    jobs: usize,
) -> Result<Vec<PathBuf>, String> {
    let count = jobs.min(MAX_UNITS).min(sources.len()).max(1);
    let sizes: Vec<u64> = sources
        .iter()
        .map(|source| fs::metadata(source).map_or(0, |m| m.len()))
        .collect();
    let unit_of = decide::units(&sizes, count);
    let count = unit_of.iter().max().map_or(1, |&last| last + 1);
    let mut texts =
        vec![String::from("// Generated by build.rs: one unity unit of the engine.\n"); count];
    for (source, &unit) in sources.iter().zip(&unit_of) {
        let rel = source
            .strip_prefix(engine)
            .map_err(|_| format!("{} is not under engine/", source.display()))?;
        let rel: Vec<String> = rel
            .components()
            .map(|c| c.as_os_str().to_string_lossy().into_owned())
            .collect();
        texts[unit].push_str(&format!("#include \"{}\"\n", rel.join("/")));
    }
    texts
        .into_iter()
        .enumerate()
        .map(|(i, text)| {
            let unit = dir.join(format!("unit{}.cpp", i));
            fs::write(&unit, text)
                .map_err(|e| format!("cannot write {}: {}", unit.display(), e))?;
            Ok(unit)
        })
        .collect()
}

/// Compiles every unit at once (there are no more units than jobs), each to the object beside
/// it; the compilers' messages of every failed unit are shown together.
fn compile(cxx: &str, flags: &[String], units: &[PathBuf]) -> Result<(), String> {
    // Every compiler starts before the first is waited for; one that fills its output pipe
    // meanwhile only waits its turn.
    let running: Vec<(Command, std::io::Result<Child>)> = units
        .iter()
        .map(|unit| {
            let mut command = Command::new(cxx);
            command
                .args(flags)
                .arg("-c")
                .arg(unit)
                .arg("-o")
                .arg(unit.with_extension("o"))
                .stdin(Stdio::null())
                .stdout(Stdio::piped())
                .stderr(Stdio::piped());
            let child = command.spawn();
            (command, child)
        })
        .collect();
    let failures: Vec<String> = running
        .into_iter()
        .filter_map(|(command, child)| finish_unit(cxx, &command, child).err())
        .collect();
    if failures.is_empty() {
        return Ok(());
    }
    for message in &failures {
        eprintln!("{}", message);
    }
    Err(format!(
        "the C++ engine failed to compile with `{}` (the compiler's output is above)",
        cxx
    ))
}

fn finish_unit(cxx: &str, command: &Command, child: std::io::Result<Child>) -> Result<(), String> {
    let output = child
        .and_then(Child::wait_with_output)
        .map_err(|e| format!("cannot run the C++ compiler `{}`: {}", cxx, e))?;
    if output.status.success() {
        return Ok(());
    }
    Err(format!(
        "{:?}\n{}{}",
        command,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    ))
}

// --- 4. the library ----------------------------------------------------------------------------

fn archive(ar: &str, library: &Path, units: &[PathBuf]) -> Result<(), String> {
    // A fresh archive, so objects of removed units do not linger in it.
    let _ = fs::remove_file(library);
    let mut command = Command::new(ar);
    command.arg("crs").arg(library);
    command.args(units.iter().map(|unit| unit.with_extension("o")));
    let output = command.stdin(Stdio::null()).output().map_err(|e| {
        format!(
            "cannot run the archiver `{}` ({}); install binutils or name one with HOST_AR or AR",
            ar, e
        )
    })?;
    if !output.status.success() {
        return Err(format!(
            "`{}` failed to build {}:\n{}{}",
            ar,
            library.display(),
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    Ok(())
}
