//! The bridge's half of the byte format in `engine/abi/ffi.h`, kept free of `proc_macro` so it can be
//! unit tested: input records are written here, output records are read here with every read
//! bounds-checked, so a malformed buffer is an error value and never a panic.
//!
//! The bridge runs unoptimised in a user's dev profile, where every call per token counts: input
//! records are stored by index into a reused buffer, and the output is read by one loop that
//! takes each record apart with a slice pattern.

// Input record kinds (MV_IN_*).
pub const IN_IDENT: u8 = 0;
pub const IN_RAW_IDENT: u8 = 1;
pub const IN_PUNCT_ALONE: u8 = 2;
pub const IN_PUNCT_JOINT: u8 = 3;
pub const IN_LITERAL: u8 = 4;
pub const IN_GROUP_PAREN: u8 = 5;
pub const IN_GROUP_BRACKET: u8 = 6;
pub const IN_GROUP_BRACE: u8 = 7;
pub const IN_GROUP_NONE: u8 = 8;

// Output record kinds (MV_OUT_*).
const OUT_IDENT: u8 = 0;
const OUT_RAW_IDENT: u8 = 1;
const OUT_PUNCT_ALONE: u8 = 2;
const OUT_PUNCT_JOINT: u8 = 3;
const OUT_STRING: u8 = 4;
const OUT_OPEN_PAREN: u8 = 5;
const OUT_OPEN_BRACKET: u8 = 6;
const OUT_OPEN_BRACE: u8 = 7;
const OUT_OPEN_NONE: u8 = 8;
const OUT_CLOSE: u8 = 9;
const OUT_COPY: u8 = 10;

// Macro kinds (MV_MACRO_*).
pub const MACRO_UNSAFE_TARGET_FEATURE: u32 = 0;
pub const MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE: u32 = 1;
pub const MACRO_DISPATCH: u32 = 2;

/// Each input token names this many spans: span id `(id + 1) * SPAN_PARTS + part`, part 0 the
/// token (a group's whole span), 1 and 2 a group's open and close delimiters, 3 a group's span;
/// ids below `SPAN_PARTS` name the call site.
pub const SPAN_PARTS: u32 = 4;

/// Token ids stay below this, so every span id fits in a `u32`.
pub const ID_LIMIT: u32 = u32::MAX / SPAN_PARTS - 1;

/// A stream too large for the format (more than [`ID_LIMIT`] tokens, or a 4 GiB text).
#[derive(Debug)]
pub struct TooLarge;

/// Input records of one level, written by index into a zero-filled buffer that only grows: a
/// record costs a few stores, where `Vec::extend_from_slice` would cost a chain of calls and
/// debug checks per record unoptimised. The buffer is a boxed slice because indexing one is
/// built into the language (a `Vec` index is a call per byte unoptimised). Reused from level to
/// level.
#[derive(Default)]
pub struct RecordWriter {
    /// Zero-filled; the records are the first `used` bytes.
    buf: Box<[u8]>,
    used: usize,
}

impl RecordWriter {
    pub fn clear(&mut self) {
        self.used = 0;
    }

    pub fn bytes(&self) -> &[u8] {
        &self.buf[..self.used]
    }

    /// Grows the buffer for `n` more bytes after `used`. Called only when they do not fit: the
    /// callers check first, which unoptimised spares the call on every record.
    fn grow(&mut self, n: usize) {
        grow_zeroed(&mut self.buf, (self.used + n).max(256));
    }

    /// Writes the kind and id that start every record, with `more` bytes of room after them.
    fn head(&mut self, kind: u8, id: u32, more: usize) -> usize {
        let at = self.used;
        if self.buf.len() - at < 5 + more {
            self.grow(5 + more);
        }
        let b: &mut [u8] = &mut self.buf;
        b[at] = kind;
        b[at + 1] = id as u8;
        b[at + 2] = (id >> 8) as u8;
        b[at + 3] = (id >> 16) as u8;
        b[at + 4] = (id >> 24) as u8;
        self.used = at + 5;
        at
    }

