// The job start: once per document, the job-control prolog and the start of the document.
#include "model/setting_ids.h"
#include "pscore/actions/action_list.h"
#include "pscore/document/document_control.h"
#include "pscore/document/job_start_identity.h"
#include "pscore/actions/model_events.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

void Write(PDEV* pdev, const char* text) { WriteString(pdev->out, text, kModePostScript); }

}  // namespace

BOOL JobControlPrologWritten(const PDEV* pdev) {
  return Get(pdev, setting::fJobControl) == 0 && Get(pdev, setting::iOutputDestination) != 2 &&
         Get(pdev, setting::iMacroMode) == 0;
}

BOOL WriteJobStart(PDEV* pdev) {
  if (pdev->out.fDocumentStarted) return TRUE;
  pdev->out.fDocumentStarted = TRUE;
  RunModelEvent(pdev, kEventBeforeJobStart);

  // The job-control prolog, unless the job controls itself or the output is EPS or an overlay. The
  // identity fields it prints come from outside: each keeps only the form its builder gives it.
  if (JobControlPrologWritten(pdev)) {
    CleanJobIdentity(JobCopy(pdev));
    RunModelEvent(pdev, kEventJobControlProlog);
  }

  if (Get(pdev, setting::fDownloadingFont) == 0) {
    RunModelEvent(pdev, kEventStartDocument);
    if (IsEncapsulatedOutput(pdev)) Write(pdev, "/showpage {} def\n0 0 moveto\n");
    if ((pdev->out.dwJobFlags & kJobEpsPrinting) != 0 && Get(pdev, setting::iOrientation) != 0) {
      const bool dsc = Get(pdev, setting::fDSC) != 0 || IsEncapsulatedOrEPS(pdev);
      if (dsc) Write(pdev, "%%BeginSetup\n");
      WriteLandscapeRotation(pdev, Get(pdev, setting::fRotatedLandscape) != 0, pdev->imageableArea.lPaperLength,
                             pdev->imageableArea.lPaperWidth);
      if (dsc) Write(pdev, "%%EndSetup\n");
    }
  }
  pdev->out.dwJobFlags &= ~kJobContinued;
  return TRUE;
}

void WriteLandscapeRotation(PDEV* pdev, BOOL rotated, LONG paperLength, LONG paperWidth) {
  if (rotated) {
    WritePrintf(pdev->out, "-90 rotate -%f 0 translate\n", static_cast<int>(paperWidth));
  } else {
    WritePrintf(pdev->out, "90 rotate 0 -%f translate\n", static_cast<int>(paperLength));
  }
}

}  // namespace velq::pscore
