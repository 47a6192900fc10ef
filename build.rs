//! Compiles the C++ engine into a static library and links it with the C++ runtime.
//!
//! The engine is every `.cpp` under `src/` but those `src/cli_sources.txt` names (the CLI's
//! lexer, renderer and source expansion), the same set CMake's `morvith_engine` holds, so the
//! two builds cannot drift apart. Every user pays this build on each clean build, so the sources
//! are compiled as a few unity units (one per available job, each including a share of the
//! sources), which spares most of the cost of parsing the shared headers again per file.
//!
//! The compiler, its flags and the archiver are found as the cc ecosystem finds them for a host
//! build (a proc macro runs on the host): `CXX_<host triple>`, `CXX_<host_triple>`, `HOST_CXX`,
//! then `CXX`, else `c++`; the same for `CXXFLAGS` and `AR` (else `ar`). A unit whose sources
//! and headers (from the compiler's dependency file) are older than its object, and whose command
//! is unchanged, is reused, so editing the Rust side does not recompile the engine.

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};
use std::thread;
use std::time::SystemTime;

const LIBRARY: &str = "morvith_engine";
/// The sources only the CLI and the engine tests use, relative to `src/`.
const CLI_SOURCES: &str = "cli_sources.txt";
/// Each unit parses the shared headers and instantiates the same templates again (about 0.8 s
/// of CPU at -O1). Measured on 15 cores against a syn-based macro crate: 4 units build in about
/// 0.8x its wall time at 1.6x to 1.8x its CPU time; 6 and 8 units gain under 0.2 s of wall for
/// 2.1x and 2.4x the CPU.
const MAX_UNITS: usize = 4;
/// `-O1`: the engine's benchmarks run within noise of `-O2` and about 1.5x faster than `-Og`,
/// and it compiles in about 70 % of `-O2`'s time. The engine is a few percent of an expansion;
/// the compiler's own token handling is most of the rest.
const OPT_LEVEL: &str = "-O1";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = root.join("src");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    let toolchain = Toolchain::find();
    let mut flags = vec![
        "-std=c++17".to_string(),
        OPT_LEVEL.to_string(),
        "-fPIC".to_string(),
        "-I".to_string(),
        src.display().to_string(),
    ];
    flags.extend(toolchain.flags.iter().cloned());
    // Probed before the sources are listed, so a missing compiler's message stands alone.
    let runtime = toolchain
        .probe(&flags)
        .unwrap_or_else(|message| fail(&message));
    let sources = engine_sources(&src).unwrap_or_else(|message| fail(&message));

    let obj_dir = out_dir.join("engine");
    fs::create_dir_all(&obj_dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_dir.display(), e)));
    let jobs =
        unity_units(&src, &sources, &obj_dir, workers()).unwrap_or_else(|message| fail(&message));
    compile_all(&toolchain.cxx, &flags, &jobs);

    let library = out_dir.join(format!("lib{}.a", LIBRARY));
    archive(&toolchain.ar, &library, &jobs).unwrap_or_else(|message| fail(&message));

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIBRARY);
    println!("cargo:rustc-link-lib=dylib={}", runtime);
    // The compile-fail tests run fixtures through the very rustc that builds this crate.
    if let Some(rustc) = env::var_os("RUSTC") {
        println!("cargo:rustc-env=MORVITH_RUSTC={}", rustc.to_string_lossy());
    }
}

/// Ends the build with `message`: a failure the user can act on, not a panic.
fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

// --- the toolchain -----------------------------------------------------------------------------

/// The C++ compiler, the flags that come with it and the archiver.
struct Toolchain {
    cxx: String,
    /// Where `cxx` came from, for messages: a variable name, or empty for the default.
    cxx_from: String,
    flags: Vec<String>,
    ar: String,
}

impl Toolchain {
    fn find() -> Toolchain {
        let host = env::var("HOST").unwrap_or_default();
        let (cxx_from, cxx) = host_var(&host, "CXX").unwrap_or_default();
        let mut words = cxx.split_whitespace().map(str::to_string);
        // Words after the first are flags, as in a `ccache g++` launcher form.
        let cxx = words.next().unwrap_or_else(|| "c++".to_string());
        let mut flags: Vec<String> = words.collect();
        if let Some((_, cxxflags)) = host_var(&host, "CXXFLAGS") {
            flags.extend(cxxflags.split_whitespace().map(str::to_string));
        }
        let ar = host_var(&host, "AR").map_or_else(|| "ar".to_string(), |(_, ar)| ar);
        Toolchain {
            cxx,
            cxx_from,
            flags,
            ar,
        }
    }

