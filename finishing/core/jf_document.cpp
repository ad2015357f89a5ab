// The document slots of a recording PDEV. A document needs its journal name before StartDoc;
// without one the job is refused for good. The journal's records are not in this build yet: a page
// (and anything that would write the document header) is refused with ERROR_NOT_SUPPORTED and
// stops the recording, so no journal is ever left that could not be completed.
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_state.h"
#include <cstring>

#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"

namespace velq::finishing {
namespace {

// Stops the recording for good: every later call of the PDEV fails.
BOOL Poison(JobFinishState* st, DWORD error) {
  st->dwError = error;
  FreeDocumentLists(st);
  SetLastError(error);
  return FALSE;
}

// The counters of a new document, in the state and in the PDEV's settings.
void BeginJournalJob(PDEVHEADER* pdev, JobFinishState* st) {
  FreeDocumentLists(st);
  st->fPageOpen = FALSE;
  st->dwJournalPos = 0;
  st->nPages = 0;
  st->iPhysicalPage = 1;
  st->iInstructionPage = 0;
  st->iJobPage = 1;
  if (pdev->lpDevmode == nullptr) return;
  const pscore::CoreSettings s{pdev->lpMCB, pdev->lpDevmode};
  namespace setting = model::setting;
  pscore::SetSetting(s, setting::iCopyNumber, 1);
  pscore::SetSetting(s, setting::iInsertedBlankPage, 0);
  pscore::SetSetting(s, setting::iInstructionPageNumber, 0);
  pscore::SetSetting(s, setting::iJobPageNumber, 1);
  pscore::SetSetting(s, setting::iPhysicalPageNumber, 1);
  pscore::SetSetting(s, setting::iTotalPhysicalPages, 0);
  pscore::SetSetting(s, setting::iTotalJobPages, 0);
  pscore::SetSetting(s, setting::iRepeatNumber, 1);
}

}  // namespace

// From here to the end of the document the journal name stays as it is: it names the file that
// the player plays and deletes.
BOOL jfStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) return FALSE;
  if ((st->dwDocFlags & kDocStarted) != 0) return TRUE;
  if (st->lpJournalName == nullptr) return Poison(st, ERROR_PRINT_CANCELLED);
  BeginJournalJob(pdev, st);
  st->dwDocFlags |= kJournalNameFixed;
  pdev->iPageCount = 1;
  return TRUE;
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
  // A document whose header is written needs the trailer writer, which is not here yet.
  if ((st->dwDocFlags & kDocStarted) != 0 || st->nPages != 0) return Poison(st, ERROR_NOT_SUPPORTED);
  // A document without pages: nothing was written and nothing more is.
  FreeDocumentLists(st);
  st->nEmbeddedFonts = 0;
  st->dwJournalPos = 0;
  st->dwDocFlags &= ~(kDocStarted | kJournalNameFixed);
  // The PostScript core sees every setting as changed.
  PDEVHEADER* pdev = PdevOfSurface(pso);
  if (pdev->lpMCB != nullptr && pdev->iShadowDevmodeOffset > 0 && pdev->lpMCB->iCompleteDevmodeSize > 0)
    std::memset(reinterpret_cast<BYTE*>(pdev) + pdev->iShadowDevmodeOffset, 0xFF,
                static_cast<size_t>(pdev->lpMCB->iCompleteDevmodeSize));
  return TRUE;
}

}  // namespace velq::finishing
