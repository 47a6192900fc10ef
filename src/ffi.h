/* The C ABI between the Rust bridge (src/bridge.rs) and the C++ engine.
 *
 * Nothing crosses but bytes and integers. All integers are little-endian.
 *
 * Input: the bridge hands over the top level of the argument stream and of the item stream as
 * record buffers. The contents of a group cross only when the engine enters it: the engine calls
 * `load_group(ctx, group_id, &out)`, and the bridge fills `out` with the records of that one level
 * (valid until the next call of the callback or the end of the expansion). Each input record:
 *
 *   u8  kind     MV_IN_*
 *   u32 id       the bridge's id of this token tree, unique within the call
 *   then for IDENT, RAW_IDENT, LITERAL: u32 length + that many bytes of text
 *        (identifier without `r#`; literal exactly as the compiler prints it)
 *        for PUNCT_*: u8 the character
 *        for GROUP_*: nothing (its contents come through load_group(id))
 *
 * Spans are named by ids: 0 is the call site; (token id + 1) * 4 + part names the span of input
 * token `id`, part 0 = the token (for a group: whole), 1 = open delimiter, 2 = close delimiter,
 * 3 = whole group.
 *
 * Output: one buffer the engine allocates and `morvith_free` releases. Each output record:
 *
 *   u8  kind     MV_OUT_*
 *   IDENT, RAW_IDENT: u32 span, u32 length + text (without `r#`)
 *   PUNCT_ALONE, PUNCT_JOINT: u32 span, u8 character
 *   STRING: u32 span, u32 length + the literal's value (the bridge makes Literal::string of it)
 *   OPEN_*: u32 span (the group's span, set with Group::set_span)
 *   CLOSE: nothing (closes the innermost open group)
 *   COPY: u32 input token id (the bridge re-emits a clone of that token tree, spans and all)
 */
#ifndef MORVITH_FFI_H
#define MORVITH_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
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

/* Which attribute macro is expanded. */
enum { MV_MACRO_UNSAFE_TARGET_FEATURE = 0, MV_MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE = 1 };

typedef struct mv_slice {
  const uint8_t* ptr;
  size_t len;
} mv_slice;

typedef struct mv_buffer {
  uint8_t* ptr;
  size_t len;
} mv_buffer;

/* Fills `out` with the records directly inside group `group_id`; returns 0 on success. */
typedef int32_t (*mv_load_group_fn)(void* ctx, uint32_t group_id, mv_slice* out);

/* Expands one macro call. Returns 0 with the output records in `out`; on an internal failure of
 * the engine returns non-zero with `out` holding a UTF-8 message naming it (or empty when even
 * that could not be allocated). `out` is released with morvith_free in both cases. */
int32_t morvith_expand(uint32_t macro_kind, mv_slice args, mv_slice item, mv_load_group_fn load_group,
                       void* ctx, mv_buffer* out);

void morvith_free(mv_buffer* buffer);

#ifdef __cplusplus
}
#endif

#endif /* MORVITH_FFI_H */
