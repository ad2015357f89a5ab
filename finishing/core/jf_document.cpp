// The document slots of a recording PDEV. A document needs its journal name before StartDoc;
// without one the job is refused for good. StartDoc writes nothing: the first page (or a
// pass-through escape before it) writes the document header, SendPage ends a page with its record
// 5, and EndDoc closes an open page and writes the end sections.
#include <cstring>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_state.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"

namespace velq::finishing {
namespace {

namespace setting = model::setting;

// Stops the recording for good: every later call of the PDEV fails.
BOOL Poison(JobFinishState* st, DWORD error) {
  st->dwError = error;
  FreeDocumentLists(st);
  SetLastError(error);
  return FALSE;
}

void WritePageCounters(const PDEVHEADER* pdev, const JobFinishState* st) {
  if (pdev->lpDevmode == nullptr) return;
  const pscore::CoreSettings s{pdev->lpMCB, pdev->lpDevmode};
  pscore::SetSetting(s, setting::iInstructionPageNumber, static_cast<INT>(st->iInstructionPage));
  pscore::SetSetting(s, setting::iJobPageNumber, static_cast<INT>(st->iJobPage));
  pscore::SetSetting(s, setting::iPhysicalPageNumber, static_cast<INT>(st->iPhysicalPage));
}

// The PDEV's change-detection copy (iDevmodeSize bytes at its offset), or NULL.
BYTE* ShadowCopy(PDEVHEADER* pdev) {
  if (pdev->lpMCB == nullptr || pdev->iShadowDevmodeOffset < static_cast<INT>(sizeof(PDEVHEADER)) ||
      pdev->iDevmodeSize <= 0)
    return nullptr;
  return reinterpret_cast<BYTE*>(pdev) + pdev->iShadowDevmodeOffset;
}

// The end of a document, sound or not: its lists go, positions count from 0 again and the
// PostScript core sees every setting as changed.
void EndDocument(PDEVHEADER* pdev, JobFinishState* st) {
  FreeDocumentLists(st);
  st->nEmbeddedFonts = 0;
  st->fPageOpen = FALSE;
  st->dwJournalPos = 0;
  st->dwDocFlags &= ~(kDocStarted | kJournalNameFixed);
  if (BYTE* shadow = ShadowCopy(pdev)) std::memset(shadow, 0xFF, static_cast<size_t>(pdev->iDevmodeSize));
}

}  // namespace

void BeginJournalJob(PDEVHEADER* pdev, JobFinishState* st) {
  FreePageList(st);
  st->fPageOpen = FALSE;
  st->dwJournalPos = 0;
  st->dwDocSerial = NextDocumentSerial();
  st->nPages = 0;
  st->iPhysicalPage = 1;
  st->iInstructionPage = 0;
  st->iJobPage = 1;
  // The instruction pages are counted for each document anew.
  st->JobFinish.bInstructionPages = 0;
  if (pdev->lpDevmode == nullptr) return;
  const pscore::CoreSettings s{pdev->lpMCB, pdev->lpDevmode};
  pscore::SetSetting(s, setting::iCopyNumber, 1);
  pscore::SetSetting(s, setting::iInsertedBlankPage, 0);
  pscore::SetSetting(s, setting::iInstructionPageNumber, 0);
  pscore::SetSetting(s, setting::iJobPageNumber, 1);
  pscore::SetSetting(s, setting::iPhysicalPageNumber, 1);
  pscore::SetSetting(s, setting::iTotalPhysicalPages, 0);
  pscore::SetSetting(s, setting::iTotalJobPages, 0);
  pscore::SetSetting(s, setting::iRepeatNumber, 1);
}

// From here to the end of the document the journal name stays as it is: it names the file that
// the player plays and deletes.
BOOL jfStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) {
    // A recording stopped for good refuses every later document with the reason it stopped.
    if (const JobFinishState* stopped = StateOf(pdev)) SetLastError(stopped->dwError);
    return FALSE;
  }
  if ((st->dwDocFlags & kDocStarted) != 0) return TRUE;
  if (st->lpJournalName == nullptr) return Poison(st, ERROR_PRINT_CANCELLED);
  BeginJournalJob(pdev, st);
  st->dwDocFlags |= kJournalNameFixed;
  pdev->iPageCount = 1;
  return TRUE;
}

// A document is begun only after a StartDoc that accepted its journal name: before it there is no
// job to write into.
BOOL BeginJournalPage(PDEVHEADER* pdev, BOOL forced) {
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) return FALSE;
  if ((st->dwDocFlags & kDocStarted) == 0) {
    if ((st->dwDocFlags & kJournalNameFixed) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    st->dwDocFlags |= kDocStarted;
    BeginJournalJob(pdev, st);
    pdev->iPageCount = 1;
    if (WriteDocumentHeader(pdev, st, forced) != 0) return FALSE;
  }
  if (BYTE* shadow = ShadowCopy(pdev); shadow != nullptr && pdev->lpDevmode != nullptr)
    std::memcpy(shadow, pdev->lpDevmode, static_cast<size_t>(pdev->iDevmodeSize));
  return TRUE;
}

BOOL jfStartPage(SURFOBJ* pso) { return BeginJournalPage(PdevOfSurface(pso), FALSE); }

BOOL jfSendPage(SURFOBJ* pso) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) return FALSE;
  if ((st->dwDocFlags & kDocStarted) == 0) {
    // A page end ahead of the document header would come before record 1.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD error = CloseJournalPage(pdev, st);
  ++st->iPhysicalPage;
  if (st->iJobPage != 0) ++st->iJobPage;
  WritePageCounters(pdev, st);
  return error == 0;
}

// On the error path the document's lists go at once: nothing else would free them before the PDEV
// is disabled. An aborted document ends the same way as a finished one.
BOOL jfEndDoc(SURFOBJ* pso, FLONG) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = StateOf(pdev);
  if (st == nullptr) return FALSE;
  if (st->dwError != 0) {
    EndDocument(pdev, st);
    SetLastError(st->dwError);
    return FALSE;
  }
  FreeFontTables(&st->Tables);
  st->nEmbeddedFonts = 0;
  DWORD error = 0;
  if ((st->dwDocFlags & kDocStarted) != 0) {
    error = WriteJournalTrailer(pdev, st);
    if (error == 0) error = FlushJournal(pdev, st);
  }
  EndDocument(pdev, st);
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace velq::finishing
