// Observers of the writes of a printer handle's jobs (the GDI client's abort procedure).
#pragma once

#include "platform/base/types.h"

namespace velq::plat::spool {

// Called on the writing thread after each WritePrinter of a running job on the handle, with the
// write's error (ERROR_SUCCESS when every byte was written). Answering false cancels the job: it
// is aborted (AbortPrinter) and the write fails with ERROR_PRINT_CANCELLED. It must not throw.
using WriteObserver = bool (*)(void* context, DWORD error);

// Sets the handle's observer (nullptr removes it). One observer per handle.
void SetWriteObserver(HANDLE hPrinter, WriteObserver observer, void* context);

// For WritePrinter: the result of a write on hPrinter after its observer saw it (ok and the last
// error unchanged when the handle has none, or when the call failed before any write: no job, a
// cancelled job, bad arguments).
BOOL ObserveWrite(HANDLE hPrinter, BOOL ok);

}  // namespace velq::plat::spool
