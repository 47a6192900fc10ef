fn m(&mut self, v: impl Fn(u8) -> u8) -> u8 { "aes" => Self::a, "sse4.2" => Self::b, _ => Self::c }
