// pdlEscape: the support query and the dispatch of the escapes the core answers.
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/document/document_control.h"
#include "pscore/escapes/escapes.h"
#include "pscore/output/framed_records.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Answers escapes by checking the surface, cutting the code to its low word and then either
// replying to a support query or dispatching the request. A request reaches a handler only after
// IsEscapeSupported accepts it, and for the PostScript escapes that depends on a pass-through
// permission cached in the PDEV. Handlers check their own buffers and communicate with the rest of
// the driver through job flags, page flags and settings. Malformed input mostly goes through
// Refuse, which sets the last error and hands back the result that the particular escape uses for
// failure.
ULONG Refuse(ULONG result) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

// Copies the bytes because the caller's buffer need not be aligned for a WORD.
WORD ReadWord(const void* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
DWORD ReadDword(const void* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// These escapes are supported only while the job permits pass-through; IsEscapeSupported asks
// PassThroughAllowed for them.
bool NeedsPassThrough(ULONG iEsc) {
  switch (iEsc) {
    case esc::kGetTechnology:
    case esc::kEpsPrinting:
    case esc::kPostScriptData:
    case esc::kPostScriptIgnore:
    case esc::kDownloadHeader:
    case esc::kPostScriptPassThrough:
    case esc::kEpsPrintingAlias:
      return true;
    default:
      return false;
  }
}

bool AlwaysSupported(ULONG iEsc) {
  switch (iEsc) {
    case esc::kQueryEscSupport:
    case esc::kSetCopyCount:
    case esc::kPassThrough:
    case esc::kGetDeviceUnits:
    case esc::kBeginPath:
    case esc::kClipToPath:
    case esc::kEndPath:
    case esc::kGetJobSettings:
    case esc::kSetJobSettings:
    case esc::kJobSettingsSize:
    case esc::kJobPageNumber:
    case esc::kOutlineText:
    case esc::kTotalPhysicalPages:
    case esc::kTotalJobPages:
    case esc::kManualDuplexPause:
    case esc::kInstructionPage:
    case esc::kRepeatAndJobPage:
    case esc::kCopyAndBlankPage:
    case esc::kHeaderTest:
      return true;
    default:
      return false;
  }
}

// SETCOPYCOUNT: n at most the model's limit, 0 counting as 1; kept in the PDEV and in the job
// copy's copy count, which the page's copies line prints.
ULONG SetCopyCount(PDEV* pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  if (pvIn == nullptr) return kEscapeFailed;
  // Both buffers are checked before anything is stored, so a refused call leaves the copy count as
  // it was.
  if (cjIn < sizeof(DWORD) || (pvOut != nullptr && cjOut < sizeof(DWORD))) return Refuse(kEscapeFailed);
  DWORD n = ReadDword(pvIn);
  const INT limit = GetCopyLimit(Settings(pdev));
  // A limit of 0 or less sets no bound. With a limit of 99, a request for 500 becomes 99.
  if (limit > 0 && n > static_cast<DWORD>(limit)) n = static_cast<DWORD>(limit);
  if (n == 0) n = 1;
  pdev->iCopies = static_cast<INT>(n);
  SetSetting(Settings(pdev), setting::iCopies, static_cast<INT>(n));
  // The caller gets the count that took effect, which may differ from the one it asked for.
  if (pvOut != nullptr) std::memcpy(pvOut, &n, sizeof n);
  return 1;
}

// Fills four INTs: imageable width, length, left and top, converted from points to device units.
ULONG GetDeviceUnits(PDEV* pdev, ULONG cjOut, void* pvOut) {
  if (pvOut == nullptr) return 0;
  if (cjOut < 4 * sizeof(INT)) return Refuse(0);
  const INT r = UnitResolution(pdev);
  const ImageableArea& a = pdev->orientedArea;
  INT units[4] = {PointsToDevice(a.lImageableWidth, r), PointsToDevice(a.lImageableLength, r), 0, 0};
  // Until the page setup is written the left and top offsets are reported as 0.
  if ((pdev->out.dwJobFlags & kJobPageSetupWritten) != 0) {
    units[2] = PointsToDevice(a.lLeft, r);
    units[3] = PointsToDevice(a.lTop, r);
  }
  std::memcpy(pvOut, units, sizeof units);
  return 1;
}

ULONG DownloadHeader(PDEV* pdev, ULONG cjOut, void* pvOut) {
  const char* name = IsEncapsulatedOrEPS(pdev) || pdev->fEncapsulated ? "QVZ_EPS_97" : "QVZ_PS_97";
  // The terminating null is part of the size, so "QVZ_PS_97" needs 10 bytes and "QVZ_EPS_97" 11.
  const size_t length = std::strlen(name) + 1;
  // Tested before the procset goes out, so a buffer that is too small causes no output.
  if (pvOut != nullptr && cjOut < length) return Refuse(0);
  if (GetRawSetting(Settings(pdev), setting::iJobFinishType) != 1) SendProcset(pdev, FALSE);
  if (pvOut != nullptr) std::memcpy(pvOut, name, length);
  return 1;
}

// A WORD switch: no input (NULL or empty) reads as `absent`; one byte is too short.
bool ReadSwitch(ULONG cjIn, const void* pvIn, bool absent, bool* on) {
  if (pvIn == nullptr || cjIn == 0) {
    *on = absent;
    return true;
  }
  if (cjIn < sizeof(WORD)) return false;
  *on = ReadWord(pvIn) != 0;
  return true;
}

// The manual-duplex pause: 128 bytes of padding written and flushed, then the framed records,
// with the page marked begun so that the padding starts no page.
ULONG ManualDuplexPause(PDEV* pdev) {
  CoreOutput& out = pdev->out;
  char pad[128];
  pad[0] = '\r';
  pad[1] = '\n';
  pad[2] = '%';
  // The "%" before the blanks makes the filler a PostScript comment. The sizes add up to the whole
  // buffer: 2 for the line end, 1 for "%", 123 blanks and 2 newlines are 128.
  std::memset(pad + 3, ' ', 123);
  pad[126] = '\n';
  pad[127] = '\n';
  out.dwPageFlags |= kPageBegun;
  WriteBytes(out, pad, sizeof pad, kModePostScript);
  // The padding has to leave the output buffer before the records are flushed, or the two would
  // change order.
  FlushOutput(out);
  FlushRecords(out);
  out.dwPageFlags &= ~kPageBegun;
  return 1;
}

ULONG HeaderTest(PDEV* pdev) {
  CoreOutput& out = pdev->out;
  // The first call only sets the flag; a call that finds it set writes the job start and resource
  // 20.
  if ((out.dwPageFlags & kPageListsOff) != 0) {
    WriteJobStart(pdev);
    SendPSResource(pdev, 20);
  } else {
    out.dwPageFlags |= kPageListsOff;
  }
  return 1;
}

}  // namespace

BOOL PassThroughAllowed(PDEV* pdev) {
  // Three states: 0 is not asked yet, a positive value allows and a negative one refuses.
  // AskPassThrough stores its answer through the pointer, so a nonzero answer is not asked for
  // again.
  INT& state = pdev->counters.iPassThroughAllowed;
  if (state == 0) AskPassThrough(Settings(pdev), &state);
  return state > 0;
}

// A code in neither list is unsupported. ENCAPSULATED_POSTSCRIPT is one of these, since
// pdlDrawEscape answers for it.
BOOL IsEscapeSupported(PDEV* pdev, ULONG iEsc) {
  iEsc &= 0xFFFFu;
  if (AlwaysSupported(iEsc)) return TRUE;
  if (NeedsPassThrough(iEsc)) return PassThroughAllowed(pdev);
  return FALSE;
}

}  // namespace velq::pscore

