//! The bridge's half of the byte format in `src/ffi.h`, kept free of `proc_macro` so it can be
//! unit tested: input records are written here, output records are read here with every read
//! bounds-checked, so a malformed buffer is an error value and never a panic.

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

/// Token ids stay below this, so every span id `(id + 1) * 4 + part` fits in a `u32`.
pub const ID_LIMIT: u32 = u32::MAX / 4 - 1;

/// A stream too large for the format (more than [`ID_LIMIT`] tokens, or a 4 GiB text).
#[derive(Debug)]
pub struct TooLarge;

// Each record's fixed part goes out in one append: the bridge runs unoptimised in a user's dev
// profile, where every call per token counts.

pub fn put_text_record(out: &mut Vec<u8>, kind: u8, id: u32, text: &str) -> Result<(), TooLarge> {
    let len = u32::try_from(text.len()).map_err(|_| TooLarge)?;
    let [i0, i1, i2, i3] = id.to_le_bytes();
    let [l0, l1, l2, l3] = len.to_le_bytes();
    out.extend_from_slice(&[kind, i0, i1, i2, i3, l0, l1, l2, l3]);
    out.extend_from_slice(text.as_bytes());
    Ok(())
}

pub fn put_punct_record(out: &mut Vec<u8>, joint: bool, id: u32, ch: char) {
    let kind = if joint {
        IN_PUNCT_JOINT
    } else {
        IN_PUNCT_ALONE
    };
    let [i0, i1, i2, i3] = id.to_le_bytes();
    // Punctuation characters are ASCII.
    out.extend_from_slice(&[kind, i0, i1, i2, i3, ch as u8]);
}

pub fn put_group_record(out: &mut Vec<u8>, kind: u8, id: u32) {
    let [i0, i1, i2, i3] = id.to_le_bytes();
    out.extend_from_slice(&[kind, i0, i1, i2, i3]);
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Delim {
    Paren,
    Bracket,
    Brace,
    None,
}

/// One output record; texts borrow from the engine's buffer.
#[derive(Debug, PartialEq, Eq)]
pub enum Record<'a> {
    Ident { span: u32, name: &'a str, raw: bool },
    Punct { span: u32, ch: char, joint: bool },
    Str { span: u32, value: &'a str },
    Open { span: u32, delim: Delim },
    Close,
    Copy { id: u32 },
}

/// Why an output buffer was refused, and the byte offset where that was noticed.
#[derive(Debug, PartialEq, Eq)]
pub struct Malformed {
    pub at: usize,
    pub what: &'static str,
}

/// Reads output records one at a time.
pub struct Records<'a> {
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Records<'a> {
    pub fn new(bytes: &'a [u8]) -> Self {
        Records { bytes, pos: 0 }
    }

    /// An error at the current position, for checks the caller makes on a record.
    pub fn error(&self, what: &'static str) -> Malformed {
        Malformed { at: self.pos, what }
    }

    pub fn next_record(&mut self) -> Result<Option<Record<'a>>, Malformed> {
        if self.pos == self.bytes.len() {
            return Ok(None);
        }
        let kind = self.u8()?;
        let record = match kind {
            OUT_IDENT | OUT_RAW_IDENT => {
                let raw = kind == OUT_RAW_IDENT;
                let span = self.u32()?;
                // The bridge checks the name right where it makes the identifier.
                let name = self.text()?;
                Record::Ident { span, name, raw }
            }
            OUT_PUNCT_ALONE | OUT_PUNCT_JOINT => {
                let span = self.u32()?;
                let ch = char::from(self.u8()?);
                if !is_punct_char(ch) {
                    return Err(self.error("invalid punctuation character"));
                }
                Record::Punct {
                    span,
                    ch,
                    joint: kind == OUT_PUNCT_JOINT,
                }
            }
            OUT_STRING => {
                let span = self.u32()?;
                let value = self.text()?;
                Record::Str { span, value }
            }
            OUT_OPEN_PAREN | OUT_OPEN_BRACKET | OUT_OPEN_BRACE | OUT_OPEN_NONE => {
                let span = self.u32()?;
                let delim = match kind {
                    OUT_OPEN_PAREN => Delim::Paren,
                    OUT_OPEN_BRACKET => Delim::Bracket,
                    OUT_OPEN_BRACE => Delim::Brace,
                    _ => Delim::None,
                };
                Record::Open { span, delim }
            }
            OUT_CLOSE => Record::Close,
            OUT_COPY => Record::Copy { id: self.u32()? },
            _ => return Err(self.error("unknown record kind")),
        };
        Ok(Some(record))
    }

    fn take(&mut self, n: usize) -> Result<&'a [u8], Malformed> {
        if self.bytes.len() - self.pos < n {
            return Err(self.error("truncated record"));
        }
        let bytes = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        Ok(bytes)
    }

    // The fixed-size reads index the buffer directly rather than through a sub-slice, which
    // costs several calls per read unoptimised.

    fn u8(&mut self) -> Result<u8, Malformed> {
        if self.pos >= self.bytes.len() {
            return Err(self.error("truncated record"));
        }
        let b = self.bytes[self.pos];
        self.pos += 1;
        Ok(b)
    }

    fn u32(&mut self) -> Result<u32, Malformed> {
        if self.bytes.len() - self.pos < 4 {
            return Err(self.error("truncated record"));
        }
        let b = self.bytes;
        let p = self.pos;
        self.pos += 4;
        Ok(
            b[p] as u32
                | (b[p + 1] as u32) << 8
                | (b[p + 2] as u32) << 16
                | (b[p + 3] as u32) << 24,
        )
    }

    fn text(&mut self) -> Result<&'a str, Malformed> {
        let len = self.u32()? as usize;
        let bytes = self.take(len)?;
        std::str::from_utf8(bytes).map_err(|_| self.error("text is not UTF-8"))
    }
}

