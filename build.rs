//! Compiles the C++ engine into a static library and links it with the C++ runtime.
//!
//! The engine is every `.cpp` under `src/`, the same set CMake globs, so the two builds cannot
//! drift apart. Sources compile in parallel with `$CXX` (else `c++`) and `$CXXFLAGS`; an object
//! whose source and headers (from the compiler's dependency file) are older than it, and whose
//! command is unchanged, is reused, so editing the Rust side does not recompile the engine.

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const LIBRARY: &str = "morvith_engine";

fn main() {
    for var in ["CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={}", var);
    }
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src = root.join("src");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    let mut sources = Vec::new();
    let mut headers = Vec::new();
    walk(&src, &mut sources, &mut headers);
    sources.sort();
    headers.sort();
    for file in sources.iter().chain(&headers) {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    // A new source changes no existing file; watching the folder notices it.
    println!("cargo:rerun-if-changed={}", src.display());

    let (cxx, mut flags) = compiler();
    let mut common = vec![
        "-std=c++17".to_string(),
        "-O2".to_string(),
        "-fPIC".to_string(),
        "-I".to_string(),
        src.display().to_string(),
    ];
    common.append(&mut flags);

    let obj_dir = out_dir.join("engine");
    let jobs: Vec<Job> = sources
        .iter()
        .map(|source| {
            let rel = source.strip_prefix(&src).expect("source under src/");
            let object = obj_dir.join(rel).with_extension("o");
            Job {
                source: source.clone(),
                depfile: object.with_extension("d"),
                stamp: object.with_extension("cmd"),
                object,
            }
        })
        .collect();
    compile_all(&cxx, &common, &jobs);

    let library = out_dir.join(format!("lib{}.a", LIBRARY));
    archive(&library, &jobs);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIBRARY);
    println!("cargo:rustc-link-lib=dylib={}", cxx_runtime(&cxx, &common));
    // The compile-fail tests run fixtures through the very rustc that builds this crate.
    if let Some(rustc) = env::var_os("RUSTC") {
        println!("cargo:rustc-env=MORVITH_RUSTC={}", rustc.to_string_lossy());
    }
}

/// Collects the `.cpp` files under `dir`, and the other engine files they may include.
fn walk(dir: &Path, sources: &mut Vec<PathBuf>, headers: &mut Vec<PathBuf>) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries =
            fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {}", dir.display(), e));
        for entry in entries {
            let path = entry.expect("directory entry").path();
            if path.is_dir() {
                pending.push(path);
            } else {
                match path.extension().and_then(|e| e.to_str()) {
                    Some("cpp") => sources.push(path),
                    Some("rs") => {}
                    // Headers and whatever else a source may include (generated tables).
                    _ => headers.push(path),
                }
            }
        }
    }
}

/// The compiler program and the flags that come with it: words of `$CXX` after the first (such
/// as a `ccache g++` launcher form) and `$CXXFLAGS`.
fn compiler() -> (String, Vec<String>) {
    let cxx = env::var("CXX").unwrap_or_default();
    let mut words = cxx.split_whitespace().map(str::to_string);
    let program = words.next().unwrap_or_else(|| "c++".to_string());
    let mut flags: Vec<String> = words.collect();
    let cxxflags = env::var("CXXFLAGS").unwrap_or_default();
    flags.extend(cxxflags.split_whitespace().map(str::to_string));
    (program, flags)
}

struct Job {
    source: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
    /// The command that built the object, to notice changed flags.
    stamp: PathBuf,
}

fn compile_all(cxx: &str, flags: &[String], jobs: &[Job]) {
    let mut workers = thread::available_parallelism().map_or(1, |n| n.get());
    if let Some(n) = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
    {
        workers = workers.min(n.max(1));
    }
    let next = AtomicUsize::new(0);
    let failures: Mutex<Vec<(usize, String)>> = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..workers.min(jobs.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let job = match jobs.get(i) {
                    Some(job) => job,
                    None => break,
                };
                if let Err(message) = compile(cxx, flags, job) {
                    failures.lock().unwrap().push((i, message));
                }
            });
        }
    });
    let mut failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        failures.sort();
        let stderr = std::io::stderr();
        let mut err = stderr.lock();
        let mut printed: Vec<&str> = Vec::new();
        for (_, message) in &failures {
            // A compiler that cannot be started fails every job the same way.
            if !printed.contains(&message.as_str()) {
                let _ = writeln!(err, "{}", message);
                printed.push(message);
            }
        }
        let names: Vec<String> = failures
            .iter()
            .map(|(i, _)| jobs[*i].source.display().to_string())
            .collect();
        panic!(
            "the C++ engine failed to compile with `{}` (output above): {}",
            cxx,
            names.join(", ")
        );
    }
}

fn compile(cxx: &str, flags: &[String], job: &Job) -> Result<(), String> {
    let mut command = Command::new(cxx);
    command.args(flags).arg("-MMD").arg("-MF").arg(&job.depfile);
    command
        .arg("-c")
        .arg(&job.source)
        .arg("-o")
        .arg(&job.object);
    let description = format!("{:?}", command);
    if up_to_date(job, &description) {
        return Ok(());
    }
    if let Some(dir) = job.object.parent() {
        fs::create_dir_all(dir).map_err(|e| format!("cannot create {}: {}", dir.display(), e))?;
    }
    let _ = fs::remove_file(&job.stamp);
    let output = run(&mut command).map_err(|e| {
        format!(
            "cannot run the C++ compiler `{}` (set CXX to a C++17 compiler): {}",
            cxx, e
        )
    })?;
    if !output.status.success() {
        return Err(format!(
            "{}\n{}{}",
            description,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    fs::write(&job.stamp, description).map_err(|e| format!("cannot write stamp: {}", e))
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

fn archive(library: &Path, jobs: &[Job]) {
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    // A fresh archive, so objects of removed sources do not linger in it.
    let _ = fs::remove_file(library);
    let mut command = Command::new(&ar);
    command.arg("crs").arg(library);
    command.args(jobs.iter().map(|j| &j.object));
    let output = run(&mut command)
        .unwrap_or_else(|e| panic!("cannot run the archiver `{}` (set AR): {}", ar, e));
    if !output.status.success() {
        panic!(
            "`{}` failed to build {}:\n{}{}",
            ar,
            library.display(),
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        );
    }
}

/// `c++` when the compiler uses libc++, else `stdc++`: asked of the preprocessor, so a clang
/// configured for libc++ by default is noticed as well as `-stdlib=libc++`.
fn cxx_runtime(cxx: &str, flags: &[String]) -> &'static str {
    let probe = Command::new(cxx)
        .args(flags)
        .args(["-x", "c++", "-E", "-dM", "-"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::null())
        .spawn()
        .and_then(|mut child| {
            if let Some(mut stdin) = child.stdin.take() {
                stdin.write_all(b"#include <cstddef>\n")?;
            }
            child.wait_with_output()
        });
    match probe {
        Ok(out) if out.status.success() => {
            match String::from_utf8_lossy(&out.stdout).contains("_LIBCPP_VERSION") {
                true => "c++",
                false => "stdc++",
            }
        }
        _ if flags.iter().any(|f| f == "-stdlib=libc++") => "c++",
        _ => "stdc++",
    }
}
