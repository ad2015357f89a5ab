// The path brackets: BEGIN_PATH (4096), CLIP_TO_PATH (4097) and END_PATH (4098). Inside a bracket
// the path calls only collect their paths into one; CLIP_TO_PATH saves and restores the graphics
// state around the clip and makes the collected path the clip.
#include <cstring>

#include "platform/base/errors.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/escapes/escapes.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

constexpr WORD kClipSave = 0;
constexpr WORD kClipRestore = 1;
constexpr WORD kClipInclusive = 2;

// The graphics state is touched only on a page that StartPage began and while PostScript is
// not being ignored.
bool MayWrite(const PDEV* pdev) {
  const DWORD flags = pdev->out.dwJobFlags;
  return (flags & kJobPostScriptIgnore) == 0 && (flags & kJobStartPageCalled) != 0;
}

ULONG ClipToPath(PDEV* pdev, ULONG cjIn, const void* pvIn) {
  if (pvIn == nullptr || cjIn < sizeof(WORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WORD how;
  std::memcpy(&how, pvIn, sizeof how);
  switch (how) {
    case kClipSave:
      pdev->out.dwPageFlags &= ~kPagePathBracketStarted;
      if (MayWrite(pdev)) SaveGraphicsState(pdev);
      return 1;
    case kClipRestore:
      pdev->out.dwPageFlags &= ~kPagePathBracketStarted;
      if (MayWrite(pdev)) RestoreGraphicsState(pdev);
      return 1;
    case kClipInclusive:
      if (MayWrite(pdev)) WriteClipOperator(pdev, TRUE);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

ULONG PathBracketEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn) {
  INT& depth = pdev->iPathBracketDepth;
  switch (iEsc) {
    case esc::kBeginPath:
      if (depth < INT32_MAX) ++depth;
      if (depth == 1) pdev->out.dwPageFlags |= kPagePathBracket;
      return static_cast<ULONG>(depth);
    case esc::kEndPath:
      // An END_PATH without its BEGIN_PATH leaves the depth at 0.
      if (depth > 0) --depth;
      if (depth == 0) pdev->out.dwPageFlags &= ~kPagePathBracket;
      return static_cast<ULONG>(depth);
    default:
      return ClipToPath(pdev, cjIn, pvIn);
  }
}

}  // namespace velq::pscore
