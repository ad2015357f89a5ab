// Document control: StartDoc and EndDoc, the document title, and what the output writer asks of
// the page control.
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/action_list.h"
#include "pscore/document/document_control.h"
#include "pscore/document/job_start_identity.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/actions/model_events.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/spool_plugin.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pdev/pdev_fonts.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

constexpr DWORD kPageFlagsEndedWithDocument = kPagePathBracket | kPagePathBracketStarted | kPageFlag20 | kPageBegun | kPageSheetOpen | kPageOverlaySent;
constexpr DWORD kJobFlagsEndedWithDocument = kJobStartDocCalled | kJobStarted | kJobPageSetupWritten | kJobEpsPrinting |
                                             kJobPassThrough | kJobContinued | kJobPostScriptIgnore |
                                             kJobStartPageCalled | kJobPageSuppressed | kJobProcsetBits;
constexpr char kUniversalExit[] = "\033%-12345X";

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

BOOL HookBeginPage(CoreOutput* out) { return BeginPageIfNeeded(PdevFromOutput(out)); }

const CoreOutputHooks kHooks = {HookBeginPage};

PDEV* PdevOfSurface(SURFOBJ* pso) {
  if (pso == nullptr || !IsCorePdev(pso->dhpdev)) return nullptr;
  return PdevOf(pso->dhpdev);
}

// The job end after the document: the model's job-end text (its hex runs decoded), or the PJL
// universal exit for a model without one. Nothing when the job controls itself or is not plain
// PostScript.
void WriteJobEnd(PDEV* pdev) {
  if ((pdev->out.dwJobFlags & kJobPassThrough) != 0 || Get(pdev, setting::iMacroMode) != 0 ||
      Get(pdev, setting::iOutputDestination) == 2 || Get(pdev, setting::fJobControl) != 0) {
    return;
  }
  const CHAR* text = GetJobEndText(Settings(pdev));
  if (text == nullptr) {
    WriteBytes(pdev->out, kUniversalExit, sizeof kUniversalExit - 1, kModePostScript);
  } else if (text[0] != 0) {
    WriteHexText(pdev->out, text, 0);
  }
}

}  // namespace

const CoreOutputHooks& DocumentControlHooks() { return kHooks; }

BOOL IsEncapsulatedOrEPS(const PDEV* pdev) {
  return IsEncapsulatedOutput(pdev) || (pdev->out.dwJobFlags & kJobEpsPrinting) != 0;
}

BOOL ReportOutput(const PDEV* pdev) {
  if (!pdev->out.fOutputFailed) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return FALSE;
}

