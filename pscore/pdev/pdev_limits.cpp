// The model's limits on resolution, scale and custom paper.
#include "pscore/pdev/pdev_limits.h"

#include <algorithm>

#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Brings the resolution, scale and custom paper size from the settings into usable ranges.
// DeviceResolution collects the model's positive resolutions in a Span, whose zero lo means still
// empty, and clamps the setting to its ends. DeviceScale uses fixed bounds, and CustomPaperSize
// uses the model's own limits where it has them.
struct Span {
  INT lo = 0;
  INT hi = 0;
  void Add(INT v) {
    if (v <= 0) return;
    lo = lo == 0 ? v : std::min(lo, v);
    hi = std::max(hi, v);
  }
};

template <typename T>
const T* Field(const _MCB* mcb, INT index) {
  return static_cast<const T*>(CoreModelTable(mcb, index));
}

}  // namespace

INT DeviceResolution(const PDEV* pdev) {
  const CoreSettings& s = Settings(pdev);
  if (GetSetting(s, setting::iOutputDestination) == 2) return 72;
  Span span;
  const PSL2DATA* psl2 = CorePSL2Data(s.mcb);
  for (const UIVALUEMAP* m = psl2 != nullptr ? psl2->lpMapUItoValues : nullptr;
       m != nullptr && m->iSettingId != UIVALUEMAP_END; ++m) {
    if (m->iSettingId != setting::iResolution || m->lpValues == nullptr) continue;
    for (INT i = 0; i < m->iCount; ++i) span.Add(static_cast<INT>(m->lpValues[i]));
  }
  const INT* count = Field<INT>(s.mcb, 45);
  const RESOLUTIONINFO* const* table = Field<const RESOLUTIONINFO*>(s.mcb, 46);
  // A missing count or table adds nothing; the horizontal resolution alone is looked at.
  for (INT i = 0; count != nullptr && table != nullptr && *table != nullptr && i < *count; ++i) span.Add((*table)[i].iX);
  if (span.hi == 0) span = Span{kMinResolution, kMaxResolution};
  span.lo = std::max(span.lo, kMinResolution);
  span.hi = std::clamp(span.hi, span.lo, kMaxResolution);
  // With 300 and 600 named, a setting of 1200 becomes 600, while 450 stays 450: the value is held
  // within the range, not moved to a named resolution.
  return std::clamp(GetSetting(s, setting::iResolution), span.lo, span.hi);
}

INT DeviceScale(const PDEV* pdev) {
  return std::clamp(static_cast<INT>(Settings(pdev).image->dm.dmScale), kMinScale, kMaxScale);
}

CUSTOMSIZE CustomPaperSize(const PDEV* pdev, INT width, INT length) {
  const _MCB* mcb = pdev->header.lpMCB;
  const CUSTOMSIZE* maxSize = Field<CUSTOMSIZE>(mcb, 41);
  const CUSTOMSIZE* minSize = Field<CUSTOMSIZE>(mcb, 42);
  // These bounds hold for a side the model sets no limit on.
  INT loW = 1, loL = 1, hiW = 0x7FFF, hiL = 0x7FFF;
  if (minSize != nullptr) {
    loW = std::max(loW, minSize->iWidth);
    loL = std::max(loL, minSize->iLength);
  }
  if (maxSize != nullptr) {
    // The lower bound must be settled first, because a maximum below it is raised to it: minimum
    // 100 and maximum 50 give 100 for both, which keeps the bounds in the order std::clamp
    // requires.
    hiW = std::max(loW, maxSize->iWidth);
    hiL = std::max(loL, maxSize->iLength);
  }
  return CUSTOMSIZE{std::clamp(width, loW, hiW), std::clamp(length, loL, hiL)};
}

}  // namespace velq::pscore
