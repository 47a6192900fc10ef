//! Prints the tokens rustc hands a function-like macro in the format of
//! `morvith-expand --tokens`, so the lexer can be compared with the compiler (see compare.sh).
//!
//! `dump!` writes to the file named by `TOKEN_ORACLE_OUT`. Its input is expected to start on the
//! line after the macro's name, so lines are reported one less than in the consumer file.

use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write;

fn at(out: &mut String, span: Span) {
    let _ = write!(out, "{}:{} ", span.line() - 1, span.column());
}

fn walk(out: &mut String, stream: TokenStream) {
    for tree in stream {
        match tree {
            TokenTree::Ident(ident) => {
                at(out, ident.span());
                let _ = writeln!(out, "ident {}", ident);
            }
            TokenTree::Punct(punct) => {
                at(out, punct.span());
                let kind = match punct.spacing() {
                    Spacing::Joint => "punct-joint",
                    Spacing::Alone => "punct-alone",
                };
                let _ = writeln!(out, "{} {}", kind, punct.as_char());
            }
            TokenTree::Literal(literal) => {
                at(out, literal.span());
                let _ = writeln!(out, "literal {}", literal);
            }
            TokenTree::Group(group) => {
                let (open, close) = match group.delimiter() {
                    Delimiter::Parenthesis => ("open(", "close)"),
                    Delimiter::Bracket => ("open[", "close]"),
                    Delimiter::Brace => ("open{", "close}"),
                    Delimiter::None => ("open-none", "close-none"),
                };
                at(out, group.span_open());
                let _ = writeln!(out, "{}", open);
                walk(out, group.stream());
                at(out, group.span_close());
                let _ = writeln!(out, "{}", close);
            }
        }
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let mut out = String::new();
    walk(&mut out, input);
    let path = std::env::var("TOKEN_ORACLE_OUT").expect("TOKEN_ORACLE_OUT names the output file");
    std::fs::write(path, out).expect("cannot write the oracle output");
    TokenStream::new()
}
