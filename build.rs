//! Compiles the C++ engine into a static library and links it with the C++ runtime.
//!
//! The engine is every `.cpp` under `engine/`, the same set CMake's `morvith_engine` holds, so the
//! two builds cannot drift apart. Every user pays this build on each clean build, so the sources
//! are compiled as a few unity units (one per available job, each including a share of the
//! sources), which spares most of the cost of parsing the shared headers again per file.
//!
//! The compiler, its flags and the archiver are found as the cc ecosystem finds them for a host
//! build (a proc macro runs on the host): `CXX_<host triple>`, `CXX_<host_triple>`, `HOST_CXX`,
//! then `CXX`, else `c++`; the same for `CXXFLAGS` and `AR` (else `ar`). A unit whose sources
//! and headers (from the compiler's dependency file) are older than its object, and whose command
//! is unchanged, is reused, so editing the Rust side does not recompile the engine.
//!
//! Every clean build compiles this script before the engine starts, and each closure, iterator
//! adaptor or library sort instantiates its own generic code here: so the script is written with
//! plain loops and matches, compares paths as bytes and sorts them by insertion (a few dozen).

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};
use std::thread;
use std::time::SystemTime;

const LIBRARY: &str = "morvith_engine";
/// Each unit parses the shared headers and instantiates the same templates again (about 0.8 s
/// of CPU at -O1). Measured on 15 cores against a syn-based macro crate: 4 units build in about
/// 0.8x its wall time at 1.6x to 1.8x its CPU time; 6 and 8 units gain under 0.2 s of wall for
/// 2.1x and 2.4x the CPU.
const MAX_UNITS: usize = 4;
/// `-O1`: the engine's benchmarks run within noise of `-O2` and about 1.5x faster than `-Og`,
/// and it compiles in about 70 % of `-O2`'s time. The engine is a few percent of an expansion;
/// the compiler's own token handling is most of the rest.
const OPT_LEVEL: &str = "-O1";
/// GCC's points-to analysis and scalar replacement of aggregates take about 4 % of its compile
/// time at `-O1` and change the engine's instructions per expansion by under 0.1 % (callgrind,
/// both measured on the benchmark crate). Given before the user's flags, which may turn them on.
const GCC_FLAGS: [&str; 2] = ["-fno-tree-pta", "-fno-tree-sra"];
/// What each source adds to a unit's compile, measured by scripts/measure-unit-costs.sh, relative
/// to `engine/`. Sizes alone weigh them badly: a short file of out-of-line members can cost more
/// than a long reader.
const UNIT_COSTS: &str = "unit_costs.txt";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = root.join("engine");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    or_fail(write_if_changed(
        &out_dir.join("generated").join("x86_levels.inc"),
        &x86_levels_header(env::var_os("RUSTC")),
    ));
    let toolchain = Toolchain::find();
    let mut flags = vec![
        "-std=c++17".to_string(),
        OPT_LEVEL.to_string(),
        "-fPIC".to_string(),
        "-I".to_string(),
        src.display().to_string(),
        // The generated headers, `generated/...`.
        "-I".to_string(),
        out_dir.display().to_string(),
    ];
    for flag in &toolchain.flags {
        flags.push(flag.clone());
    }
    // Probed before the sources are listed, so a missing compiler's message stands alone.
    let (runtime, gcc) = or_fail(toolchain.probe(&flags));
    if gcc {
        // After `-std` and the optimisation level, before the user's flags.
        for (i, flag) in GCC_FLAGS.iter().enumerate() {
            flags.insert(2 + i, flag.to_string());
        }
    }
    let sources = or_fail(engine_sources(&src));

    let obj_dir = out_dir.join("engine");
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail(&format!("cannot create {}: {}", obj_dir.display(), e));
    }
    let jobs = or_fail(unity_units(&src, &sources, &obj_dir, workers()));
    compile_all(&toolchain.cxx, &flags, &jobs);

    let library = out_dir.join(format!("lib{}.a", LIBRARY));
    or_fail(archive(&toolchain.ar, &library, &jobs));

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIBRARY);
    println!("cargo:rustc-link-lib=dylib={}", runtime);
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
    fn features(rustc: &std::ffi::OsStr, cpu: &str) -> Option<Vec<String>> {
        let output = Command::new(rustc)
            .args([
                "--print",
                "cfg",
                "--target",
                "x86_64-unknown-linux-gnu",
                "-C",
            ])
            .arg(format!("target-cpu={}", cpu))
            .stderr(Stdio::null())
            .output()
            .ok()?;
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
    let baseline = match features(&rustc, "x86-64") {
        Some(baseline) => baseline,
        None => return text,
    };
    for level in ["x86-64-v2", "x86-64-v3", "x86-64-v4"] {
        let mut added = Vec::new();
        for name in features(&rustc, level).unwrap_or_default() {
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
    match result {
        Ok(value) => value,
        Err(message) => fail(&message),
    }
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
        // Words after the first are flags, as in a `ccache g++` launcher form.
        let mut flags = Vec::new();
        push_words(&mut flags, &cxx);
        let cxx = if flags.is_empty() {
            "c++".to_string()
        } else {
            flags.remove(0)
        };
        if let Some((_, cxxflags)) = host_var(&host, "CXXFLAGS") {
            push_words(&mut flags, &cxxflags);
        }
        let ar = match host_var(&host, "AR") {
            Some((_, ar)) => ar,
            None => "ar".to_string(),
        };
        Toolchain {
            cxx,
            cxx_from,
            flags,
            ar,
        }
    }

    /// Checks that the compiler runs and speaks C++17, and answers the C++ runtime to link:
    /// `c++` when the compiler uses libc++ (asked of the preprocessor, so a clang configured for
    /// libc++ by default is noticed as well as `-stdlib=libc++`), else `stdc++`; and whether it
    /// is GCC itself (others that define `__GNUC__` say who they are).
    fn probe(&self, flags: &[String]) -> Result<(&'static str, bool), String> {
        let mut command = Command::new(&self.cxx);
        for flag in flags {
            command.arg(flag);
        }
        for arg in &["-x", "c++", "-E", "-dM", "-"] {
            command.arg(arg);
        }
        let output = match preprocess(&mut command, b"#include <cstddef>\n") {
            Ok(output) => output,
            Err(e) => return Err(self.unusable(&format!("it could not be run ({})", e))),
        };
        if !output.status.success() {
            let stderr = String::from_utf8_lossy(&output.stderr);
            return Err(self.unusable(&format!(
                "it failed on a C++17 test:\n{}",
                stderr.trim_end()
            )));
        }
        let macros = String::from_utf8_lossy(&output.stdout);
        let mut standard = 0u64;
        for line in macros.lines() {
            if let Some(value) = line.strip_prefix("#define __cplusplus ") {
                standard = value.trim().trim_end_matches('L').parse().unwrap_or(0);
                break;
            }
        }
        if standard < 201703 {
            return Err(self.unusable("it does not support C++17"));
        }
        let runtime = match macros.contains("_LIBCPP_VERSION") {
            true => "c++",
            false => "stdc++",
        };
        let gcc = macros.contains("#define __GNUC__ ")
            && !macros.contains("#define __clang__ ")
            && !macros.contains("#define __INTEL_COMPILER ");
        Ok((runtime, gcc))
    }

    fn unusable(&self, why: &str) -> String {
        let from = if self.cxx_from.is_empty() {
            "the default C++ compiler".to_string()
        } else {
            format!("the C++ compiler named by {}", self.cxx_from)
        };
        let host = match env::var("HOST") {
            Ok(host) => host,
            Err(_) => "<host triple>".to_string(),
        };
        format!(
            "morvith_derive builds its engine with a C++17 compiler; {} is `{}`, and {}.\n\
             Install one (g++ 8 or clang++ 7 or later, for example the `g++` or `clang` package, \
             or Xcode's command line tools), or name it with HOST_CXX or CXX_{} \
             (or CXX when not cross-compiling).",
            from, self.cxx, why, host
        )
    }
}

/// Appends the whitespace-separated words of `text`.
fn push_words(words: &mut Vec<String>, text: &str) {
    for word in text.split_whitespace() {
        words.push(word.to_string());
    }
}

/// `host` with `-` written `_`, as in `x86_64_unknown_linux_gnu`.
fn underscored(host: &str) -> String {
    let mut out = String::with_capacity(host.len());
    for c in host.chars() {
        out.push(if c == '-' { '_' } else { c });
    }
    out
}

/// Runs the preprocessor `command` on `input`, capturing what it prints.
fn preprocess(command: &mut Command, input: &[u8]) -> std::io::Result<Output> {
    command
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped());
    let mut child = command.spawn()?;
    if let Some(mut stdin) = child.stdin.take() {
        stdin.write_all(input)?;
    }
    child.wait_with_output()
}

