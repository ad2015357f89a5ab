// Escape 15005: outline text. While on, fills and text are stroked with the outline width and,
// for pattern text, coloured through the pattern `mypattern`.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/escapes/escapes.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

struct OutlineRequest {
  DWORD on;
  DWORD width;  // 1/300 inch
  DWORD kind;   // 13: outline only, anything else: pattern text
};
static_assert(sizeof(OutlineRequest) == 12);

constexpr DWORD kOutlineOnlyKind = 13;
// The widest outline in device units: far beyond any sensible stroke, and small enough for every
// writer of the width.
constexpr int64_t kMaxOutlineWidth = 0x7FFF;

// Whether colours go out as one grey value (as SetDeviceColor writes them), so that the pattern's
// underlying space has one component.
bool GreyOutput(PDEV* pdev) {
  const CoreSettings& s = Settings(pdev);
  if (pdev->iMonoState == 0) pdev->iMonoState = GetSetting(s, setting::fAllColoursToBlack) != 0 ? 1 : -1;
  if (pdev->iMonoState > 0) return true;
  return GetSetting(s, setting::iColourModel) == 0 || s.image->dm.dmColor != DMCOLOR_COLOR;
}

}  // namespace

ULONG OutlineTextEscape(PDEV* pdev, ULONG cjIn, const void* pvIn) {
  if (pvIn == nullptr || cjIn != sizeof(OutlineRequest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  OutlineRequest r;
  std::memcpy(&r, pvIn, sizeof r);
  CoreOutput& out = pdev->out;
  if ((out.dwJobFlags & kJobPassThrough) != 0) {
    out.dwJobFlags = r.on != 0 ? (out.dwJobFlags | kJobPageSuppressed) : (out.dwJobFlags & ~kJobPageSuppressed);
  } else if (r.on != 0) {
    SaveGraphicsState(pdev);
    const int64_t width = static_cast<int64_t>(r.width) * UnitResolution(pdev) / 300;
    pdev->lOutlineWidth = static_cast<LONG>(std::clamp<int64_t>(width, 0, kMaxOutlineWidth));
    pdev->fPatternText = r.kind != kOutlineOnlyKind;
    if (pdev->fPatternText) {
      SendPSResource(pdev, PSRES_TEXT_PATTERN);
      WriteString(out, GreyOutput(pdev) ? "[/Pattern colspA] setcolorspace\n" : "[/Pattern colspABC] setcolorspace\n",
                  kModePostScript);
    }
  } else {
    RestoreGraphicsState(pdev);
    pdev->lOutlineWidth = 0;
    pdev->fPatternText = FALSE;
  }
  pdev->gs.ulColor = kColourNotWritten;
  return 1;
}

}  // namespace velq::pscore