/// The punctuation characters `proc_macro::Punct::new` accepts.
fn is_punct_char(ch: char) -> bool {
    matches!(
        ch,
        '=' | '<'
            | '>'
            | '!'
            | '~'
            | '+'
            | '-'
            | '*'
            | '/'
            | '%'
            | '^'
            | '&'
            | '|'
            | '@'
            | '.'
            | ','
            | ';'
            | ':'
            | '#'
            | '$'
            | '?'
            | '\''
    )
}

#[cfg(test)]
mod tests {
    use super::*;

    fn all(bytes: &[u8]) -> Result<Vec<Record<'_>>, Malformed> {
        let mut records = Records::new(bytes);
        let mut out = Vec::new();
        while let Some(r) = records.next_record()? {
            out.push(r);
        }
        Ok(out)
    }

    #[test]
    fn reads_every_record_kind() {
        let mut b = vec![OUT_IDENT, 4, 0, 0, 0, 3, 0, 0, 0];
        b.extend_from_slice(b"foo");
        b.extend_from_slice(&[OUT_RAW_IDENT, 0, 0, 0, 0, 5, 0, 0, 0]);
        b.extend_from_slice(b"match");
        b.extend_from_slice(&[OUT_PUNCT_JOINT, 9, 0, 0, 0, b':']);
        b.extend_from_slice(&[OUT_OPEN_BRACE, 0x10, 0x20, 0, 0]);
        b.extend_from_slice(&[OUT_STRING, 0, 0, 0, 0, 4, 0, 0, 0]);
        b.extend_from_slice("a\"é".as_bytes());
        b.extend_from_slice(&[OUT_CLOSE, OUT_COPY, 7, 0, 0, 0]);
        assert_eq!(
            all(&b).unwrap(),
            vec![
                Record::Ident {
                    span: 4,
                    name: "foo",
                    raw: false
                },
                Record::Ident {
                    span: 0,
                    name: "match",
                    raw: true
                },
                Record::Punct {
                    span: 9,
                    ch: ':',
                    joint: true
                },
                Record::Open {
                    span: 0x2010,
                    delim: Delim::Brace
                },
                Record::Str {
                    span: 0,
                    value: "a\"é"
                },
                Record::Close,
                Record::Copy { id: 7 },
            ]
        );
    }

    #[test]
    fn refuses_malformed_buffers() {
        let cases: &[(&[u8], &str)] = &[
            (&[11], "unknown record kind"),
            (&[OUT_COPY, 1, 0], "truncated record"),
            (
                &[OUT_IDENT, 0, 0, 0, 0, 9, 0, 0, 0, b'x'],
                "truncated record",
            ),
            (
                &[OUT_IDENT, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff],
                "truncated record",
            ),
            (
                &[OUT_STRING, 0, 0, 0, 0, 1, 0, 0, 0, 0xff],
                "text is not UTF-8",
            ),
            (
                &[OUT_PUNCT_ALONE, 0, 0, 0, 0, b'a'],
                "invalid punctuation character",
            ),
            (
                &[OUT_PUNCT_ALONE, 0, 0, 0, 0, b'"'],
                "invalid punctuation character",
            ),
        ];
        for (bytes, what) in cases {
            let err = all(bytes).expect_err(&format!("{:?} was accepted", bytes));
            assert_eq!(err.what, *what, "{:?}", bytes);
        }
    }
}
