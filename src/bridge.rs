//! The compiler boundary: rustc's token streams become the engine's input records (src/ffi.h),
//! the one call into the engine runs, and its output records become the replacement stream.
//!
//! Every input token tree is kept under its id, so the engine's copy records re-emit the original
//! trees with their spans, and span ids resolve to the real spans. A group's contents are encoded
//! only when the engine asks for them. No rule of the macros lives here: an engine failure or a
//! malformed output buffer both become a compile error at the call site.

use std::ffi::c_void;
use std::fmt::{self, Write};
use std::ops::Range;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::ptr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::wire::{self, Delim, Malformed, Record, Records, TooLarge};

#[derive(Clone, Copy)]
pub enum Macro {
    UnsafeTargetFeature,
    UnsafeTargetFeatureSpecialize,
    Dispatch,
}

#[repr(C)]
struct MvSlice {
    ptr: *const u8,
    len: usize,
}

#[repr(C)]
struct MvBuffer {
    ptr: *mut u8,
    len: usize,
}

type LoadGroupFn =
    extern "C" fn(ctx: *mut c_void, group_id: u32, max_trees: u32, out: *mut MvSlice) -> i32;

extern "C" {
    fn morvith_expand(
        macro_kind: u32,
        args: MvSlice,
        item: MvSlice,
        load_group: LoadGroupFn,
        ctx: *mut c_void,
        out: *mut MvBuffer,
    ) -> i32;
    fn morvith_free(buffer: *mut MvBuffer);
}

/// Expands one macro call through the engine.
pub fn expand(which: Macro, args: TokenStream, item: TokenStream) -> TokenStream {
    match run(which, args, item) {
        Ok(stream) => stream,
        Err(message) => compile_error(&message),
    }
}

fn run(which: Macro, args: TokenStream, item: TokenStream) -> Result<TokenStream, String> {
    const TOO_LARGE: &str = "internal error: token stream too large for the engine";
    let mut bridge = Bridge::default();
    let args_ids = bridge.add_level(args).map_err(|_| TOO_LARGE)?;
    let item_ids = bridge.add_level(item).map_err(|_| TOO_LARGE)?;
    // Sized for records of a few bytes of text, so most calls encode without growing them.
    let mut args_bytes = Vec::with_capacity(args_ids.len() * 12);
    let mut item_bytes = Vec::with_capacity(item_ids.len() * 12);
    bridge
        .encode(args_ids, &mut args_bytes)
        .map_err(|_| TOO_LARGE)?;
    bridge
        .encode(item_ids, &mut item_bytes)
        .map_err(|_| TOO_LARGE)?;

    let kind = match which {
        Macro::UnsafeTargetFeature => wire::MACRO_UNSAFE_TARGET_FEATURE,
        Macro::UnsafeTargetFeatureSpecialize => wire::MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE,
        Macro::Dispatch => wire::MACRO_DISPATCH,
    };
    let mut out = EngineBuffer(MvBuffer {
        ptr: ptr::null_mut(),
        len: 0,
    });
    // SAFETY: the slices point into vectors that outlive the call; `ctx` is the bridge, which
    // nothing else touches until the call returns (the callback is its only user meanwhile).
    let status = unsafe {
        morvith_expand(
            kind,
            slice(&args_bytes),
            slice(&item_bytes),
            load_group,
            &mut bridge as *mut Bridge as *mut c_void,
            &mut out.0,
        )
    };
    let bytes = out.bytes();
    if status != 0 {
        return Err(if bytes.is_empty() {
            "internal error in the morvith_derive engine".to_string()
        } else {
            String::from_utf8_lossy(bytes).into_owned()
        });
    }
    bridge.decode(bytes).map_err(|m| {
        format!(
            "internal error: malformed output from the engine ({} at byte {})",
            m.what, m.at
        )
    })
}

fn slice(bytes: &[u8]) -> MvSlice {
    MvSlice {
        ptr: bytes.as_ptr(),
        len: bytes.len(),
    }
}

/// The engine's output buffer, released when dropped.
struct EngineBuffer(MvBuffer);

impl EngineBuffer {
    fn bytes(&self) -> &[u8] {
        if self.0.ptr.is_null() || self.0.len == 0 {
            &[]
        } else {
            // SAFETY: the engine filled `ptr` with `len` bytes that live until morvith_free.
            unsafe { std::slice::from_raw_parts(self.0.ptr, self.0.len) }
        }
    }
}

impl Drop for EngineBuffer {
    fn drop(&mut self) {
        // SAFETY: the buffer was filled by morvith_expand (or is still empty).
        unsafe { morvith_free(&mut self.0) }
    }
}

