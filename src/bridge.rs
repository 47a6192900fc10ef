//! The compiler boundary: rustc's token streams become the engine's input records (src/ffi.h),
//! the one call into the engine runs, and its output records become the replacement stream.
//!
//! Every input token tree is kept under its id, so the engine's copy records re-emit the original
//! trees with their spans, and span ids resolve to the real spans. A group's contents are encoded
//! only when the engine asks for them. No rule of the macros lives here: an engine failure or a
//! malformed output buffer both become a compile error at the call site.

use std::collections::HashMap;
use std::ffi::c_void;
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

type LoadGroupFn = extern "C" fn(ctx: *mut c_void, group_id: u32, out: *mut MvSlice) -> i32;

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
    let mut args_bytes = Vec::new();
    let mut item_bytes = Vec::new();
    let args_ids = bridge.add_level(args).map_err(|_| TOO_LARGE)?;
    let item_ids = bridge.add_level(item).map_err(|_| TOO_LARGE)?;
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
/// level handed to the engine.
#[derive(Default)]
struct Bridge {
    trees: Vec<TokenTree>,
    /// The ids of the contents of each group loaded so far, so a second load repeats them.
    loaded: HashMap<u32, Range<u32>>,
    level: Vec<u8>,
}

impl Bridge {
    /// Gives the next ids to the trees of `stream`.
    fn add_level(&mut self, stream: TokenStream) -> Result<Range<u32>, TooLarge> {
        // Every push is checked against the limit, so the length always fits in a u32.
        let first = self.trees.len() as u32;
        for tree in stream {
            self.next_id()?;
            self.trees.push(tree);
        }
        Ok(first..self.trees.len() as u32)
    }

    fn next_id(&self) -> Result<u32, TooLarge> {
        match u32::try_from(self.trees.len()) {
            Ok(id) if id < wire::ID_LIMIT => Ok(id),
            _ => Err(TooLarge),
        }
    }

    fn encode(&self, ids: Range<u32>, out: &mut Vec<u8>) -> Result<(), TooLarge> {
        for id in ids {
            match &self.trees[id as usize] {
                TokenTree::Ident(ident) => {
                    let text = ident.to_string();
                    match text.strip_prefix("r#") {
                        Some(name) => wire::put_text_record(out, wire::IN_RAW_IDENT, id, name)?,
                        None => wire::put_text_record(out, wire::IN_IDENT, id, &text)?,
                    }
                }
                TokenTree::Punct(punct) => wire::put_punct_record(
                    out,
                    punct.spacing() == Spacing::Joint,
                    id,
                    punct.as_char(),
                ),
                TokenTree::Literal(literal) => {
                    wire::put_text_record(out, wire::IN_LITERAL, id, &literal.to_string())?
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

    /// Encodes the contents of group `id` into `self.level`; false when `id` is not a group.
    fn load(&mut self, id: u32) -> bool {
        let ids = match self.loaded.get(&id) {
            Some(ids) => ids.clone(),
            None => {
                let stream = match self.trees.get(id as usize) {
                    Some(TokenTree::Group(group)) => group.stream(),
                    _ => return false,
                };
                match self.add_level(stream) {
                    Ok(ids) => {
                        self.loaded.insert(id, ids.clone());
                        ids
                    }
                    Err(TooLarge) => return false,
                }
            }
        };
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

    /// Builds the output stream; groups nest through an explicit stack, so depth costs no
    /// recursion.
    fn decode(&self, bytes: &[u8]) -> Result<TokenStream, Malformed> {
        let mut records = Records::new(bytes);
        let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
        let mut current: Vec<TokenTree> = Vec::new();
        while let Some(record) = records.next_record()? {
            let span_of = |id: u32| self.span(id).ok_or_else(|| records.error("unknown span"));
            let tree: TokenTree = match record {
                Record::Ident { span, name, raw } => {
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
                    let span = span_of(span)?;
                    open.push((delimiter, span, std::mem::take(&mut current)));
                    continue;
                }
                Record::Close => {
                    let (delimiter, span, parent) = open
                        .pop()
                        .ok_or_else(|| records.error("close without open"))?;
                    let contents = std::mem::replace(&mut current, parent);
                    let mut group = Group::new(delimiter, contents.into_iter().collect());
                    group.set_span(span);
                    group.into()
                }
                Record::Copy { id } => self
                    .trees
                    .get(id as usize)
                    .cloned()
                    .ok_or_else(|| records.error("copy of an unknown token"))?,
            };
            current.push(tree);
        }
        if !open.is_empty() {
            return Err(records.error("group left open"));
        }
        Ok(current.into_iter().collect())
    }
}

/// The engine's callback: encodes one group level on demand.
extern "C" fn load_group(ctx: *mut c_void, group_id: u32, out: *mut MvSlice) -> i32 {
    if ctx.is_null() || out.is_null() {
        return -1;
    }
    // SAFETY: `ctx` is the bridge `run` passed to morvith_expand, alive for the whole call and
    // used by nothing else while the engine runs.
    let bridge = unsafe { &mut *(ctx as *mut Bridge) };
    // A panic must not unwind into C++; it reads as a group the bridge cannot serve.
    match catch_unwind(AssertUnwindSafe(|| bridge.load(group_id))) {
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
