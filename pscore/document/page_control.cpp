// Page control: the deferred start of every page (at its first output), StartPage and SendPage.
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/action_list.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/actions/model_events.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/spool_plugin.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

bool Disabling(const PDEV* pdev) { return (pdev->out.dwJobFlags & kJobDisabling) != 0; }

// The model's page lists run unless the header test switched them off or a font is downloaded.
bool PageListsRun(const PDEV* pdev) {
  return (pdev->out.dwPageFlags & kPageListsOff) == 0 && Get(pdev, setting::fDownloadingFont) == 0;
}

INT LogicalPagesPerSheet(const PDEV* pdev) {
  INT columns = 1, rows = 1;
  GetNupLayout(Settings(pdev), pdev->fNupByModel, &columns, &rows);
  return columns * rows;
}

void CopyShadow(PDEV* pdev) {
  std::memcpy(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize));
}

PDEV* PdevOfSurface(SURFOBJ* pso) {
  if (pso == nullptr || !IsCorePdev(pso->dhpdev)) return nullptr;
  return PdevOf(pso->dhpdev);
}

// The page frame of a page that begins: the job start on the job's first logical page, then the
// physical and logical page starts and the place of the page on its sheet.
void BeginPageFrame(PDEV* pdev) {
  PageCounters& c = pdev->counters;
  if (c.iLogicalPageCount == 0) {
    WriteJobStart(pdev);
    pdev->out.dwJobFlags |= kJobStarted;
  }
  if (IsNewSheet(pdev)) {
    if (PageListsRun(pdev)) RunModelEvent(pdev, kEventStartPage);
    pdev->header.iPageCount += 1;
    pdev->out.dwPageFlags |= kPageSheetOpen;
  }
  c.iLogicalPageCount += 1;
  if (PageListsRun(pdev)) RunModelEvent(pdev, kEventStartLogicalPage);
  // A new sheet forced by a reset puts the page first on it; otherwise the page takes the next
  // slot, and the slot after the sheet's last page is 0 again.
  if ((pdev->out.dwPageFlags & kPageNewSheet) != 0) {
    c.iNupSlot = 0;
  } else {
    c.iNupSlot += 1;
    if (c.iNupSlot >= LogicalPagesPerSheet(pdev)) c.iNupSlot = 0;
  }
  if (c.iNupSlot == 0) c.iSheetCount += 1;
}

}  // namespace

BOOL IsNewSheet(PDEV* pdev) {
  if (pdev->iLogicalPageListState == 0) {
    const PSL2DATA* p = CorePSL2Data(pdev->header.lpMCB);
    pdev->iLogicalPageListState = p != nullptr && p->lpActStartLogicalPage != nullptr ? -1 : 1;
  }
  if (pdev->iLogicalPageListState == 1 || pdev->counters.iNupSlot == 0 || LogicalPagesPerSheet(pdev) == 1) return TRUE;
  return (pdev->out.dwJobFlags & kJobContinued) != 0 && (pdev->out.dwPageFlags & (kPageNewSheet | kPageNewSide)) != 0;
}

// Runs the page frame once per page; every write calls it until the page has begun. The frame
// waits for StartPage, and a page of an EPS-printing or pass-through job, or one whose setup was
// written already, has none.
BOOL BeginPageIfNeeded(PDEV* pdev) {
  CoreOutput& out = pdev->out;
  const bool waiting = (out.dwPageFlags & (kPageBegun | kDocumentEnding)) == 0 &&
                       (out.dwJobFlags & (kJobPageSuppressed | kJobStartPageCalled)) == kJobStartPageCalled &&
                       !pdev->fJobStartWriting;
  if (!waiting) return Disabling(pdev) ? FALSE : TRUE;
  out.dwPageFlags |= kPageBegun;
  if (Disabling(pdev)) return FALSE;
  if ((out.dwJobFlags & (kJobPassThrough | kJobEpsPrinting | kJobPageSetupWritten)) == 0) BeginPageFrame(pdev);
  out.dwPageFlags &= ~(kPageNewSheet | kPageNewSide);
  out.dwJobFlags |= kJobPageSetupWritten;
  out.dwJobFlags &= ~kJobContinued;
  if (pdev->fCopyShadowAtPageStart) CopyShadow(pdev);
  return Disabling(pdev) ? FALSE : TRUE;
}

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlStartPage(SURFOBJ* pso) {
  PDEV* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SplStartPage(pdev->out);
  pdev->out.hooks = &DocumentControlHooks();
  pdev->counters.iStartPageCount += 1;
  pdev->out.dwJobFlags = (pdev->out.dwJobFlags & ~kJobPostScriptIgnore) | kJobStartPageCalled;
  BeginPageIfNeeded(pdev);
  if ((pdev->out.dwJobFlags & kJobDisabling) != 0) return FALSE;
  pdev->out.fBinaryTokensPage = TRUE;
  return ReportOutput(pdev);
}

BOOL pdlSendPage(SURFOBJ* pso) {
  PDEV* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CoreOutput& out = pdev->out;
  PageCounters& c = pdev->counters;
  out.fBinaryTokensPage = FALSE;
  if (Get(pdev, setting::fDownloadingFont) != 0 ||
      (out.dwJobFlags & (kJobPassThrough | kJobPageSuppressed | kJobEpsPrinting)) != 0) {
    // The plug-in saw this page start: it sees it end, even when nothing of the page is written.
    SplEndPage(out);
    return ReportOutput(pdev);
  }

  // Independent pages carry their own fonts: what this page sent is removed before its end.
  const bool independent = Get(pdev, setting::fPerPage) != 0 || Get(pdev, setting::fDSC) > 1;
  if (independent && pdev->cFontRecords > 0) FlushFonts(pdev);
  WritePrintf(out, "/fNUpDone %d def\r\n", c.iNupSlot <= 0 ? 1 : 0);
  if (c.iNupSlot <= 0) c.iSheetCount += 1;
  if (c.iNupSlot < 0) {
    // The document end forces the sheet out.
    WriteString(out, "showpage\n", kModePostScript);
    c.iNupSlot = 0;
  } else {
    RunModelEvent(pdev, kEventEndLogicalPage);
  }

  if (c.iNupSlot == 0 || !HasLogicalPageLists(Settings(pdev))) {
    out.dwPageFlags &= ~kPageSheetOpen;
    if (IsEncapsulatedOutput(pdev)) {
      // An encapsulated job has one page: what follows is suppressed, and an overlay's page sends
      // its procedures again.
      if ((out.dwPageFlags & kPageOverlaySent) != 0) {
        out.dwJobFlags &= ~(kJobProcsetUtilities | kJobProcsetPatterns | kJobProcsetImages);
      }
      out.dwJobFlags |= kJobPageSuppressed;
    }
    RunModelEvent(pdev, kEventEndPage);
  }

  // A page-level restore removed the procedures the page sent.
  const bool pagesIndependent = Get(pdev, setting::fPerPage) != 0 || Get(pdev, setting::fDSC) > 1;
  if (pagesIndependent) out.dwJobFlags &= ~kJobProcsetBits;
  InitGraphicsState(pdev);
  if (pagesIndependent) pdev->gs.fGState &= ~kGStateProcedureFlags;

  out.dwJobFlags &= ~kJobPageSetupWritten;
  out.dwPageFlags &= ~kPageBegun;
  if (pdev->fCopyShadowAtPageEnd) CopyShadow(pdev);
  ResetJobCounters(pdev, 1, FALSE);
  SplEndPage(out);
  return ReportOutput(pdev);
}