/// The state of one call: every input tree under its id, and the records of the last group
/// level handed to the engine. Per token it only stores the tree and, on encoding, writes its
/// record: no hashing and no allocation of its own (texts go through one reused buffer).
#[derive(Default)]
struct Bridge {
    trees: Vec<TokenTree>,
    /// Per tree, which level holds its contents: `levels[n - 1]` for `n`, 0 while not loaded.
    contents: Vec<u32>,
    /// The ids of each level handed over, so loading a group again repeats its ids.
    levels: Vec<Range<u32>>,
    level: Vec<u8>,
    /// Scratch for the text of one identifier or literal.
    text: String,
}

impl Bridge {
    /// Gives the next ids to the trees of `stream`.
    fn add_level(&mut self, stream: TokenStream) -> Result<Range<u32>, TooLarge> {
        let first = self.trees.len();
        self.trees.extend(stream);
        if self.trees.len() > wire::ID_LIMIT as usize {
            self.trees.truncate(first);
            return Err(TooLarge);
        }
        self.contents.resize(self.trees.len(), 0);
        // Both bounds are at most ID_LIMIT, so they fit in a u32.
        let ids = first as u32..self.trees.len() as u32;
        self.levels.push(ids.clone());
        Ok(ids)
    }

    fn encode(&mut self, ids: Range<u32>, out: &mut Vec<u8>) -> Result<(), TooLarge> {
        let text = &mut self.text;
        for id in ids {
            match &self.trees[id as usize] {
                TokenTree::Ident(ident) => {
                    write_text(text, ident);
                    match text.strip_prefix("r#") {
                        Some(name) => wire::put_text_record(out, wire::IN_RAW_IDENT, id, name)?,
                        None => wire::put_text_record(out, wire::IN_IDENT, id, text)?,
                    }
                }
                TokenTree::Punct(punct) => wire::put_punct_record(
                    out,
                    punct.spacing() == Spacing::Joint,
                    id,
                    punct.as_char(),
                ),
                TokenTree::Literal(literal) => {
                    write_text(text, literal);
                    wire::put_text_record(out, wire::IN_LITERAL, id, text)?
                }
                TokenTree::Group(group) => {
                    let kind = match group.delimiter() {
                        Delimiter::Parenthesis => wire::IN_GROUP_PAREN,
                        Delimiter::Bracket => wire::IN_GROUP_BRACKET,
                        Delimiter::Brace => wire::IN_GROUP_BRACE,
                        Delimiter::None => wire::IN_GROUP_NONE,
                    };
                    wire::put_group_record(out, kind, id);
                }
            }
        }
        Ok(())
    }

    /// Encodes the first `max_trees` trees of group `id`'s contents into `self.level`; false when
    /// `id` is not a group. The whole level is fetched and numbered at once (the compiler hands
    /// over no less), but only the trees asked for are encoded.
    fn load(&mut self, id: u32, max_trees: u32) -> bool {
        let index = id as usize;
        let ids = match self.contents.get(index) {
            None => return false,
            Some(&0) => {
                let stream = match &self.trees[index] {
                    TokenTree::Group(group) => group.stream(),
                    _ => return false,
                };
                match self.add_level(stream) {
                    Ok(ids) => {
                        // At most one level per tree, so the count fits in a u32.
                        self.contents[index] = self.levels.len() as u32;
                        ids
                    }
                    Err(TooLarge) => return false,
                }
            }
            Some(&level) => self.levels[level as usize - 1].clone(),
        };
        let ids = ids.start..ids.end.min(ids.start.saturating_add(max_trees));
        let mut level = std::mem::take(&mut self.level);
        level.clear();
        let encoded = self.encode(ids, &mut level).is_ok();
        self.level = level;
        encoded
    }

    /// The span an output span id names.
    fn span(&self, id: u32) -> Option<Span> {
        if id < 4 {
            return Some(Span::call_site());
        }
        let tree = self.trees.get((id / 4 - 1) as usize)?;
        match (id % 4, tree) {
            (0, tree) => Some(tree.span()),
            (1, TokenTree::Group(group)) => Some(group.span_open()),
            (2, TokenTree::Group(group)) => Some(group.span_close()),
            (3, TokenTree::Group(group)) => Some(group.span()),
            _ => None,
        }
    }

