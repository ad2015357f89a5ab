// The pass-through escapes: PASSTHROUGH (19), POSTSCRIPT_DATA (37) and POSTSCRIPT_PASSTHROUGH
// (4115). Each carries a WORD count and that many bytes, written as they are.
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/escapes/escapes.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pdev/pdev_fonts.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Copies an application's raw bytes into the job after bringing the driver's state in line with
// them. PASSTHROUGH and POSTSCRIPT_DATA make sure that the job has started, while
// POSTSCRIPT_PASSTHROUGH resets what the driver remembers of the printer's state. The low bit of
// fRawPostScript links the two: it is set when the first kind starts the job, and makes the second
// kind drop leading job-control lines.
constexpr BYTE kCtrlD = 0x04;
constexpr BYTE kEscape = 0x1B;
constexpr BYTE kAt = 0x40;

// Pushes the TBCP encoder for a protocol above 1 (unless the whole job is compressed); *mark is
// what to pop back to.
bool PushProtocol(CoreOutput& out, FilterNode** mark) {
  if (out.iOutputProtocol <= 1 || out.fWholeJobCompression) return false;
  return PushFilter(out, kFilterTbcp, nullptr, mark) != FALSE;
}

}  // namespace

// Counts the leading Ctrl-D bytes and the lines that start with ESC or "@". For Ctrl-D, "@A",
// newline, "%!" the result is 4: one byte, then a line of three. A control line without a newline
// takes the rest of the data.
DWORD CountJobControlPrefix(const BYTE* data, DWORD length) {
  DWORD at = 0;
  while (at < length) {
    if (data[at] == kCtrlD) {
      ++at;
    } else if (data[at] == kEscape || data[at] == kAt) {
      while (at < length && data[at] != '\n') ++at;
      if (at < length) ++at;  // the line end
    } else {
      break;
    }
  }
  return at;
}

ULONG PassThroughEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn) {
  if (pvIn == nullptr || cjIn < sizeof(WORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kEscapeFailed;
  }
  WORD count;
  std::memcpy(&count, pvIn, sizeof count);
  // The count excludes its own two bytes, so a count of 10 needs cjIn of at least 12.
  if (static_cast<uint64_t>(count) + sizeof(WORD) > cjIn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kEscapeFailed;
  }
  CoreOutput& out = pdev->out;
  // Reports the data as taken although nothing is written.
  if ((out.dwJobFlags & kJobDisabling) != 0) return count;
  const BYTE* data = static_cast<const BYTE*>(pvIn) + sizeof(WORD);
  DWORD length = count;

  if (iEsc == esc::kPostScriptPassThrough) {
    // Raw PostScript that arrives before a page has begun makes this a pass-through job.
    if ((out.dwPageFlags & kPageBegun) == 0) out.dwJobFlags |= kJobPassThrough;
    if ((out.dwJobFlags & kJobPassThrough) != 0) {
      // Forgets which procsets and fonts were sent, so that they are not taken as present
      // alongside the application's own PostScript.
      out.dwJobFlags &= ~kJobProcsetBits;
      ClearFontRecords(pdev);
    }
    InitGraphicsState(pdev);
    // The raw data may change the colour, so the next drawing must not rely on the one last
    // written.
    pdev->gs.ulColor = kColourNotWritten;
    if ((pdev->counters.fRawPostScript & 1) != 0) {
      const DWORD drop = CountJobControlPrefix(data, length);
      // If the whole buffer was job control the bit stays set, and the next call goes on looking
      // for the prefix.
      if (drop < length) pdev->counters.fRawPostScript &= ~1;
      data += drop;
      length -= drop;
    }
  } else if ((out.dwJobFlags & kJobStarted) == 0) {
    WriteJobStart(pdev);
    out.dwJobFlags |= kJobStarted;
    pdev->counters.fRawPostScript = 1;
  }

  if (iEsc == esc::kPostScriptData && GetSetting(Settings(pdev), setting::fDSC) > 0 && out.iDataMode != kModeData) {
    SetDataMode(out, kModeData);
  }
  FilterNode* mark = nullptr;
  const bool pushed = PushProtocol(out, &mark);
  // An empty record succeeds without a write.
  const BOOL ok = length == 0 || WriteBytes(out, data, length, kModeKeep);
  // The encoder comes off even after a failed write, or later output would be encoded too.
  if (pushed) PopFiltersTo(out, mark);
  return ok ? count : kEscapeFailed;
}

}  // namespace velq::pscore
