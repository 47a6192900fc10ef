/* The C ABI between the Rust bridge (src/bridge.rs) and the C++ engine.
 *
 * Nothing crosses but bytes and integers. All integers are little-endian.
 *
 * Input: the bridge hands over the top level of the argument stream and of the item stream as
 * record buffers. The contents of a group cross only when the engine enters it: the engine calls
 * `load_group(ctx, group_id, max_trees, &out)`, and the bridge fills `out` with the records of the
 * first `max_trees` token trees of that one level, or of all of them when it holds fewer
 * (UINT32_MAX asks for the whole level); `out` stays valid until the next call of the callback or
 * the end of the expansion. A reader that only peeks at the head of a long level (the inner
 * attributes of a function body) so costs no record per tree. Each input record:
 *
 *   u8  kind     MV_IN_*
 *   u32 id       the bridge's id of this token tree, unique within the call
 *   then for IDENT, RAW_IDENT, LITERAL: u32 length + that many bytes of text
 *        (identifier without `r#`; literal exactly as the compiler prints it; never empty)
 *        for PUNCT_*: u8 the character (one of = < > ! ~ + - * / % ^ & | @ . , ; : # $ ? ')
 *        for GROUP_*: nothing (its contents come through load_group(id))
 *
 * Token ids: the argument stream, the item stream and every group loaded share one id space.
 * The trees inside a group have greater ids than the group (the engine refuses other contents,
 * so no group can hold itself). Ids are below 2^30 - 1, so every span id below fits in a u32
 * (the bridge refuses a call with more tokens than that). Loading a group again gives the same
 * records with the same ids, whatever `max_trees` was asked before. load_group returns non-zero
 * when `group_id` is not a group of this call; the engine then reports an internal failure. The
 * callback is only called during morvith_expand, on its thread.
 *
 * Spans are named by ids: 0 is the call site (so are 1 to 3, which the engine never writes);
 * (token id + 1) * 4 + part names the span of input token `id`, part 0 = the token (for a group:
 * whole), 1 = open delimiter, 2 = close delimiter, 3 = whole group. Parts 1 to 3 name only groups.
 *
 * Output: one buffer the engine allocates and `morvith_free` releases. Each output record:
 *
 *   u8  kind     MV_OUT_*
 *   IDENT, RAW_IDENT: u32 span, u32 length + text (without `r#`; a valid identifier, and for
 *                     RAW_IDENT not one of `_`, `self`, `super`, `crate`, `Self`)
 *   PUNCT_ALONE, PUNCT_JOINT: u32 span, u8 character (one of the input characters above)
 *   STRING: u32 span, u32 length + the literal's value (the bridge makes Literal::string of it)
 *   OPEN_*: u32 span (the group's span, set with Group::set_span)
 *   CLOSE: nothing (closes the innermost open group)
 *   COPY: u32 input token id (the bridge re-emits a clone of that token tree, spans and all)
 *
 * Texts are UTF-8. OPEN and CLOSE records balance. The bridge checks every output record and
 * turns a malformed buffer (truncated, unknown kind, unknown id or span, unbalanced groups,
 * invalid text) into an internal-error compile error, never a panic.
 */
#ifndef MORVITH_FFI_H
#define MORVITH_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MV_NOEXCEPT noexcept
extern "C" {
#else
#define MV_NOEXCEPT
#endif

enum {
  MV_IN_IDENT = 0,
  MV_IN_RAW_IDENT = 1,
  MV_IN_PUNCT_ALONE = 2,
  MV_IN_PUNCT_JOINT = 3,
  MV_IN_LITERAL = 4,
  MV_IN_GROUP_PAREN = 5,
  MV_IN_GROUP_BRACKET = 6,
  MV_IN_GROUP_BRACE = 7,
  MV_IN_GROUP_NONE = 8
};

enum {
  MV_OUT_IDENT = 0,
  MV_OUT_RAW_IDENT = 1,
  MV_OUT_PUNCT_ALONE = 2,
  MV_OUT_PUNCT_JOINT = 3,
  MV_OUT_STRING = 4,
  MV_OUT_OPEN_PAREN = 5,
  MV_OUT_OPEN_BRACKET = 6,
  MV_OUT_OPEN_BRACE = 7,
  MV_OUT_OPEN_NONE = 8,
  MV_OUT_CLOSE = 9,
  MV_OUT_COPY = 10
};

/* Which macro is expanded. For the function-like `dispatch!` the argument stream is empty and the
 * item stream is its input. */
enum {
  MV_MACRO_UNSAFE_TARGET_FEATURE = 0,
  MV_MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE = 1,
  MV_MACRO_DISPATCH = 2
};

typedef struct mv_slice {
  const uint8_t* ptr;
  size_t len;
} mv_slice;

typedef struct mv_buffer {
  uint8_t* ptr;
  size_t len;
} mv_buffer;

/* Fills `out` with the records of the first `max_trees` token trees directly inside group
 * `group_id` (all of them when it holds fewer); returns 0 on success. */
typedef int32_t (*mv_load_group_fn)(void* ctx, uint32_t group_id, uint32_t max_trees,
                                    mv_slice* out);

/* Expands one macro call. `args` and `item` hold the top-level records of the two streams and stay
 * valid during the call; `out` must not be null. Returns 0 with the output records in `out`; on an
 * internal failure of the engine (malformed input, a group the bridge cannot serve, out of memory,
 * a broken invariant, an unknown `macro_kind`) returns non-zero with `out` holding a UTF-8
 * message naming it (or empty when even that could not be allocated). `out` is released with
 * morvith_free in both cases. Never throws. */
int32_t morvith_expand(uint32_t macro_kind, mv_slice args, mv_slice item,
                       mv_load_group_fn load_group, void* ctx, mv_buffer* out) MV_NOEXCEPT;

/* Releases a buffer filled by morvith_expand and empties it; a null or empty buffer is a no-op. */
void morvith_free(mv_buffer* buffer) MV_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MORVITH_FFI_H */