    pub fn punct(&mut self, joint: bool, id: u32, ch: char) {
        let kind = if joint {
            IN_PUNCT_JOINT
        } else {
            IN_PUNCT_ALONE
        };
        let at = self.head(kind, id, 1);
        // Punctuation characters are ASCII.
        self.buf[at + 5] = ch as u8;
        self.used = at + 6;
    }

    pub fn group(&mut self, kind: u8, id: u32) {
        self.head(kind, id, 0);
    }

    /// Starts a record whose text the caller writes next through `fmt::Write` (an identifier or
    /// a literal as the compiler prints it); [`RecordWriter::end_text`] fills in its length.
    pub fn begin_text(&mut self, kind: u8, id: u32) -> usize {
        let at = self.head(kind, id, 4);
        self.used = at + 9;
        at
    }

    /// Completes the text record begun at `at`. An identifier printed as `r#name` becomes a raw
    /// identifier record of `name`.
    pub fn end_text(&mut self, at: usize) -> Result<(), TooLarge> {
        let text = at + 9;
        let b: &mut [u8] = &mut self.buf;
        if b[at] == IN_IDENT && self.used - text > 2 && b[text] == b'r' && b[text + 1] == b'#' {
            b[at] = IN_RAW_IDENT;
            b.copy_within(text + 2..self.used, text);
            self.used -= 2;
        }
        let len = self.used - text;
        if len > u32::MAX as usize {
            return Err(TooLarge);
        }
        b[at + 5] = len as u8;
        b[at + 6] = (len >> 8) as u8;
        b[at + 7] = (len >> 16) as u8;
        b[at + 8] = (len >> 24) as u8;
        Ok(())
    }
}

/// Lengthens `v` to at least `len` (and at least double), the new elements zero. A zeroed
/// allocation and one copy: `Vec::resize` fills an element at a time unoptimised.
pub fn grow_zeroed<T: Copy + Default>(v: &mut Box<[T]>, len: usize) {
    if v.len() < len {
        let mut grown = vec![T::default(); len.max(2 * v.len())].into_boxed_slice();
        grown[..v.len()].copy_from_slice(v);
        *v = grown;
    }
}

impl std::fmt::Write for RecordWriter {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        let s = s.as_bytes();
        let at = self.used;
        if self.buf.len() - at < s.len() {
            self.grow(s.len());
        }
        let b: &mut [u8] = &mut self.buf;
        // Most texts are a few bytes: a loop of stores is cheaper than a copy call for them.
        if s.len() <= 16 {
            let mut i = 0;
            while i < s.len() {
                b[at + i] = s[i];
                i += 1;
            }
        } else {
            b[at..at + s.len()].copy_from_slice(s);
        }
        self.used = at + s.len();
        Ok(())
    }
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Delim {
    Paren,
    Bracket,
    Brace,
    None,
}

/// What the output records build, one call per record, in order. A call returns false when the
/// record names a span or an input token the builder does not know. Texts borrow from the buffer;
/// an identifier is one `Ident::new` / `Ident::new_raw` accepts, a punctuation character one
/// `Punct::new` accepts, and every close has its open.
pub trait Build {
    fn ident(&mut self, span: u32, name: &str, raw: bool) -> bool;
    fn punct(&mut self, span: u32, ch: char, joint: bool) -> bool;
    fn string(&mut self, span: u32, value: &str) -> bool;
    fn open(&mut self, span: u32, delim: Delim) -> bool;
    fn close(&mut self);
    fn copy(&mut self, id: u32) -> bool;
}

/// Why an output buffer was refused, and the byte offset where that was noticed.
#[derive(Debug, PartialEq, Eq)]
pub struct Malformed {
    pub at: usize,
    pub what: &'static str,
}

/// The error for the record that starts where `record` does within `bytes`.
fn malformed(bytes: &[u8], record: &[u8], what: &'static str) -> Result<(), Malformed> {
    Err(Malformed {
        at: bytes.len() - record.len(),
        what,
    })
}

/// The little-endian u32 of four bytes.
#[inline(always)]
fn le32(b0: u8, b1: u8, b2: u8, b3: u8) -> u32 {
    b0 as u32 | (b1 as u32) << 8 | (b2 as u32) << 16 | (b3 as u32) << 24
}

