#![no_std]
extern crate core;
use std::{fmt::{self, Debug}, io::*};
static mut X: u8 = 0;
const fn c() -> u8 { 0 }
async fn a() {}
extern "C" { fn ext(x: i32, ...) -> i32; }
trait T: Sized { fn m(&self) {} }
type Alias<T> = Vec<T>;
union U { a: u8, b: u16 }
macro_rules! m { ($x:expr) => { $x }; }
m!(1);
fn r#match(r#in: u8) {}