    /// Checks that the compiler runs and speaks C++17, and answers the C++ runtime to link:
    /// `c++` when the compiler uses libc++ (asked of the preprocessor, so a clang configured for
    /// libc++ by default is noticed as well as `-stdlib=libc++`), else `stdc++`.
    fn probe(&self, flags: &[String]) -> Result<&'static str, String> {
        let output = Command::new(&self.cxx)
            .args(flags)
            .args(["-x", "c++", "-E", "-dM", "-"])
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .and_then(|mut child| {
                if let Some(mut stdin) = child.stdin.take() {
                    stdin.write_all(b"#include <cstddef>\n")?;
                }
                child.wait_with_output()
            })
            .map_err(|e| self.unusable(&format!("it could not be run ({})", e)))?;
        if !output.status.success() {
            let stderr = String::from_utf8_lossy(&output.stderr);
            return Err(self.unusable(&format!(
                "it failed on a C++17 test:\n{}",
                stderr.trim_end()
            )));
        }
        let macros = String::from_utf8_lossy(&output.stdout);
        let standard = macros
            .lines()
            .find_map(|line| line.strip_prefix("#define __cplusplus "))
            .and_then(|v| v.trim().trim_end_matches('L').parse::<u64>().ok());
        if standard.map_or(true, |v| v < 201703) {
            return Err(self.unusable("it does not support C++17"));
        }
        Ok(match macros.contains("_LIBCPP_VERSION") {
            true => "c++",
            false => "stdc++",
        })
    }

    fn unusable(&self, why: &str) -> String {
        let from = if self.cxx_from.is_empty() {
            "the default C++ compiler".to_string()
        } else {
            format!("the C++ compiler named by {}", self.cxx_from)
        };
        let host = env::var("HOST").unwrap_or_else(|_| "<host triple>".to_string());
        format!(
            "morvith_derive builds its engine with a C++17 compiler; {} is `{}`, and {}.\n\
             Install one (g++ 8 or clang++ 7 or later, for example the `g++` or `clang` package, \
             or Xcode's command line tools), or name it with HOST_CXX or CXX_{} \
             (or CXX when not cross-compiling).",
            from, self.cxx, why, host
        )
    }
}

/// The value of `var` for a host build and the name it was found under: `VAR_<host>`,
/// `VAR_<host with underscores>`, `HOST_VAR`, then `VAR`, as the cc ecosystem looks them up.
/// An empty value counts as unset. Each name is watched, so setting any of them later reruns
/// this script.
fn host_var(host: &str, var: &str) -> Option<(String, String)> {
    let names = [
        format!("{}_{}", var, host),
        format!("{}_{}", var, host.replace('-', "_")),
        format!("HOST_{}", var),
        var.to_string(),
    ];
    for name in &names {
        println!("cargo:rerun-if-env-changed={}", name);
    }
    names.iter().find_map(|name| match env::var(name) {
        Ok(value) if !value.trim().is_empty() => Some((name.clone(), value.trim().to_string())),
        _ => None,
    })
}

// --- the sources -------------------------------------------------------------------------------

/// The macro's engine sources: every `.cpp` under `src` but the CLI's, sorted, each watched
/// along with every other file a source may include.
fn engine_sources(src: &Path) -> Result<Vec<PathBuf>, String> {
    let mut sources = Vec::new();
    let mut others = Vec::new();
    walk(src, &mut sources, &mut others)?;
    for file in sources.iter().chain(&others) {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    // A new source changes no existing file; watching the folder notices it.
    println!("cargo:rerun-if-changed={}", src.display());

    // A published package may leave the CLI's sources out, and their list with them: a name
    // without its file is fine, and so is no list.
    let list = fs::read_to_string(src.join(CLI_SOURCES)).unwrap_or_default();
    let mut cli = Vec::new();
    for name in list.lines() {
        let name = name.trim();
        if !name.is_empty() && !name.starts_with('#') {
            cli.push(src.join(name));
        }
    }
    sources.retain(|s| !cli.contains(s));
    sources.sort();
    Ok(sources)
}

/// Collects the `.cpp` files under `dir`, and the other files they may include.
fn walk(dir: &Path, sources: &mut Vec<PathBuf>, others: &mut Vec<PathBuf>) -> Result<(), String> {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries =
            fs::read_dir(&dir).map_err(|e| format!("cannot read {}: {}", dir.display(), e))?;
        for entry in entries {
            let path = entry
                .map_err(|e| format!("cannot read {}: {}", dir.display(), e))?
                .path();
            if path.is_dir() {
                pending.push(path);
            } else {
                match path.extension().and_then(|e| e.to_str()) {
                    Some("cpp") => sources.push(path),
                    Some("rs") => {}
                    // Headers and whatever else a source may include (generated tables).
                    _ => others.push(path),
                }
            }
        }
    }
    Ok(())
}