using namespace velq::pscore;

ULONG pdlEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEV* pdev = pso != nullptr ? PdevOf(pso->dhpdev) : nullptr;
  if (pdev == nullptr || !IsCorePdev(pdev)) return Refuse(0);
  iEsc &= 0xFFFFu;
  if (iEsc == esc::kQueryEscSupport) {
    if (pvIn == nullptr || cjIn < sizeof(WORD)) return Refuse(0);
    const ULONG queried = ReadWord(pvIn);
    // The query for the copy count returns the largest count allowed instead of a plain yes.
    if (queried == esc::kSetCopyCount) return static_cast<ULONG>(GetCopyLimit(Settings(pdev)));
    return IsEscapeSupported(pdev, queried);
  }
  // The one permission check for all cases below; handlers such as DownloadHeader do not repeat
  // it.
  if (!IsEscapeSupported(pdev, iEsc)) return kEscapeFailed;
  CoreOutput& out = pdev->out;
  bool on = false;
  switch (iEsc) {
    case esc::kSetCopyCount:
      return SetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case esc::kGetTechnology:
      // Eleven bytes are needed: the ten letters and the terminating null.
      if (pvOut == nullptr || cjOut <= 10) return Refuse(0);
      std::memcpy(pvOut, "PostScript", 11);
      return 1;
    case esc::kEpsPrinting:
    case esc::kEpsPrintingAlias:
      // Missing input counts as off here, whereas kPostScriptIgnore below insists on a WORD.
      if (!ReadSwitch(cjIn, pvIn, false, &on)) return Refuse(0);
      out.dwJobFlags = on ? (out.dwJobFlags | kJobEpsPrinting) : (out.dwJobFlags & ~kJobEpsPrinting);
      return 1;
    case esc::kPostScriptIgnore:
      if (pvIn == nullptr || cjIn < sizeof(WORD)) return Refuse(0);
      on = ReadWord(pvIn) != 0;
      out.dwJobFlags = on ? (out.dwJobFlags | kJobPostScriptIgnore) : (out.dwJobFlags & ~kJobPostScriptIgnore);
      return 1;
    case esc::kGetDeviceUnits:
      return GetDeviceUnits(pdev, cjOut, pvOut);
    case esc::kBeginPath:
    case esc::kClipToPath:
    case esc::kEndPath:
      return PathBracketEscape(pdev, iEsc, cjIn, pvIn);
    case esc::kDownloadHeader:
      return DownloadHeader(pdev, cjOut, pvOut);
    case esc::kPassThrough:
    case esc::kPostScriptData:
    case esc::kPostScriptPassThrough:
      return PassThroughEscape(pdev, iEsc, cjIn, pvIn);
    case esc::kManualDuplexPause:
      return ManualDuplexPause(pdev);
    case esc::kHeaderTest:
      return HeaderTest(pdev);
    case esc::kOutlineText:
      return OutlineTextEscape(pdev, cjIn, pvIn);
    default:
      // Takes the supported codes that have no case above, such as the job settings and page count
      // escapes.
      return SettingsEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
  }
}