void MakeDocumentTitle(const WCHAR* name, CHAR* title, size_t capacity) {
  if (title == nullptr || capacity == 0) return;
  const size_t limit = capacity - 1 < kTitleLength ? capacity - 1 : kTitleLength;
  size_t n = 0;
  for (size_t i = 0; name != nullptr && name[i] != 0; ++i) {
    const char16_t w = name[i];
    // A surrogate pair is one character; its second half adds nothing.
    if (w >= 0xDC00 && w <= 0xDFFF && i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF) continue;
    char c = w >= 32 && w < 127 ? static_cast<char>(w) : '*';
    if (c == '"') c = '\'';
    const bool escaped = c == '(' || c == ')' || c == '\\';
    // An escape never loses the character it escapes: a lone "\" at the end would take the
    // string's own closing parenthesis with it.
    if (n + (escaped ? 2 : 1) > limit) break;
    if (escaped) title[n++] = '\\';
    title[n++] = c;
  }
  title[n] = 0;
}

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CoreOutput& out = pdev->out;
  const CoreSettings& s = Settings(pdev);
  // A job whose header would claim an identity it cannot carry is refused before anything of it
  // is written.
  if ((out.dwJobFlags & kJobContinued) == 0 && JobControlPrologWritten(pdev) && !IdentityUsable(JobCopy(pdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out.hooks = &kHooks;
  // What EndDoc returns the settings to: the model's write callbacks change the job copy.
  std::memcpy(DocumentStartCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize));
  pdev->counters.fRawPostScript = TRUE;
  out.dwJobFlags |= kJobStartDocCalled;
  ComputePageGeometry(pdev);

  const bool continued = (out.dwJobFlags & kJobContinued) != 0;
  if (!continued) {
    PageCounters& c = pdev->counters;
    pdev->header.iPageCount = 0;
    c.iNupSlot = 0;
    c.iSheetCount = 0;
    c.iLogicalPageCount = 0;
    c.iLastResetSheet = 0;
    out.dwJobFlags &= ~(kJobStarted | kJobPageSetupWritten | kJobPassThrough | kJobProcsetBits);
    out.dwPageFlags = 0;
    // A new document: its setup is still to be ended, and its output has not failed yet.
    pdev->fSetupWritten = FALSE;
    out.fOutputFailed = FALSE;
    LoadSplPlugIn(out, CoreState().szDirectory, SpoolPlugInName(s), dwJobId);
    if (pwszDocName != nullptr) MakeDocumentTitle(pwszDocName, pdev->header.szTitle, sizeof pdev->header.szTitle);
  }

  pdev->fAscii85Text = out.iOutputProtocol == 1 && !out.fWholeJobCompression && GetAscii85Text(s) ? TRUE : FALSE;
  out.fBinaryTokens = GetBinaryTokens(s) != 0 ? TRUE : FALSE;
  if (!continued && pdev->fCopyShadowAtPageStart) {
    std::memcpy(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize));
  }
  if (pdev->fStartJobAtStartDoc && (out.dwJobFlags & kJobEpsPrinting) == 0) {
    pdev->fJobStartWriting = TRUE;
    WriteJobStart(pdev);
    pdev->fJobStartWriting = FALSE;
    out.dwJobFlags |= kJobStarted;
  }
  return ReportOutput(pdev);
}

BOOL pdlEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = PdevOfSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CoreOutput& out = pdev->out;
  PageCounters& c = pdev->counters;
  out.dwPageFlags |= kDocumentEnding;
  if (pdev->lpSavedStates != nullptr) FlushFonts(pdev);

  if ((out.dwJobFlags & kJobStarted) != 0) {
    // A font-download job has no sheets to end; the model's end-of-document list still ends its
    // job (the PJL end), and leaves the document trailer out in that mode.
    if (Get(pdev, setting::fDownloadingFont) == 0) {
      if ((out.dwPageFlags & kPageSheetOpen) != 0) {
        c.iNupSlot = -1;
        pdlSendPage(pso);
      }
      if (c.iNupSlot != 0 || IsEncapsulatedOrEPS(pdev)) WriteString(out, "showpage\n", kModePostScript);
    }
    RunModelEvent(pdev, kEventEndDocument);
  }
  WriteJobEnd(pdev);
  FlushOutput(out);
  RunModelEvent(pdev, kEventAfterDocumentEnd);
  CloseSplPlugIn(out, (fl & ED_ABORTDOC) != 0 ? TRUE : FALSE);

  out.dwJobFlags &= ~kJobFlagsEndedWithDocument;
  out.dwPageFlags &= ~kPageFlagsEndedWithDocument;
  pdev->iPathBracketDepth = 0;  // ended with path-bracket mode, so that no bracket outlives its job
  out.fDocumentStarted = FALSE;
  FreeSuppliedFonts(pdev);
  ClearFontRecords(pdev);
  std::memset(ShadowCopy(pdev), 0xFF, static_cast<size_t>(pdev->header.iDevmodeSize));
  // The PDEV as it was before StartDoc: its settings, and job counters that start afresh, so that
  // a second document on the same DC prints as the first.
  std::memcpy(JobCopy(pdev), DocumentStartCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize));
  ResetJobCounters(pdev, 0, TRUE);
  return ReportOutput(pdev);
}