/// The value of `var` for a host build and the name it was found under: `VAR_<host>`,
/// `VAR_<host with underscores>`, `HOST_VAR`, then `VAR`, as the cc ecosystem looks them up.
/// An empty value counts as unset. Each name is watched, so setting any of them later reruns
/// this script.
fn host_var(host: &str, var: &str) -> Option<(String, String)> {
    let names = [
        format!("{}_{}", var, host),
        format!("{}_{}", var, underscored(host)),
        format!("HOST_{}", var),
        var.to_string(),
    ];
    for name in &names {
        println!("cargo:rerun-if-env-changed={}", name);
    }
    for name in &names {
        if let Ok(value) = env::var(name) {
            if !value.trim().is_empty() {
                return Some((name.clone(), value.trim().to_string()));
            }
        }
    }
    None
}

// --- the sources -------------------------------------------------------------------------------

/// The macro's engine sources: every `.cpp` under `engine/`, sorted, each watched along with
/// every other file a source may include.
fn engine_sources(src: &Path) -> Result<Vec<PathBuf>, String> {
    let mut sources = Vec::new();
    let mut others = Vec::new();
    walk(src, &mut sources, &mut others)?;
    for file in &sources {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    for file in &others {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    // A new source changes no existing file; watching the folder notices it.
    println!("cargo:rerun-if-changed={}", src.display());

    let mut kept: Vec<PathBuf> = Vec::with_capacity(sources.len());
    for source in sources {
        insert_sorted(&mut kept, source);
    }
    Ok(kept)
}

/// Inserts `path` into `paths`, kept in the order of their bytes.
fn insert_sorted(paths: &mut Vec<PathBuf>, path: PathBuf) {
    let mut at = paths.len();
    while at > 0 && paths[at - 1].as_os_str() > path.as_os_str() {
        at -= 1;
    }
    paths.insert(at, path);
}

/// Collects the `.cpp` files under `dir`, and the other files they may include.
fn walk(dir: &Path, sources: &mut Vec<PathBuf>, others: &mut Vec<PathBuf>) -> Result<(), String> {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let unreadable = |e: std::io::Error| format!("cannot read {}: {}", dir.display(), e);
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => return Err(unreadable(e)),
        };
        for entry in entries {
            let path = match entry {
                Ok(entry) => entry.path(),
                Err(e) => return Err(unreadable(e)),
            };
            if path.is_dir() {
                pending.push(path);
                continue;
            }
            match path.extension() {
                Some(ext) if ext == "cpp" => sources.push(path),
                Some(ext) if ext == "rs" => {}
                // Headers and whatever else a source may include (generated tables).
                _ => others.push(path),
            }
        }
    }
    Ok(())
}