    /// Builds the output stream. The trees of every open group wait on one stack, so neither
    /// depth nor the number of groups costs recursion or an allocation each.
    fn decode(&self, bytes: &[u8]) -> Result<TokenStream, Malformed> {
        let mut records = Records::new(bytes);
        // Every tree takes a record of at least 5 bytes.
        let mut trees: Vec<TokenTree> = Vec::with_capacity(bytes.len() / 5);
        // Each open group: its delimiter, its span and where its trees start on the stack.
        let mut open: Vec<(Delimiter, Span, usize)> = Vec::new();
        while let Some(record) = records.next_record()? {
            let span_of = |id: u32| self.span(id).ok_or_else(|| records.error("unknown span"));
            let tree: TokenTree = match record {
                Record::Ident { span, name, raw } => {
                    if !is_valid_ident(name, raw) {
                        return Err(records.error("invalid identifier"));
                    }
                    let span = span_of(span)?;
                    if raw {
                        Ident::new_raw(name, span).into()
                    } else {
                        Ident::new(name, span).into()
                    }
                }
                Record::Punct { span, ch, joint } => {
                    let spacing = if joint {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span_of(span)?);
                    punct.into()
                }
                Record::Str { span, value } => {
                    let mut literal = Literal::string(value);
                    literal.set_span(span_of(span)?);
                    literal.into()
                }
                Record::Open { span, delim } => {
                    let delimiter = match delim {
                        Delim::Paren => Delimiter::Parenthesis,
                        Delim::Bracket => Delimiter::Bracket,
                        Delim::Brace => Delimiter::Brace,
                        Delim::None => Delimiter::None,
                    };
                    open.push((delimiter, span_of(span)?, trees.len()));
                    continue;
                }
                Record::Close => {
                    let (delimiter, span, start) = open
                        .pop()
                        .ok_or_else(|| records.error("close without open"))?;
                    let mut group = Group::new(delimiter, trees.drain(start..).collect());
                    group.set_span(span);
                    group.into()
                }
                Record::Copy { id } => self
                    .trees
                    .get(id as usize)
                    .cloned()
                    .ok_or_else(|| records.error("copy of an unknown token"))?,
            };
            trees.push(tree);
        }
        if !open.is_empty() {
            return Err(records.error("group left open"));
        }
        Ok(trees.into_iter().collect())
    }
}

/// Replaces `text` with the token's text as the compiler prints it.
fn write_text(text: &mut String, token: &dyn fmt::Display) {
    text.clear();
    // Writing into a String cannot fail.
    let _ = write!(text, "{}", token);
}

/// Whether the engine's identifier `name` (raw when `raw`) is one `Ident::new` /
/// `Ident::new_raw` accepts without panicking. ASCII names are checked exactly, a byte at a
/// time against a table. A name with other characters has passed the engine's own identifier
/// check, which applies the full Unicode rules; here its non-ASCII characters are let through.
fn is_valid_ident(name: &str, raw: bool) -> bool {
    let bytes = name.as_bytes();
    match bytes.first() {
        Some(&first) if first == b'_' || first.is_ascii_alphabetic() || first >= 0x80 => {}
        _ => return false,
    }
    let mut i = 1;
    while i < bytes.len() {
        if !IDENT_CONTINUE[bytes[i] as usize] {
            return false;
        }
        i += 1;
    }
    !raw || !matches!(name, "_" | "self" | "super" | "crate" | "Self")
}

/// The bytes that may follow the first character of an identifier: ASCII letters, digits and
/// `_`, and every byte of a non-ASCII character.
static IDENT_CONTINUE: [bool; 256] = {
    let mut table = [false; 256];
    let mut b = 0;
    while b < 256 {
        let c = b as u8;
        table[b] = c == b'_' || c.is_ascii_alphanumeric() || c >= 0x80;
        b += 1;
    }
    table
};

/// The engine's callback: encodes one group level on demand.
extern "C" fn load_group(
    ctx: *mut c_void,
    group_id: u32,
    max_trees: u32,
    out: *mut MvSlice,
) -> i32 {
    if ctx.is_null() || out.is_null() {
        return -1;
    }
    // SAFETY: `ctx` is the bridge `run` passed to morvith_expand, alive for the whole call and
    // used by nothing else while the engine runs.
    let bridge = unsafe { &mut *(ctx as *mut Bridge) };
    // A panic must not unwind into C++; it reads as a group the bridge cannot serve.
    match catch_unwind(AssertUnwindSafe(|| bridge.load(group_id, max_trees))) {
        Ok(true) => {
            // SAFETY: `out` is the engine's slot; the level stays untouched until the next call.
            unsafe { *out = slice(&bridge.level) };
            0
        }
        _ => -1,
    }
}

/// `::core::compile_error!{"message"}` at the call site.
fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |ch, spacing| TokenTree::from(Punct::new(ch, spacing));
    let tokens = vec![
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("core", span).into(),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        Ident::new("compile_error", span).into(),
        punct('!', Spacing::Alone),
        Group::new(
            Delimiter::Brace,
            TokenTree::from(Literal::string(message)).into(),
        )
        .into(),
    ];
    tokens.into_iter().collect()
}

#[cfg(test)]
mod tests {
    use super::is_valid_ident;

    #[test]
    fn screens_identifiers_as_rustc_would() {
        let cases = [
            ("_", false, true),
            ("self", false, true),
            ("_impl_x9", false, true),
            ("größe", false, true),
            ("a中", false, true),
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
            assert_eq!(is_valid_ident(name, raw), valid, "{:?} raw={}", name, raw);
        }
    }
}
