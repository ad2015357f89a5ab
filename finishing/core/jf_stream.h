// Memory streams: paths, bitmap rows and brush patterns are built in one before they reach the
// journal. A stream starts in a borrowed buffer (the state's 4,096-byte stream buffer) and moves to
// a buffer of its own from the module's pool when it outgrows it: the capacity becomes the next
// multiple of 8,192 above the length needed.
//
// A stream that cannot grow fails for good: every later append, reserve and patch returns FALSE
// and a flush writes nothing and returns the error, so a record is never written short.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace velq::finishing {

#define JF_STREAM_BUFFER_SIZE 4096
#define JF_STREAM_STEP 8192
// The most a stream holds: journal lengths are DWORDs.
#define JF_STREAM_MAX_BYTES 0x7FFFFFFFu

struct JfStream {
  BYTE* lpBuffer;
  BOOL fOwned;         // lpBuffer is the stream's own pool block
  size_t cbLength;
  size_t cbCapacity;
  size_t cbReservedAt;  // with fReserved: the placeholder's position and length
  size_t cbReserved;
  BOOL fReserved;
  DWORD dwError;       // 0, or the error that made the stream fail
};

// Where a flush puts the content: 0 on success, else an error code.
typedef DWORD (*PFN_JFSTREAMWRITE)(void* context, const void* data, DWORD length);

// A new, empty stream over `borrowed` (not owned; cbBorrowed bytes).
void InitStream(JfStream* stream, BYTE* borrowed, size_t cbBorrowed);
BOOL StreamAppend(JfStream* stream, const void* data, size_t n);
// Appends n placeholder bytes of value n and remembers where (and how many).
BOOL StreamReserve(JfStream* stream, size_t n);
// The same, after making room for n + more bytes.
BOOL StreamReserveFor(JfStream* stream, size_t n, size_t more);
// Writes over the reserved place and forgets it; FALSE without one or for more bytes than it has.
BOOL StreamPatch(JfStream* stream, const void* data, size_t n);
size_t StreamLength(const JfStream* stream);
// With a writer, writes the content; then empties the stream (length 0, nothing reserved), or
// with `release` frees an owned buffer and leaves the stream without one. Returns the stream's
// error or the writer's, 0 when all went well.
DWORD StreamFlush(JfStream* stream, PFN_JFSTREAMWRITE write, void* context, BOOL release);

}  // namespace velq::finishing