/// The number of compilers to run at once: cargo's job count, else the machine's.
fn workers() -> usize {
    if let Ok(jobs) = env::var("NUM_JOBS") {
        if let Ok(jobs) = jobs.parse::<usize>() {
            return jobs.max(1);
        }
    }
    match thread::available_parallelism() {
        Ok(cores) => cores.get(),
        Err(_) => 1,
    }
}

/// Each source's cost from [`UNIT_COSTS`]; a source missing there weighs its size at the table's
/// cost per byte (with no table, sizes alone balance the units).
fn costs(src: &Path, sources: &[PathBuf]) -> Vec<u64> {
    let table = fs::read_to_string(src.join(UNIT_COSTS)).unwrap_or_default();
    let mut costs = Vec::with_capacity(sources.len());
    let mut sizes = Vec::with_capacity(sources.len());
    // Of the sources the table names: their costs and their sizes, for the cost per byte.
    let (mut listed_cost, mut listed_size) = (0u64, 0u64);
    for source in sources {
        let size = match fs::metadata(source) {
            Ok(metadata) => metadata.len(),
            Err(_) => 0,
        };
        let mut cost = None;
        for line in table.lines() {
            let mut words = line.split_whitespace();
            if let (Some(value), Some(name)) = (words.next(), words.next()) {
                if src.join(name).as_os_str() == source.as_os_str() {
                    cost = value.parse::<u64>().ok();
                    break;
                }
            }
        }
        if let Some(cost) = cost {
            listed_cost += cost;
            listed_size += size;
        }
        costs.push(cost);
        sizes.push(size);
    }
    let mut weights = Vec::with_capacity(sources.len());
    for i in 0..sources.len() {
        weights.push(match costs[i] {
            Some(cost) => cost,
            None if listed_size > 0 => sizes[i] * listed_cost / listed_size,
            None => sizes[i],
        });
    }
    weights
}

