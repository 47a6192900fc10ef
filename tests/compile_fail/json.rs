//! A small JSON reader, enough for rustc's `--error-format=json` diagnostics.

#[derive(Debug, PartialEq)]
pub enum Value {
    Null,
    Bool(bool),
    Number(f64),
    String(String),
    Array(Vec<Value>),
    Object(Vec<(String, Value)>),
}

impl Value {
    pub fn get(&self, key: &str) -> Option<&Value> {
        match self {
            Value::Object(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }

    pub fn as_str(&self) -> Option<&str> {
        match self {
            Value::String(s) => Some(s),
            _ => None,
        }
    }

    pub fn as_u64(&self) -> Option<u64> {
        match self {
            Value::Number(n) if *n >= 0.0 && n.fract() == 0.0 => Some(*n as u64),
            _ => None,
        }
    }

    pub fn as_bool(&self) -> Option<bool> {
        match self {
            Value::Bool(b) => Some(*b),
            _ => None,
        }
    }

    pub fn as_array(&self) -> &[Value] {
        match self {
            Value::Array(items) => items,
            _ => &[],
        }
    }
}

/// Parses one JSON document.
pub fn parse(text: &str) -> Result<Value, String> {
    let mut p = Parser {
        chars: text.chars().collect(),
        pos: 0,
    };
    let value = p.value(0)?;
    p.skip_ws();
    if p.pos != p.chars.len() {
        return Err(p.error("trailing characters"));
    }
    Ok(value)
}

/// Nesting deeper than this is refused rather than recursed into.
const MAX_DEPTH: usize = 512;

struct Parser {
    chars: Vec<char>,
    pos: usize,
}

impl Parser {
    fn error(&self, what: &str) -> String {
        format!("{} at character {}", what, self.pos)
    }

    fn skip_ws(&mut self) {
        while matches!(self.peek(), Some(' ' | '\t' | '\n' | '\r')) {
            self.pos += 1;
        }
    }

    fn peek(&self) -> Option<char> {
        self.chars.get(self.pos).copied()
    }

    fn bump(&mut self) -> Result<char, String> {
        let c = self.peek().ok_or_else(|| self.error("unexpected end"))?;
        self.pos += 1;
        Ok(c)
    }

    fn expect(&mut self, c: char) -> Result<(), String> {
        self.skip_ws();
        if self.bump()? == c {
            Ok(())
        } else {
            Err(self.error(&format!("expected `{}`", c)))
        }
    }

    fn keyword(&mut self, word: &str, value: Value) -> Result<Value, String> {
        for expected in word.chars() {
            if self.bump()? != expected {
                return Err(self.error("bad literal"));
            }
        }
        Ok(value)
    }

    fn value(&mut self, depth: usize) -> Result<Value, String> {
        if depth > MAX_DEPTH {
            return Err(self.error("nesting too deep"));
        }
        self.skip_ws();
        match self.peek().ok_or_else(|| self.error("unexpected end"))? {
            '{' => {
                self.pos += 1;
                let mut fields = Vec::new();
                self.skip_ws();
                if self.peek() == Some('}') {
                    self.pos += 1;
                    return Ok(Value::Object(fields));
                }
                loop {
                    self.expect('"')?;
                    let key = self.string_body()?;
                    self.expect(':')?;
                    fields.push((key, self.value(depth + 1)?));
                    self.skip_ws();
                    match self.bump()? {
                        ',' => continue,
                        '}' => return Ok(Value::Object(fields)),
                        _ => return Err(self.error("expected `,` or `}`")),
                    }
                }
            }
            '[' => {
                self.pos += 1;
                let mut items = Vec::new();
                self.skip_ws();
                if self.peek() == Some(']') {
                    self.pos += 1;
                    return Ok(Value::Array(items));
                }
                loop {
                    items.push(self.value(depth + 1)?);
                    self.skip_ws();
                    match self.bump()? {
                        ',' => continue,
                        ']' => return Ok(Value::Array(items)),
                        _ => return Err(self.error("expected `,` or `]`")),
                    }
                }
            }
            '"' => {
                self.pos += 1;
                Ok(Value::String(self.string_body()?))
            }
            't' => self.keyword("true", Value::Bool(true)),
            'f' => self.keyword("false", Value::Bool(false)),
            'n' => self.keyword("null", Value::Null),
            _ => {
                let start = self.pos;
                while matches!(self.peek(), Some('0'..='9' | '-' | '+' | '.' | 'e' | 'E')) {
                    self.pos += 1;
                }
                let text: String = self.chars[start..self.pos].iter().collect();
                text.parse()
                    .map(Value::Number)
                    .map_err(|_| self.error("bad number"))
            }
        }
    }

    /// The rest of a string whose opening quote is consumed.
    fn string_body(&mut self) -> Result<String, String> {
        let mut s = String::new();
        loop {
            match self.bump()? {
                '"' => return Ok(s),
                '\\' => match self.bump()? {
                    '"' => s.push('"'),
                    '\\' => s.push('\\'),
                    '/' => s.push('/'),
                    'b' => s.push('\u{8}'),
                    'f' => s.push('\u{c}'),
                    'n' => s.push('\n'),
                    'r' => s.push('\r'),
                    't' => s.push('\t'),
                    'u' => {
                        let high = self.hex4()?;
                        let code = if (0xd800..0xdc00).contains(&high) {
                            if self.bump()? != '\\' || self.bump()? != 'u' {
                                return Err(self.error("lone surrogate"));
                            }
                            let low = self.hex4()?;
                            if !(0xdc00..0xe000).contains(&low) {
                                return Err(self.error("bad surrogate pair"));
                            }
                            0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00)
                        } else {
                            high
                        };
                        s.push(char::from_u32(code).ok_or_else(|| self.error("bad \\u escape"))?);
                    }
                    _ => return Err(self.error("bad escape")),
                },
                c => s.push(c),
            }
        }
    }

    fn hex4(&mut self) -> Result<u32, String> {
        let mut v = 0;
        for _ in 0..4 {
            let d = self
                .bump()?
                .to_digit(16)
                .ok_or_else(|| self.error("bad hex digit"))?;
            v = v * 16 + d;
        }
        Ok(v)
    }
}

#[test]
fn reads_the_forms_rustc_writes() {
    let v = parse(r#" {"a": [1, -2.5e1, true, null], "m": "q\"\\\n\u00e9\ud83d\ude00", "o": {}} "#)
        .unwrap();
    assert_eq!(v.get("a").unwrap().as_array()[0].as_u64(), Some(1));
    assert_eq!(v.get("a").unwrap().as_array()[1], Value::Number(-25.0));
    assert_eq!(v.get("m").unwrap().as_str(), Some("q\"\\\né😀"));
    assert_eq!(v.get("o"), Some(&Value::Object(Vec::new())));
    for bad in ["{", "[1,]", "\"\\ud800\"", "tru", "{} x", &"[".repeat(600)] {
        assert!(parse(bad).is_err(), "{:?}", bad);
    }
}
