//! The compiler boundary: rustc's token streams become the engine's input records (engine/abi/ffi.h),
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

use crate::wire::{self, Delim, Malformed, RecordWriter, TooLarge};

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

/// One macro call through the engine: its output stream, or a compile error at the call site.
pub fn call_engine(which: Macro, args: TokenStream, item: TokenStream) -> TokenStream {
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
    let mut args_bytes = RecordWriter::default();
    let mut item_bytes = RecordWriter::default();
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
            slice(args_bytes.bytes()),
            slice(item_bytes.bytes()),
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
/// record: no hashing and no allocation of its own (texts are printed straight into the record).
#[derive(Default)]
struct Bridge {
    trees: Vec<TokenTree>,
    /// Per tree, which level holds its contents: `levels[n - 1]` for `n`, 0 while not loaded
    /// (and for the zeros past the last tree).
    contents: Box<[u32]>,
    /// The ids of each level handed over, so loading a group again repeats its ids.
    levels: Vec<Range<u32>>,
    level: RecordWriter,
}

impl Drop for Bridge {
    fn drop(&mut self) {
        // The compiler releases every handle of a macro call when the call returns, and a tree
        // owns nothing else: dropping the input trees one by one would cost a call per tree and
        // a round trip to the compiler per group, for nothing.
        // SAFETY: shortening a vector only leaks the elements cut off.
        unsafe { self.trees.set_len(0) }
    }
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
        wire::grow_zeroed(&mut self.contents, self.trees.len());
        // Both bounds are at most ID_LIMIT, so they fit in a u32.
        let ids = first as u32..self.trees.len() as u32;
        self.levels.push(ids.clone());
        Ok(ids)
    }

    fn encode(&self, ids: Range<u32>, out: &mut RecordWriter) -> Result<(), TooLarge> {
        // Plain indexing into a slice: no iterator call per tree unoptimised.
        let trees = &self.trees[..];
        let mut id = ids.start;
        while id < ids.end {
            match &trees[id as usize] {
                TokenTree::Ident(ident) => {
                    let at = out.begin_text(wire::IN_IDENT, id);
                    write_text(out, ident);
                    out.end_text(at)?;
                }
                TokenTree::Punct(punct) => {
                    out.punct(punct.spacing() == Spacing::Joint, id, punct.as_char())
                }
                TokenTree::Literal(literal) => {
                    let at = out.begin_text(wire::IN_LITERAL, id);
                    write_text(out, literal);
                    out.end_text(at)?;
                }
                TokenTree::Group(group) => {
                    let kind = match group.delimiter() {
                        Delimiter::Parenthesis => wire::IN_GROUP_PAREN,
                        Delimiter::Bracket => wire::IN_GROUP_BRACKET,
                        Delimiter::Brace => wire::IN_GROUP_BRACE,
                        Delimiter::None => wire::IN_GROUP_NONE,
                    };
                    out.group(kind, id);
                }
            }
            id += 1;
        }
        Ok(())
    }

    /// Encodes the first `max_trees` trees of group `id`'s contents into `self.level`; false when
    /// `id` is not a group. The whole level is fetched and numbered at once (the compiler hands
    /// over no less), but only the trees asked for are encoded.
    fn load(&mut self, id: u32, max_trees: u32) -> bool {
        let index = id as usize;
        if index >= self.trees.len() {
            return false;
        }
        let ids = match self.contents[index] {
            0 => {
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
            level => self.levels[level as usize - 1].clone(),
        };
        let ids = ids.start..ids.end.min(ids.start.saturating_add(max_trees));
        let mut level = std::mem::take(&mut self.level);
        level.clear();
        let encoded = self.encode(ids, &mut level).is_ok();
        self.level = level;
        encoded
    }

    /// Builds the output stream from the engine's records.
    fn decode(&self, bytes: &[u8]) -> Result<TokenStream, Malformed> {
        let mut output = Output {
            input: &self.trees,
            call_site: Span::call_site(),
            // Every tree takes a record of at least 5 bytes.
            trees: Vec::with_capacity(bytes.len() / 5),
            open: Vec::new(),
        };
        wire::read_output(bytes, &mut output)?;
        Ok(take_from(&mut output.trees, 0))
    }
}

/// The output stream being built. The trees of every open group wait on one stack, so neither
/// depth nor the number of groups costs recursion or an allocation each.
struct Output<'a> {
    input: &'a [TokenTree],
    call_site: Span,
    trees: Vec<TokenTree>,
    /// Each open group: its delimiter, its span and where its trees start on the stack.
    open: Vec<(Delimiter, Span, usize)>,
}

impl Output<'_> {
    /// The span an output span id names.
    fn span(&self, id: u32) -> Option<Span> {
        if id < wire::SPAN_PARTS {
            return Some(self.call_site);
        }
        let index = (id / wire::SPAN_PARTS - 1) as usize;
        if index >= self.input.len() {
            return None;
        }
        match (id % wire::SPAN_PARTS, &self.input[index]) {
            (0, tree) => Some(tree.span()),
            (1, TokenTree::Group(group)) => Some(group.span_open()),
            (2, TokenTree::Group(group)) => Some(group.span_close()),
            (3, TokenTree::Group(group)) => Some(group.span()),
            _ => None,
        }
    }
}