/// The number of compilers to run at once: cargo's job count, else the machine's.
fn workers() -> usize {
    let cores = thread::available_parallelism().map_or(1, |n| n.get());
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .map_or(cores, |n| n.max(1))
}

/// One translation unit: a generated file including its share of the sources.
struct Job {
    unit: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
    /// The command that built the object, to notice changed flags.
    stamp: PathBuf,
}

/// Splits the sources into one unit per worker (at most [`MAX_UNITS`]), balanced by source size
/// (a good stand-in for compile time), each listing its sources in path order. A unit file is
/// rewritten only when its contents change, so an unchanged unit's object stays reusable.
fn unity_units(
    src: &Path,
    sources: &[PathBuf],
    dir: &Path,
    workers: usize,
) -> Result<Vec<Job>, String> {
    let count = workers.min(MAX_UNITS).min(sources.len()).max(1);
    // Largest source first into the lightest unit. Plain loops over the sorted sources rather
    // than more sorts: each sort instantiates its whole machinery in this script, whose compile
    // time every clean build pays before the engine starts.
    let mut sizes = Vec::with_capacity(sources.len());
    for source in sources {
        sizes.push(fs::metadata(source).map_or(0, |m| m.len()));
    }
    let mut unit_of: Vec<Option<usize>> = vec![None; sources.len()];
    let mut load = vec![0u64; count];
    for _ in 0..sources.len() {
        // The largest source not placed yet; the first in path order among equals.
        let mut next = None;
        for i in 0..sources.len() {
            if unit_of[i].is_none() && next.map_or(true, |n: usize| sizes[i] > sizes[n]) {
                next = Some(i);
            }
        }
        let next = next.expect("a source left to place");
        let mut lightest = 0;
        for u in 1..count {
            if load[u] < load[lightest] {
                lightest = u;
            }
        }
        load[lightest] += sizes[next];
        unit_of[next] = Some(lightest);
    }

    let mut jobs = Vec::new();
    for i in 0..count {
        let mut text = String::from("// Generated by build.rs: one unity unit of the engine.\n");
        // `sources` is sorted, so each unit lists its sources in path order.
        for (s, source) in sources.iter().enumerate() {
            if unit_of[s] != Some(i) {
                continue;
            }
            let rel = source.strip_prefix(src).expect("source under src/");
            // Relative to the `-I` folder, with `/`, which every compiler accepts.
            text.push_str("#include \"");
            for (c, component) in rel.components().enumerate() {
                if c > 0 {
                    text.push('/');
                }
                text.push_str(&component.as_os_str().to_string_lossy());
            }
            text.push_str("\"\n");
        }
        let unit = dir.join(format!("unit{}.cpp", i));
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text)
                .map_err(|e| format!("cannot write {}: {}", unit.display(), e))?;
        }
        let object = unit.with_extension("o");
        jobs.push(Job {
            depfile: object.with_extension("d"),
            stamp: object.with_extension("cmd"),
            unit,
            object,
        });
    }
    Ok(jobs)
}

// --- compiling ---------------------------------------------------------------------------------