/// Reads every output record of `bytes` into `build`, checking each one first. Records are
/// taken apart by slice patterns: one length check per record and no call, where indexing
/// would check every byte's position, and the sum that makes it, unoptimised.
pub fn read_output<B: Build>(bytes: &[u8], build: &mut B) -> Result<(), Malformed> {
    let mut rest = bytes;
    let mut depth = 0usize;
    while let [kind, ref tail @ ..] = *rest {
        let record = rest;
        let built = match kind {
            OUT_IDENT | OUT_RAW_IDENT | OUT_STRING => {
                let (span, len, tail) = match *tail {
                    [s0, s1, s2, s3, l0, l1, l2, l3, ref tail @ ..] => {
                        (le32(s0, s1, s2, s3), le32(l0, l1, l2, l3) as usize, tail)
                    }
                    _ => return malformed(bytes, record, "truncated record"),
                };
                if tail.len() < len {
                    return malformed(bytes, record, "truncated record");
                }
                let (text, next) = tail.split_at(len);
                let raw = kind == OUT_RAW_IDENT;
                let screen = if kind == OUT_STRING {
                    Screen::NonAscii
                } else {
                    screen_ident(text, raw)
                };
                let text = match screen {
                    Screen::Invalid => return malformed(bytes, record, "invalid identifier"),
                    // SAFETY: ASCII is UTF-8.
                    Screen::Ascii => unsafe { std::str::from_utf8_unchecked(text) },
                    Screen::NonAscii => match std::str::from_utf8(text) {
                        Ok(text) => text,
                        Err(_) => return malformed(bytes, record, "text is not UTF-8"),
                    },
                };
                rest = next;
                if kind == OUT_STRING {
                    build.string(span, text)
                } else {
                    build.ident(span, text, raw)
                }
            }
            OUT_PUNCT_ALONE | OUT_PUNCT_JOINT => match *tail {
                [s0, s1, s2, s3, ch, ref next @ ..] => {
                    if !PUNCT[ch as usize] {
                        return malformed(bytes, record, "invalid punctuation character");
                    }
                    rest = next;
                    build.punct(le32(s0, s1, s2, s3), ch as char, kind == OUT_PUNCT_JOINT)
                }
                _ => return malformed(bytes, record, "truncated record"),
            },
            OUT_OPEN_PAREN | OUT_OPEN_BRACKET | OUT_OPEN_BRACE | OUT_OPEN_NONE => match *tail {
                [s0, s1, s2, s3, ref next @ ..] => {
                    let delim = match kind {
                        OUT_OPEN_PAREN => Delim::Paren,
                        OUT_OPEN_BRACKET => Delim::Bracket,
                        OUT_OPEN_BRACE => Delim::Brace,
                        _ => Delim::None,
                    };
                    depth += 1;
                    rest = next;
                    build.open(le32(s0, s1, s2, s3), delim)
                }
                _ => return malformed(bytes, record, "truncated record"),
            },
            OUT_CLOSE => {
                if depth == 0 {
                    return malformed(bytes, record, "close without open");
                }
                depth -= 1;
                rest = tail;
                build.close();
                true
            }
            OUT_COPY => match *tail {
                [i0, i1, i2, i3, ref next @ ..] => {
                    if !build.copy(le32(i0, i1, i2, i3)) {
                        return malformed(bytes, record, "copy of an unknown token");
                    }
                    rest = next;
                    true
                }
                _ => return malformed(bytes, record, "truncated record"),
            },
            _ => return malformed(bytes, record, "unknown record kind"),
        };
        if !built {
            // A span is all a builder can refuse in the other records.
            return malformed(bytes, record, "unknown span");
        }
    }
    if depth != 0 {
        return malformed(bytes, rest, "group left open");
    }
    Ok(())
}

/// What [`screen_ident`] found.
#[derive(Debug, PartialEq, Eq)]
enum Screen {
    Invalid,
    /// Valid and all ASCII, so valid UTF-8 too.
    Ascii,
    /// Valid as far as the screen sees; the text still needs its UTF-8 check.
    NonAscii,
}

