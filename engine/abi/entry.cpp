// The C ABI entries of ffi.h. Nothing escapes them: every failure inside the engine becomes a
// non-zero return with a message, which the bridge turns into a compile error at the call site.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "abi/ffi.h"
#include "abi/wire.h"
#include "attribute/unsafe_target_feature.h"
#include "dispatch/dispatch.h"
#include "specialize/specialize.h"
#include "support/internal_error.h"

namespace {

using morvith::InternalError;
using morvith::syntax::kCallSite;
using morvith::syntax::OutStream;
using morvith::syntax::Stream;
using morvith::syntax::TokenBuffer;

std::string expand(uint32_t macro_kind, mv_slice args, mv_slice item, mv_load_group_fn load_group,
                   void* ctx) {
  morvith::wire::WireSource source(load_group, ctx);
  TokenBuffer buffer(source);
  const Stream arg_stream{morvith::wire::decode_level(args, source.arena()), kCallSite};
  const Stream item_stream{morvith::wire::decode_level(item, source.arena()), kCallSite};
  OutStream result;
  switch (macro_kind) {
    case MV_MACRO_UNSAFE_TARGET_FEATURE:
      result = morvith::unsafe_target_feature(buffer, arg_stream, item_stream);
      break;
    case MV_MACRO_UNSAFE_TARGET_FEATURE_SPECIALIZE:
      result = morvith::unsafe_target_feature_specialize(buffer, arg_stream, item_stream);
      break;
    case MV_MACRO_DISPATCH:
      result = morvith::dispatch(buffer, item_stream);
      break;
    default:
      throw InternalError("internal error: unknown macro kind " + std::to_string(macro_kind));
  }
  // A group that could not be loaded read as empty, so the result cannot be trusted.
  MV_CHECK(!buffer.failed(), "the compiler bridge could not serve a token group");
  std::string bytes;
  morvith::wire::encode_output(result, bytes);
  return bytes;
}

// Moves `bytes` into a malloc'd buffer owned by the caller; false when that cannot be allocated.
bool hand_over(const std::string& bytes, mv_buffer* out) {
  void* p = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (p == nullptr) return false;
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  out->ptr = static_cast<uint8_t*>(p);
  out->len = bytes.size();
  return true;
}

// Reports a failure; the message is left out when even it cannot be allocated.
int32_t fail(mv_buffer* out, const char* message) noexcept {
  const size_t len = std::strlen(message);
  void* p = std::malloc(len == 0 ? 1 : len);
  if (p != nullptr) {
    std::memcpy(p, message, len);
    out->ptr = static_cast<uint8_t*>(p);
    out->len = len;
  }
  return 1;
}

}  // namespace

extern "C" int32_t morvith_expand(uint32_t macro_kind, mv_slice args, mv_slice item,
                                  mv_load_group_fn load_group, void* ctx, mv_buffer* out) noexcept {
  if (out == nullptr) return 1;
  out->ptr = nullptr;
  out->len = 0;
  try {
    const std::string bytes = expand(macro_kind, args, item, load_group, ctx);
    return hand_over(bytes, out) ? 0 : fail(out, "out of memory");
  } catch (const std::bad_alloc&) {
    return fail(out, "out of memory");
  } catch (const InternalError& e) {
    return fail(out, e.what());
  } catch (...) {
    return fail(out, "internal error: unexpected failure in the engine");
  }
}

extern "C" void morvith_free(mv_buffer* buffer) noexcept {
  if (buffer == nullptr) return;
  std::free(buffer->ptr);
  buffer->ptr = nullptr;
  buffer->len = 0;
}