/// Runs every unit's compiler at once (there are no more units than workers), each writing its
/// messages to a log beside its object, so no pipe can fill while another compiler is waited on.
fn compile_all(cxx: &str, flags: &[String], jobs: &[Job]) {
    let mut running = Vec::new();
    let mut failures = Vec::new();
    for job in jobs {
        match start(cxx, flags, job) {
            Ok(Some(child)) => running.push((job, child)),
            Ok(None) => {}
            Err(message) => failures.push(message),
        }
    }
    for (job, mut child) in running {
        match child.wait() {
            Ok(status) if status.success() => {
                if let Err(e) = fs::write(&job.stamp, command_line(cxx, flags, job)) {
                    failures.push(format!("cannot write {}: {}", job.stamp.display(), e));
                }
            }
            Ok(_) => {
                let log = fs::read_to_string(job.object.with_extension("log")).unwrap_or_default();
                failures.push(format!("{}\n{}", command_line(cxx, flags, job), log));
            }
            Err(e) => failures.push(format!("cannot wait for the C++ compiler `{}`: {}", cxx, e)),
        }
    }
    if failures.is_empty() {
        return;
    }
    for message in &failures {
        eprintln!("{}", message);
    }
    fail(&format!(
        "the C++ engine failed to compile with `{}` (the compiler's output is above)",
        cxx
    ));
}

/// The compiler command for `job`.
fn compiler(cxx: &str, flags: &[String], job: &Job) -> Command {
    let mut command = Command::new(cxx);
    command.args(flags).arg("-MMD").arg("-MF").arg(&job.depfile);
    command.arg("-c").arg(&job.unit).arg("-o").arg(&job.object);
    command
}

/// The command as written to the stamp and shown on failure.
fn command_line(cxx: &str, flags: &[String], job: &Job) -> String {
    format!("{:?}", compiler(cxx, flags, job))
}

/// Starts the compiler for `job`, or answers `None` when its object is up to date.
fn start(cxx: &str, flags: &[String], job: &Job) -> Result<Option<Child>, String> {
    if up_to_date(job, &command_line(cxx, flags, job)) {
        return Ok(None);
    }
    let _ = fs::remove_file(&job.stamp);
    let log_path = job.object.with_extension("log");
    let log = fs::File::create(&log_path)
        .map_err(|e| format!("cannot write {}: {}", log_path.display(), e))?;
    let log_err = log
        .try_clone()
        .map_err(|e| format!("cannot write {}: {}", log_path.display(), e))?;
    compiler(cxx, flags, job)
        .stdin(Stdio::null())
        .stdout(log)
        .stderr(log_err)
        .spawn()
        .map(Some)
        .map_err(|e| format!("cannot run the C++ compiler `{}`: {}", cxx, e))
}

fn run(command: &mut Command) -> std::io::Result<Output> {
    command.stdin(Stdio::null()).output()
}

/// True when the object was built by this very command and is newer than every file it was
/// compiled from.
fn up_to_date(job: &Job, description: &str) -> bool {
    if fs::read_to_string(&job.stamp).ok().as_deref() != Some(description) {
        return false;
    }
    let built = match modified(&job.object) {
        Some(t) => t,
        None => return false,
    };
    let deps = match fs::read_to_string(&job.depfile) {
        Ok(text) => dependencies(&text),
        Err(_) => return false,
    };
    !deps.is_empty()
        && deps
            .iter()
            .all(|dep| modified(Path::new(dep)).map_or(false, |t| t <= built))
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The prerequisites of a make-style dependency file (`obj.o: a.cpp b.h \` ...), with escaped
/// spaces undone.
fn dependencies(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    let mut word = String::new();
    let mut chars = text.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                word.push(' ');
                chars.next();
            }
            '\\' if matches!(chars.peek(), Some('\n') | Some('\r')) => {}
            c if c.is_whitespace() => {
                if !word.is_empty() {
                    words.push(std::mem::take(&mut word));
                }
            }
            c => word.push(c),
        }
    }
    if !word.is_empty() {
        words.push(word);
    }
    // The first word is the target, `obj.o:`.
    match words.iter().position(|w| w.ends_with(':')) {
        Some(target) => words.split_off(target + 1),
        None => Vec::new(),
    }
}

fn archive(ar: &str, library: &Path, jobs: &[Job]) -> Result<(), String> {
    // A fresh archive, so objects of removed units do not linger in it.
    let _ = fs::remove_file(library);
    let mut command = Command::new(ar);
    command.arg("crs").arg(library);
    command.args(jobs.iter().map(|j| &j.object));
    let output = run(&mut command).map_err(|e| {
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