/// Whether the engine's identifier `name` (raw when `raw`) is one `Ident::new` /
/// `Ident::new_raw` accepts without panicking. ASCII names are checked exactly, a byte at a
/// time against a table. The engine writes no non-ASCII character of its own: a name with other
/// characters holds them from an input identifier, which the compiler has checked, so here they
/// are let through (the fuzzer checks every identifier the engine writes in full).
/// Saying whether the name is all ASCII spares most identifiers the UTF-8 check.
fn screen_ident(name: &[u8], raw: bool) -> Screen {
    // Slice patterns walk the bytes without a position check or a counter's overflow check.
    let mut rest = match *name {
        [first, ref rest @ ..] if IDENT_START[first as usize] => rest,
        _ => return Screen::Invalid,
    };
    let mut ascii = name[0] < 0x80;
    while let [b, ref tail @ ..] = *rest {
        if !IDENT_CONTINUE[b as usize] {
            return Screen::Invalid;
        }
        if b >= 0x80 {
            ascii = false;
        }
        rest = tail;
    }
    if raw && matches!(name, b"_" | b"self" | b"super" | b"crate" | b"Self") {
        Screen::Invalid
    } else if ascii {
        Screen::Ascii
    } else {
        Screen::NonAscii
    }
}

/// The bytes an identifier may start with: ASCII letters, `_`, and every byte of a non-ASCII
/// character.
static IDENT_START: [bool; 256] = byte_table(
    b"_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    true,
);

/// The bytes that may follow the first character of an identifier: those above and ASCII digits.
static IDENT_CONTINUE: [bool; 256] = byte_table(
    b"_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
    true,
);

/// The punctuation characters `proc_macro::Punct::new` accepts.
const PUNCT_CHARS: &[u8] = b"=<>!~+-*/%^&|@.,;:#$?'";
static PUNCT: [bool; 256] = byte_table(PUNCT_CHARS, false);

