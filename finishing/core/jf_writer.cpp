// The journal's byte writer. A buffer goes out as soon as it is full; a write larger than the
// buffer goes out directly after what is buffered.
#include "finishing/core/jf_writer.h"

#include <cstring>

#include "platform/base/errors.h"
#include "platform/spooler/spooler.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// The journal's positions and its length are DWORDs.
constexpr uint64_t kMaxJournalBytes = 0xFFFFFFFFu;

// A short write counts as a failure even if WritePrinter reports success. The last error may then
// be 0, which callers would read as success, so ERROR_WRITE_FAULT takes its place.
DWORD Send(PDEVHEADER* pdev, JobFinishState* st, const void* data, DWORD size) {
  DWORD written = 0;
  if (!WritePrinter(pdev->hPrinter, const_cast<void*>(data), size, &written) || written != size) {
    const DWORD error = GetLastError();
    return SetJournalError(st, error != 0 ? error : ERROR_WRITE_FAULT);
  }
  return 0;
}

}  // namespace

// The first error wins: after 5, a later 8 still stores and returns 5.
DWORD SetJournalError(JobFinishState* st, DWORD error) {
  if (st->dwError == 0) st->dwError = error;
  SetLastError(st->dwError);
  return st->dwError;
}

// Bytes short of a full buffer stay in memory until this is called. The count is cleared before
// sending, so a failed block is not sent twice.
DWORD FlushJournal(PDEVHEADER* pdev, JobFinishState* st) {
  if (st->dwError != 0) return st->dwError;
  if (st->cbBuffered == 0) return 0;
  const DWORD n = st->cbBuffered;
  st->cbBuffered = 0;
  return Send(pdev, st, st->lpWriteBuffer, n);
}

DWORD JfWriteBytes(PDEVHEADER* pdev, JobFinishState* st, const void* data, DWORD size) {
  if (st->dwError != 0) return SetJournalError(st, st->dwError);
  // Added in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
  if (uint64_t{st->dwJournalPos} + size > kMaxJournalBytes) return SetJournalError(st, ERROR_DISK_FULL);
  if (size == 0) return 0;
  if (st->lpWriteBuffer == nullptr) {
    st->lpWriteBuffer = static_cast<BYTE*>(CoreHeapAlloc(kJournalBufferSize));
    if (st->lpWriteBuffer == nullptr) return SetJournalError(st, ERROR_NOT_ENOUGH_MEMORY);
    st->cbBuffered = 0;
  }
  // A write of exactly the buffer's size still takes the loop below. Flushing first keeps the
  // bytes in order.
  if (size > kJournalBufferSize) {
    if (DWORD e = FlushJournal(pdev, st)) return e;
    if (DWORD e = Send(pdev, st, data, size)) return e;
    st->dwJournalPos += size;
    return 0;
  }
  const auto* p = static_cast<const BYTE*>(data);
  while (size != 0) {
    const DWORD room = kJournalBufferSize - st->cbBuffered;
    const DWORD n = size < room ? size : room;
    std::memcpy(st->lpWriteBuffer + st->cbBuffered, p, n);
    st->cbBuffered += n;
    // The position counts buffered bytes too, so it is the offset in the finished journal.
    st->dwJournalPos += n;
    p += n;
    size -= n;
    // Emptying a full buffer at once leaves room for at least one byte in every pass, without
    // which the loop would not advance.
    if (st->cbBuffered == kJournalBufferSize) {
      if (DWORD e = FlushJournal(pdev, st)) return e;
    }
  }
  return 0;
}

DWORD JfWriteByte(PDEVHEADER* pdev, JobFinishState* st, BYTE v) { return JfWriteBytes(pdev, st, &v, 1); }
DWORD JfWriteWord(PDEVHEADER* pdev, JobFinishState* st, WORD v) {
  BYTE b[2];
  PutLe16(b, v);
  return JfWriteBytes(pdev, st, b, sizeof b);
}
DWORD JfWriteDword(PDEVHEADER* pdev, JobFinishState* st, DWORD v) {
  BYTE b[4];
  PutLe32(b, v);
  return JfWriteBytes(pdev, st, b, sizeof b);
}

}  // namespace velq::finishing
