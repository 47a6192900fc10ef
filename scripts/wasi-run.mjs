// Runs a wasm32-wasi program under Node.js's built-in WASI, as cargo's runner for that target:
//   node --experimental-wasi-unstable-preview1 scripts/wasi-run.mjs PROGRAM.wasm ARGS...
// (the flag is needed before Node.js 20 and accepted after). The program sees its arguments and
// environment, and the current folder as its own; its exit status is the process's.
import { readFile } from "node:fs/promises";
import { argv, cwd, env, exit } from "node:process";
import { WASI } from "node:wasi";

const [program, ...args] = argv.slice(2);
const wasi = new WASI({
  version: "preview1",
  args: [program, ...args],
  env,
  preopens: { ".": cwd() },
  returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, {
  wasi_snapshot_preview1: wasi.wasiImport,
});
exit(wasi.start(instance));
