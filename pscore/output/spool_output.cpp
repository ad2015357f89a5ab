// The printer path of the spool output.
#include "pscore/output/spool_output.h"

#include "platform/base/errors.h"
#include "platform/spooler/spooler.h"

namespace velq::pscore {

BOOL SendToPrinter(CoreOutput& out, const void* data, DWORD length) {
  if (length == 0) return TRUE;
  DWORD written = 0;
  BOOL ok;
  if (out.plugIn.hModule != nullptr && out.plugIn.pfnWritePrinter != nullptr) {
    ok = out.plugIn.pfnWritePrinter(out.plugIn.hJob, const_cast<void*>(data), length, &written);
  } else {
    ok = WritePrinter(out.hPrinter, const_cast<void*>(data), length, &written);
  }
  // Everything or a failure: a short count loses bytes, and a failure stays a failure when the
  // writer left no error code behind.
  if (ok && written == length) return TRUE;
  if (ok || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  out.fOutputFailed = TRUE;
  return FALSE;
}

}  // namespace velq::pscore
