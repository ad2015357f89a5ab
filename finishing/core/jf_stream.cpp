// Memory streams over the module's pool.
#include "finishing/core/jf_stream.h"

#include <cstring>

#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// The stream keeps its first error, which flushes return, while the last-error value takes the
// newest.
BOOL Fail(JfStream* s, DWORD error) {
  if (s->dwError == 0) s->dwError = error;
  SetLastError(error);
  return FALSE;
}

// Room for `needed` more bytes: when length + needed reaches the capacity the capacity becomes
// ((length + needed + 8192) / 8192) x 8192.
BOOL Grow(JfStream* s, size_t needed) {
  if (s->dwError != 0) return FALSE;
  // cbLength never exceeds the maximum, so this subtraction cannot wrap, whereas cbLength + needed
  // could.
  if (needed > JF_STREAM_MAX_BYTES - s->cbLength) return Fail(s, ERROR_NOT_ENOUGH_MEMORY);
  const size_t want = s->cbLength + needed;
  // An exact fit also grows: 4,096 bytes wanted in a 4,096-byte buffer give (4096 + 8192) / 8192 x
  // 8192 = 8,192.
  if (want < s->cbCapacity) return TRUE;
  const size_t capacity = (want + JF_STREAM_STEP) / JF_STREAM_STEP * JF_STREAM_STEP;
  BYTE* buffer;
  if (s->fOwned) {
    buffer = static_cast<BYTE*>(CoreHeapRealloc(s->lpBuffer, capacity));
    if (buffer == nullptr) return Fail(s, ERROR_NOT_ENOUGH_MEMORY);  // the old buffer stays
  } else {
    // A borrowed buffer cannot be reallocated, so its content is copied and the buffer is left to
    // its owner.
    buffer = static_cast<BYTE*>(CoreHeapAlloc(capacity));
    if (buffer == nullptr) return Fail(s, ERROR_NOT_ENOUGH_MEMORY);
    if (s->cbLength > 0) std::memcpy(buffer, s->lpBuffer, s->cbLength);
  }
  s->lpBuffer = buffer;
  s->fOwned = TRUE;
  s->cbCapacity = capacity;
  return TRUE;
}

}  // namespace

void InitStream(JfStream* stream, BYTE* borrowed, size_t cbBorrowed) {
  *stream = JfStream{};
  stream->lpBuffer = borrowed;
  stream->cbCapacity = borrowed != nullptr ? cbBorrowed : 0;
}

BOOL StreamAppend(JfStream* stream, const void* data, size_t n) {
  if (!Grow(stream, n)) return FALSE;
  if (n > 0) std::memcpy(stream->lpBuffer + stream->cbLength, data, n);
  stream->cbLength += n;
  return TRUE;
}

// One place is remembered at a time: a second reserve before the patch replaces the first. The
// filler is the low byte of n, so 300 bytes each hold 44.
BOOL StreamReserve(JfStream* stream, size_t n) {
  if (!Grow(stream, n)) return FALSE;
  stream->fReserved = TRUE;
  stream->cbReservedAt = stream->cbLength;
  stream->cbReserved = n;
  if (n > 0) std::memset(stream->lpBuffer + stream->cbLength, static_cast<int>(n & 0xFF), n);
  stream->cbLength += n;
  return TRUE;
}

BOOL StreamReserveFor(JfStream* stream, size_t n, size_t more) {
  if (n > JF_STREAM_MAX_BYTES || more > JF_STREAM_MAX_BYTES) return Fail(stream, ERROR_NOT_ENOUGH_MEMORY);
  if (!Grow(stream, n + more)) return FALSE;
  // The capacity now exceeds length + n, so the Grow inside does nothing, and `more` bytes can
  // follow without moving the buffer.
  return StreamReserve(stream, n);
}

BOOL StreamPatch(JfStream* stream, const void* data, size_t n) {
  // A refusal here leaves dwError unchanged. A patch shorter than the place is accepted, and the
  // rest keeps its filler bytes.
  if (stream->dwError != 0 || !stream->fReserved || n > stream->cbReserved) return FALSE;
  if (n > 0) std::memcpy(stream->lpBuffer + stream->cbReservedAt, data, n);
  stream->fReserved = FALSE;
  return TRUE;
}

size_t StreamLength(const JfStream* stream) { return stream->cbLength; }

// A writer's error is returned but not stored, and the content is dropped even then. The stream's
// own error outlasts a release, until InitStream.
DWORD StreamFlush(JfStream* stream, PFN_JFSTREAMWRITE write, void* context, BOOL release) {
  DWORD error = stream->dwError;
  if (error == 0 && write != nullptr && stream->cbLength > 0) {
    error = write(context, stream->lpBuffer, static_cast<DWORD>(stream->cbLength));
  }
  stream->cbLength = 0;
  stream->fReserved = FALSE;
  if (release) {
    if (stream->fOwned) CoreHeapFree(stream->lpBuffer);
    stream->lpBuffer = nullptr;
    stream->fOwned = FALSE;
    stream->cbCapacity = 0;
  }
  return error;
}

}  // namespace velq::finishing
