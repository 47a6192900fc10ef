// The argument list of unsafe_target_feature_specialize: each use reports its first error only.
use morvith_derive::unsafe_target_feature_specialize;

#[unsafe_target_feature_specialize(,)]
mod stray_comma {}

#[unsafe_target_feature_specialize("a",,"b")]
mod empty_argument {}

#[unsafe_target_feature_specialize("a" "b")]
mod missing_comma {}

#[unsafe_target_feature_specialize(cond("a", x))]
mod other_identifier {}

#[unsafe_target_feature_specialize(r#conditional("a", x))]
mod raw_keyword {}

#[unsafe_target_feature_specialize(conditional)]
mod keyword_at_end {}

#[unsafe_target_feature_specialize(conditional "a")]
mod keyword_then_literal {}

#[unsafe_target_feature_specialize(conditional["a", x])]
mod keyword_then_brackets {}

#[unsafe_target_feature_specialize(conditional())]
mod empty_parentheses {}

#[unsafe_target_feature_specialize(conditional(a, x))]
mod identifier_inside {}

#[unsafe_target_feature_specialize(conditional(b"a", x))]
mod byte_string_inside {}

#[unsafe_target_feature_specialize(conditional("a"))]
mod literal_alone_inside {}

#[unsafe_target_feature_specialize(conditional("a" x))]
mod literal_then_token_inside {}

#[unsafe_target_feature_specialize(conditional("a", x) "b")]
mod conditional_then_literal {}

// The arguments are read before the item.
#[unsafe_target_feature_specialize(1)]
fn not_a_module_either() {}