impl wire::Build for Output<'_> {
    fn ident(&mut self, span: u32, name: &str, raw: bool) -> bool {
        let span = match self.span(span) {
            Some(span) => span,
            None => return false,
        };
        let ident = if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        };
        self.trees.push(TokenTree::Ident(ident));
        true
    }

    fn punct(&mut self, span: u32, ch: char, joint: bool) -> bool {
        let span = match self.span(span) {
            Some(span) => span,
            None => return false,
        };
        let spacing = if joint {
            Spacing::Joint
        } else {
            Spacing::Alone
        };
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(span);
        self.trees.push(TokenTree::Punct(punct));
        true
    }

    fn string(&mut self, span: u32, value: &str) -> bool {
        let span = match self.span(span) {
            Some(span) => span,
            None => return false,
        };
        let mut literal = Literal::string(value);
        literal.set_span(span);
        self.trees.push(TokenTree::Literal(literal));
        true
    }

    fn open(&mut self, span: u32, delim: Delim) -> bool {
        let span = match self.span(span) {
            Some(span) => span,
            None => return false,
        };
        let delimiter = match delim {
            Delim::Paren => Delimiter::Parenthesis,
            Delim::Bracket => Delimiter::Bracket,
            Delim::Brace => Delimiter::Brace,
            Delim::None => Delimiter::None,
        };
        self.open.push((delimiter, span, self.trees.len()));
        true
    }

    fn close(&mut self) {
        // The reader passes a close only after its open.
        if let Some((delimiter, span, start)) = self.open.pop() {
            let mut group = Group::new(delimiter, take_from(&mut self.trees, start));
            group.set_span(span);
            self.trees.push(TokenTree::Group(group));
        }
    }

    fn copy(&mut self, id: u32) -> bool {
        let index = id as usize;
        if index >= self.input.len() {
            return false;
        }
        self.trees.push(self.input[index].clone());
        true
    }
}

/// Moves the trees from `start` on into a new stream, keeping the vector's storage for the trees
/// pushed next.
fn take_from(trees: &mut Vec<TokenTree>, start: usize) -> TokenStream {
    trees.drain(start..).collect()
}

/// Appends the token's text as the compiler prints it to the record begun.
fn write_text<T: fmt::Display>(out: &mut RecordWriter, token: &T) {
    // Writing into a record cannot fail.
    let _ = write!(out, "{}", token);
}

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
            unsafe { *out = slice(bridge.level.bytes()) };
            0
        }
        _ => -1,
    }
}

/// A token of `::core::compile_error!` before the message's brace group.
#[derive(Clone, Copy)]
enum ErrorToken {
    Punct(char, Spacing),
    Ident(&'static str),
}

/// The head of every error, the same tokens the engine writes for its own errors
/// (engine/support/error.cpp; the test below holds the two together).
const COMPILE_ERROR_HEAD: [ErrorToken; 7] = [
    ErrorToken::Punct(':', Spacing::Joint),
    ErrorToken::Punct(':', Spacing::Alone),
    ErrorToken::Ident("core"),
    ErrorToken::Punct(':', Spacing::Joint),
    ErrorToken::Punct(':', Spacing::Alone),
    ErrorToken::Ident("compile_error"),
    ErrorToken::Punct('!', Spacing::Alone),
];

/// `::core::compile_error!{"message"}` at the call site.
fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let mut tokens: Vec<TokenTree> = Vec::with_capacity(COMPILE_ERROR_HEAD.len() + 1);
    for token in COMPILE_ERROR_HEAD {
        tokens.push(match token {
            ErrorToken::Punct(ch, spacing) => Punct::new(ch, spacing).into(),
            ErrorToken::Ident(name) => Ident::new(name, span).into(),
        });
    }
    let literal = TokenTree::from(Literal::string(message));
    tokens.push(Group::new(Delimiter::Brace, literal.into()).into());
    tokens.into_iter().collect()
}

#[cfg(test)]
mod tests {
    use super::*;

    /// The records of an output as text, spans left out.
    #[derive(Default)]
    struct Records(Vec<String>);

    impl wire::Build for Records {
        fn ident(&mut self, _: u32, name: &str, _: bool) -> bool {
            self.0.push(format!("ident {}", name));
            true
        }
        fn punct(&mut self, _: u32, ch: char, joint: bool) -> bool {
            self.0.push(format!("punct {} joint={}", ch, joint));
            true
        }
        fn string(&mut self, _: u32, _: &str) -> bool {
            self.0.push("string".to_string());
            true
        }
        fn open(&mut self, _: u32, delim: Delim) -> bool {
            self.0.push(format!("open {:?}", delim));
            true
        }
        fn close(&mut self) {
            self.0.push("close".to_string());
        }
        fn copy(&mut self, id: u32) -> bool {
            self.0.push(format!("copy {}", id));
            true
        }
    }

    /// The engine's own error (an attribute on no item) has the bridge's form.
    #[test]
    fn engine_errors_take_the_bridges_form() {
        let empty = RecordWriter::default();
        let mut out = EngineBuffer(MvBuffer {
            ptr: ptr::null_mut(),
            len: 0,
        });
        // SAFETY: both slices outlive the call; a null context makes every group load fail,
        // and no group is asked for.
        let status = unsafe {
            morvith_expand(
                wire::MACRO_UNSAFE_TARGET_FEATURE,
                slice(empty.bytes()),
                slice(empty.bytes()),
                load_group,
                ptr::null_mut(),
                &mut out.0,
            )
        };
        assert_eq!(status, 0);
        let mut engine = Records::default();
        wire::read_output(out.bytes(), &mut engine).unwrap();
        let mut bridge = Records::default();
        for token in COMPILE_ERROR_HEAD {
            let _ = match token {
                ErrorToken::Punct(ch, spacing) => {
                    wire::Build::punct(&mut bridge, 0, ch, spacing == Spacing::Joint)
                }
                ErrorToken::Ident(name) => wire::Build::ident(&mut bridge, 0, name, false),
            };
        }
        bridge
            .0
            .extend(["open Brace", "string", "close"].map(String::from));
        assert_eq!(engine.0, bridge.0);
    }
}
