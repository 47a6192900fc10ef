//! Placeholder for the SIMD dispatch example (runtime detection, SIMD against scalar, timings).

fn main() {
    println!("simd_dispatch: this example is not written yet");
}