/// One translation unit: a generated file including its share of the sources.
struct Job {
    unit: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
    /// The command that built the object, to notice changed flags.
    stamp: PathBuf,
}

/// Splits the sources into one unit per worker (at most [`MAX_UNITS`]), balanced by their
/// measured costs ([`UNIT_COSTS`]), each listing its sources in path order. A unit file is
/// rewritten only when its contents change, so an unchanged unit's object stays reusable.
fn unity_units(
    src: &Path,
    sources: &[PathBuf],
    dir: &Path,
    workers: usize,
) -> Result<Vec<Job>, String> {
    let count = workers.min(MAX_UNITS).min(sources.len()).max(1);
    // Costliest source first into the lightest unit.
    let weights = costs(src, sources);
    const UNPLACED: usize = usize::MAX;
    let mut unit_of = vec![UNPLACED; sources.len()];
    let mut load = vec![0u64; count];
    for _ in 0..sources.len() {
        // The largest source not placed yet; the first in path order among equals.
        let mut next = UNPLACED;
        for i in 0..sources.len() {
            if unit_of[i] == UNPLACED && (next == UNPLACED || weights[i] > weights[next]) {
                next = i;
            }
        }
        let mut lightest = 0;
        for u in 1..count {
            if load[u] < load[lightest] {
                lightest = u;
            }
        }
        load[lightest] += weights[next];
        unit_of[next] = lightest;
    }

    let mut jobs = Vec::new();
    for i in 0..count {
        let mut text = String::from("// Generated by build.rs: one unity unit of the engine.\n");
        // `sources` is sorted, so each unit lists its sources in path order.
        for s in 0..sources.len() {
            if unit_of[s] != i {
                continue;
            }
            // Relative to the `-I` folder, with `/`, which every compiler accepts.
            let rel = match sources[s].strip_prefix(src) {
                Ok(rel) => rel,
                Err(_) => return Err(format!("{} is not under engine/", sources[s].display())),
            };
            text.push_str("#include \"");
            let mut first = true;
            for component in rel.components() {
                if !first {
                    text.push('/');
                }
                first = false;
                text.push_str(&component.as_os_str().to_string_lossy());
            }
            text.push_str("\"\n");
        }
        let unit = dir.join(format!("unit{}.cpp", i));
        let unchanged = match fs::read_to_string(&unit) {
            Ok(old) => old == text,
            Err(_) => false,
        };
        if !unchanged {
            if let Err(e) = fs::write(&unit, text) {
                return Err(format!("cannot write {}: {}", unit.display(), e));
            }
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
    let (log, log_err) = match open_log(&log_path) {
        Ok(files) => files,
        Err(e) => return Err(format!("cannot write {}: {}", log_path.display(), e)),
    };
    let mut command = compiler(cxx, flags, job);
    command.stdin(Stdio::null()).stdout(log).stderr(log_err);
    match command.spawn() {
        Ok(child) => Ok(Some(child)),
        Err(e) => Err(format!("cannot run the C++ compiler `{}`: {}", cxx, e)),
    }
}

/// The log file, twice: for the compiler's output and for its errors.
fn open_log(path: &Path) -> std::io::Result<(fs::File, fs::File)> {
    let log = fs::File::create(path)?;
    let log_err = log.try_clone()?;
    Ok((log, log_err))
}

fn run(command: &mut Command) -> std::io::Result<Output> {
    command.stdin(Stdio::null()).output()
}

/// True when the object was built by this very command and is newer than every file it was
/// compiled from.
fn up_to_date(job: &Job, description: &str) -> bool {
    match fs::read_to_string(&job.stamp) {
        Ok(stamp) if stamp == description => {}
        _ => return false,
    }
    let built = match modified(&job.object) {
        Some(t) => t,
        None => return false,
    };
    let deps = match fs::read_to_string(&job.depfile) {
        Ok(text) => dependencies(&text),
        Err(_) => return false,
    };
    for dep in &deps {
        match modified(Path::new(dep)) {
            Some(t) if t <= built => {}
            _ => return false,
        }
    }
    !deps.is_empty()
}

fn modified(path: &Path) -> Option<SystemTime> {
    match fs::metadata(path) {
        Ok(metadata) => metadata.modified().ok(),
        Err(_) => None,
    }
}

/// The prerequisites of a make-style dependency file (`obj.o: a.cpp b.h \` ...), with escaped
/// spaces undone.
fn dependencies(text: &str) -> Vec<String> {
    let mut deps = Vec::new();
    let mut word = String::new();
    // The words up to the first that ends in `:` name the target, `obj.o:`.
    let mut past_target = false;
    let mut backslash = false;
    for c in text.chars() {
        if backslash {
            backslash = false;
            match c {
                ' ' => {
                    word.push(' ');
                    continue;
                }
                // A line continuation: the line end separates words as any whitespace.
                '\n' | '\r' => {}
                _ => word.push('\\'),
            }
        }
        if c == '\\' {
            backslash = true;
        } else if c.is_whitespace() {
            end_word(&mut word, &mut deps, &mut past_target);
        } else {
            word.push(c);
        }
    }
    if backslash {
        word.push('\\');
    }
    end_word(&mut word, &mut deps, &mut past_target);
    deps
}

/// Ends the word being read: a prerequisite once past the target, else maybe the target.
fn end_word(word: &mut String, deps: &mut Vec<String>, past_target: &mut bool) {
    if word.is_empty() {
        return;
    }
    if *past_target {
        deps.push(std::mem::take(word));
    } else {
        *past_target = word.ends_with(':');
        word.clear();
    }
}

fn archive(ar: &str, library: &Path, jobs: &[Job]) -> Result<(), String> {
    // A fresh archive, so objects of removed units do not linger in it.
    let _ = fs::remove_file(library);
    let mut command = Command::new(ar);
    command.arg("crs").arg(library);
    for job in jobs {
        command.arg(&job.object);
    }
    let output = match run(&mut command) {
        Ok(output) => output,
        Err(e) => {
            return Err(format!(
                "cannot run the archiver `{}` ({}); install binutils or name one with HOST_AR or \
                 AR",
                ar, e
            ))
        }
    };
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
