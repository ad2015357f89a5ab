// The journal's byte writer: the bytes of a recording go into the print job through a
// 16,384-byte buffer, with a sticky error. The first failure (a refused WritePrinter, a buffer that
// cannot be had, a journal that would pass 4 GiB) is kept in the state's dwError and returned by
// every later write; nothing more reaches the job.
#pragma once

#include "finishing/core/jf_state.h"

namespace velq::finishing {

constexpr DWORD kJournalBufferSize = 16384;

// 0, or the sticky error.
DWORD JfWriteBytes(PDEVHEADER* pdev, JobFinishState* st, const void* data, DWORD size);
// Sends the buffered bytes; 0 or the sticky error.
DWORD FlushJournal(PDEVHEADER* pdev, JobFinishState* st);
// Little-endian values, one at a time.
DWORD JfWriteByte(PDEVHEADER* pdev, JobFinishState* st, BYTE v);
DWORD JfWriteWord(PDEVHEADER* pdev, JobFinishState* st, WORD v);
DWORD JfWriteDword(PDEVHEADER* pdev, JobFinishState* st, DWORD v);
inline void PutLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
// Stops the writer for good with `error` (kept only when no error is kept yet); returns the kept one.
DWORD SetJournalError(JobFinishState* st, DWORD error);

}  // namespace velq::finishing