/// A table of the ASCII bytes in `members`, and of every byte from 0x80 when `non_ascii`.
const fn byte_table(members: &[u8], non_ascii: bool) -> [bool; 256] {
    let mut table = [false; 256];
    let mut i = 0;
    while i < members.len() {
        table[members[i] as usize] = true;
        i += 1;
    }
    let mut b = 0x80;
    while non_ascii && b < 256 {
        table[b] = true;
        b += 1;
    }
    table
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Records every call as text, and refuses the span and token ids it is told to.
    #[derive(Default)]
    struct Log {
        calls: Vec<String>,
        unknown: Vec<u32>,
    }

    impl Log {
        fn add(&mut self, call: String, id: u32) -> bool {
            self.calls.push(call);
            !self.unknown.contains(&id)
        }
    }

    impl Build for Log {
        fn ident(&mut self, span: u32, name: &str, raw: bool) -> bool {
            self.add(format!("ident {} {} raw={}", span, name, raw), span)
        }
        fn punct(&mut self, span: u32, ch: char, joint: bool) -> bool {
            self.add(format!("punct {} {} joint={}", span, ch, joint), span)
        }
        fn string(&mut self, span: u32, value: &str) -> bool {
            self.add(format!("string {} {:?}", span, value), span)
        }
        fn open(&mut self, span: u32, delim: Delim) -> bool {
            self.add(format!("open {} {:?}", span, delim), span)
        }
        fn close(&mut self) {
            self.calls.push("close".to_string());
        }
        fn copy(&mut self, id: u32) -> bool {
            self.add(format!("copy {}", id), id)
        }
    }

    fn read(bytes: &[u8], unknown: &[u32]) -> Result<Vec<String>, Malformed> {
        let mut log = Log {
            unknown: unknown.to_vec(),
            ..Log::default()
        };
        read_output(bytes, &mut log).map(|()| log.calls)
    }

    #[test]
    fn reads_every_record_kind() {
        let mut b = vec![OUT_IDENT, 4, 0, 0, 0, 3, 0, 0, 0];
        b.extend_from_slice(b"foo");
        b.extend_from_slice(&[OUT_RAW_IDENT, 0, 0, 0, 0, 5, 0, 0, 0]);
        b.extend_from_slice(b"match");
        b.extend_from_slice(&[OUT_PUNCT_JOINT, 9, 0, 0, 0, b':']);
        b.extend_from_slice(&[OUT_OPEN_BRACE, 0x10, 0x20, 0, 0]);
        b.extend_from_slice(&[OUT_OPEN_NONE, 0, 0, 0, 0, OUT_CLOSE]);
        b.extend_from_slice(&[OUT_STRING, 0, 0, 0, 0, 4, 0, 0, 0]);
        b.extend_from_slice("a\"é".as_bytes());
        b.extend_from_slice(&[OUT_CLOSE, OUT_COPY, 7, 0, 0, 0]);
        b.extend_from_slice(&[OUT_IDENT, 0, 0, 0, 0, 7, 0, 0, 0]);
        b.extend_from_slice("größe".as_bytes());
        assert_eq!(
            read(&b, &[]).unwrap(),
            [
                "ident 4 foo raw=false",
                "ident 0 match raw=true",
                "punct 9 : joint=true",
                "open 8208 Brace",
                "open 0 None",
                "close",
                "string 0 \"a\\\"é\"",
                "close",
                "copy 7",
                "ident 0 größe raw=false",
            ]
        );
        // Cut anywhere, the buffer reads to an error value or to its end, never to a panic; a
        // cut inside the first record is refused at that record.
        for cut in 0..b.len() {
            let result = read(&b[..cut], &[]);
            if cut > 0 && cut < 12 {
                assert_eq!(result.unwrap_err().at, 0, "cut at {}", cut);
            }
        }
    }

    #[test]
    fn refuses_malformed_buffers() {
        let cases: &[(&[u8], &str, usize)] = &[
            (&[11], "unknown record kind", 0),
            (&[OUT_COPY, 1, 0], "truncated record", 0),
            (&[OUT_OPEN_PAREN, 0, 0, 0], "truncated record", 0),
            (&[OUT_PUNCT_JOINT, 0, 0, 0, 0], "truncated record", 0),
            (&[OUT_STRING, 0, 0, 0, 0, 1, 0, 0], "truncated record", 0),
            (
                &[OUT_IDENT, 0, 0, 0, 0, 9, 0, 0, 0, b'x'],
                "truncated record",
                0,
            ),
            (
                &[OUT_IDENT, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff],
                "truncated record",
                0,
            ),
            (
                &[OUT_STRING, 0, 0, 0, 0, 1, 0, 0, 0, 0xff],
                "text is not UTF-8",
                0,
            ),
            (
                &[OUT_IDENT, 0, 0, 0, 0, 2, 0, 0, 0, b'a', 0xff],
                "text is not UTF-8",
                0,
            ),
            (
                &[OUT_PUNCT_ALONE, 0, 0, 0, 0, b'a'],
                "invalid punctuation character",
                0,
            ),
            (
                &[OUT_PUNCT_ALONE, 0, 0, 0, 0, b'"'],
                "invalid punctuation character",
                0,
            ),
            (&[OUT_CLOSE], "close without open", 0),
            (
                &[OUT_OPEN_PAREN, 0, 0, 0, 0, OUT_CLOSE, OUT_CLOSE],
                "close without open",
                6,
            ),
            (
                &[
                    OUT_OPEN_BRACE,
                    0,
                    0,
                    0,
                    0,
                    OUT_OPEN_PAREN,
                    0,
                    0,
                    0,
                    0,
                    OUT_CLOSE,
                ],
                "group left open",
                11,
            ),
        ];
        for &(bytes, what, at) in cases {
            let err = read(bytes, &[]).expect_err(&format!("{:?} was accepted", bytes));
            assert_eq!(err, Malformed { at, what }, "{:?}", bytes);
        }
    }

    #[test]
    fn refuses_what_the_builder_does_not_know_at_its_record() {
        let mut b = vec![OUT_PUNCT_ALONE, 0, 0, 0, 0, b'#'];
        let at = b.len();
        b.extend_from_slice(&[OUT_IDENT, 99, 0, 0, 0, 1, 0, 0, 0, b'x']);
        assert_eq!(
            read(&b, &[99]),
            Err(Malformed {
                at,
                what: "unknown span"
            })
        );
        let cases: &[(&[u8], &str)] = &[
            (&[OUT_PUNCT_ALONE, 99, 0, 0, 0, b'#'], "unknown span"),
            (&[OUT_STRING, 99, 0, 0, 0, 1, 0, 0, 0, b'x'], "unknown span"),
            (&[OUT_OPEN_BRACE, 99, 0, 0, 0, OUT_CLOSE], "unknown span"),
            (&[OUT_COPY, 99, 0, 0, 0], "copy of an unknown token"),
        ];
        for &(bytes, what) in cases {
            assert_eq!(
                read(bytes, &[99]),
                Err(Malformed { at: 0, what }),
                "{:?}",
                bytes
            );
        }
    }

    #[test]
    fn screens_identifiers_as_rustc_would() {
        let cases = [
            ("_", false, true),
            ("self", false, true),
            ("_impl_x9", false, true),
            ("größe", false, true),
            ("a中", false, true),
            ("中x", false, true),
            ("match", true, true),
            ("", false, false),
            ("r#match", false, false),
            ("9a", false, false),
            ("a-", false, false),
            ("a b", false, false),
            ("a\0", false, false),
            ("Self", true, false),
            ("self", true, false),
            ("crate", true, false),
            ("_", true, false),
        ];
        for (name, raw, valid) in cases {
            // Only an all-ASCII name may skip the UTF-8 check.
            let expected = match (valid, name.is_ascii()) {
                (false, _) => Screen::Invalid,
                (true, true) => Screen::Ascii,
                (true, false) => Screen::NonAscii,
            };
            assert_eq!(
                screen_ident(name.as_bytes(), raw),
                expected,
                "{:?} raw={}",
                name,
                raw
            );
        }
    }

    #[test]
    fn writes_input_records_across_growth() {
        use std::fmt::Write;
        let mut w = RecordWriter::default();
        let long = "x".repeat(300);
        let at = w.begin_text(IN_IDENT, 0x0102);
        w.write_str("r#").unwrap();
        w.write_str("match").unwrap();
        w.end_text(at).unwrap();
        w.punct(true, 7, '\'');
        w.group(IN_GROUP_BRACE, 8);
        let at = w.begin_text(IN_LITERAL, 3);
        w.write_str("r#\"x\"#").unwrap();
        w.end_text(at).unwrap();
        let at = w.begin_text(IN_IDENT, 4);
        w.write_str("r").unwrap();
        w.end_text(at).unwrap();
        let at = w.begin_text(IN_IDENT, 5);
        w.write_str(&long).unwrap();
        w.end_text(at).unwrap();
        let mut expected = vec![IN_RAW_IDENT, 2, 1, 0, 0, 5, 0, 0, 0];
        expected.extend_from_slice(b"match");
        expected.extend_from_slice(&[IN_PUNCT_JOINT, 7, 0, 0, 0, b'\'']);
        expected.extend_from_slice(&[IN_GROUP_BRACE, 8, 0, 0, 0]);
        expected.extend_from_slice(&[IN_LITERAL, 3, 0, 0, 0, 6, 0, 0, 0]);
        expected.extend_from_slice(b"r#\"x\"#");
        expected.extend_from_slice(&[IN_IDENT, 4, 0, 0, 0, 1, 0, 0, 0, b'r']);
        expected.extend_from_slice(&[IN_IDENT, 5, 0, 0, 0, 44, 1, 0, 0]);
        expected.extend_from_slice(long.as_bytes());
        assert_eq!(w.bytes(), &expected[..]);
        // A level written after clearing leaves no trace of the longer one before it.
        w.clear();
        w.group(IN_GROUP_PAREN, 9);
        assert_eq!(w.bytes(), &[IN_GROUP_PAREN, 9, 0, 0, 0]);
    }

    /// Sorted, to compare sets.
    fn sorted<T: Ord>(mut items: Vec<T>) -> Vec<T> {
        items.sort();
        items
    }

    /// The text between `before` and the next `after` in `text`.
    fn between<'a>(text: &'a str, before: &str, after: &str) -> &'a str {
        let start = text
            .find(before)
            .unwrap_or_else(|| panic!("no `{}`", before))
            + before.len();
        let len = text[start..].find(after).unwrap();
        &text[start..start + len]
    }

    #[test]
    fn constants_shared_with_the_engine_agree_with_its_sources() {
        let ffi_h = include_str!("../engine/abi/ffi.h");
        // Every record and macro kind of the C ABI, both ways.
        let engine: Vec<(&str, u32)> = ffi_h
            .lines()
            .filter_map(|line| {
                let line = line.trim().trim_end_matches(',');
                let (name, value) = line.strip_prefix("MV_")?.split_once(" = ")?;
                Some((name, value.parse().ok()?))
            })
            .collect();
        let bridge: Vec<(&str, u32)> = [
            ("IN_IDENT", IN_IDENT),
            ("IN_RAW_IDENT", IN_RAW_IDENT),
            ("IN_PUNCT_ALONE", IN_PUNCT_ALONE),
            ("IN_PUNCT_JOINT", IN_PUNCT_JOINT),
            ("IN_LITERAL", IN_LITERAL),
            ("IN_GROUP_PAREN", IN_GROUP_PAREN),
            ("IN_GROUP_BRACKET", IN_GROUP_BRACKET),
            ("IN_GROUP_BRACE", IN_GROUP_BRACE),
            ("IN_GROUP_NONE", IN_GROUP_NONE),
            ("OUT_IDENT", OUT_IDENT),
            ("OUT_RAW_IDENT", OUT_RAW_IDENT),
            ("OUT_PUNCT_ALONE", OUT_PUNCT_ALONE),
            ("OUT_PUNCT_JOINT", OUT_PUNCT_JOINT),
            ("OUT_STRING", OUT_STRING),
            ("OUT_OPEN_PAREN", OUT_OPEN_PAREN),
            ("OUT_OPEN_BRACKET", OUT_OPEN_BRACKET),
            ("OUT_OPEN_BRACE", OUT_OPEN_BRACE),
            ("OUT_OPEN_NONE", OUT_OPEN_NONE),
            ("OUT_CLOSE", OUT_CLOSE),
            ("OUT_COPY", OUT_COPY),
        ]
        .iter()
        .map(|&(name, kind)| (name, u32::from(kind)))
        .chain([
            ("MACRO_UNSAFE_TARGET_FEATURE", MACRO_UNSAFE_TARGET_FEATURE),
            (
                "MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE",
                MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE,
            ),
            ("MACRO_DISPATCH", MACRO_DISPATCH),
        ])
        .collect();
        assert_eq!(sorted(engine), sorted(bridge));

        // The span-id arithmetic of the engine's tokens and its id limit.
        let token_h = include_str!("../engine/syntax/token.h");
        let wire_h = include_str!("../engine/abi/wire.h");
        let parts = SPAN_PARTS.to_string();
        for (file, text, form) in [
            (
                "token.h",
                token_h,
                "return (token_id + 1) * {N} + static_cast<uint32_t>(part);",
            ),
            ("token.h", token_h, "return s < {N};"),
            ("token.h", token_h, "return s / {N} - 1;"),
            ("token.h", token_h, "return static_cast<SpanPart>(s % {N});"),
            ("wire.h", wire_h, "kIdLimit = (UINT32_MAX / {N}) - 1;"),
            ("ffi.h", ffi_h, "(token id + 1) * {N} + part"),
        ] {
            let expected = form.replace("{N}", &parts);
            assert!(text.contains(&expected), "{} has no `{}`", file, expected);
        }

        // The punctuation set: the bridge's, the engine's reader's and the ABI's own list.
        let wire_cpp = include_str!("../engine/abi/wire.cpp");
        let abi_list: String = between(ffi_h, "u8 the character (one of ", ")")
            .split(' ')
            .collect();
        let reader = between(wire_cpp, "kPunctChars = \"", "\";");
        let ours = std::str::from_utf8(PUNCT_CHARS).unwrap();
        let set = |text: &str| sorted(text.chars().collect::<Vec<char>>());
        assert_eq!(set(reader), set(ours), "wire.cpp's kPunctChars");
        assert_eq!(set(&abi_list), set(ours), "ffi.h's list");
        let table: Vec<char> = (0..=255u8)
            .filter(|&b| PUNCT[usize::from(b)])
            .map(char::from)
            .collect();
        assert_eq!(table, set(ours));
    }
}
