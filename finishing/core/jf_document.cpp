// The document slots of a recording PDEV. A document needs its journal name before StartDoc;
// without one the job is refused for good. The journal writer is not in this build yet: a named
// document is refused the same way, with ERROR_NOT_SUPPORTED, so no recording ever starts that
// could not be completed.
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_state.h"
#include "platform/base/errors.h"

namespace velq::finishing {
namespace {

// Stops the recording for good: every later call of the PDEV fails.
BOOL Poison(JobFinishState* st, DWORD error) {
  st->dwError = error;
  FreeDocumentLists(st);
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL jfStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
  JobFinishState* st = LiveStateOf(PdevOfSurface(pso));
  if (st == nullptr) return FALSE;
  if ((st->dwDocFlags & kDocStarted) != 0) return TRUE;
  if (st->lpJournalName == nullptr) return Poison(st, ERROR_PRINT_CANCELLED);
  return Poison(st, ERROR_NOT_SUPPORTED);
}

BOOL BeginJournalPage(PDEVHEADER* pdev, BOOL) {
  JobFinishState* st = LiveStateOf(pdev);
  return st != nullptr ? Poison(st, ERROR_NOT_SUPPORTED) : FALSE;
}

BOOL jfStartPage(SURFOBJ* pso) { return BeginJournalPage(PdevOfSurface(pso), FALSE); }

BOOL jfSendPage(SURFOBJ* pso) {
  JobFinishState* st = LiveStateOf(PdevOfSurface(pso));
  return st != nullptr ? Poison(st, ERROR_NOT_SUPPORTED) : FALSE;
}

// On the error path the document's lists go at once: nothing else would free them before the PDEV
// is disabled.
BOOL jfEndDoc(SURFOBJ* pso, FLONG) {
  JobFinishState* st = StateOf(PdevOfSurface(pso));
  if (st == nullptr) return FALSE;
  if (st->dwError != 0) {
    FreeDocumentLists(st);
    st->dwDocFlags &= ~(kDocStarted | kJournalNameFixed);
    return FALSE;
  }
  return Poison(st, ERROR_NOT_SUPPORTED);
}

}  // namespace velq::finishing
