// The colour maps of a job: per-channel levels, contrast and brightness applied to every colour
// the core writes, when the driver does the colour adjustment.
#include <algorithm>
#include <cstdint>

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// The job's colour settings become one 256-entry lookup table per channel. Each table starts as
// the identity and takes level, contrast and brightness in that order, with every result clamped
// to a byte before the next step reads it.
BYTE Clamp(int64_t v) { return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

void BuildColourMaps(PDEV* pdev) {
  pdev->fColourMap = FALSE;
  SetGreyWeights(pdev);
  const CoreSettings& s = Settings(pdev);
  if (GetSetting(s, setting::iColourAtDriver) == 0) return;
  const int64_t levels[3] = {GetSetting(s, setting::iRedLevel), GetSetting(s, setting::iGreenLevel),
                             GetSetting(s, setting::iBlueLevel)};
  const int64_t contrast = GetSetting(s, setting::iContrast);
  const int64_t bright = GetSetting(s, setting::iBright);
  // With nothing to adjust the tables are left unwritten, so fColourMap must be checked before
  // they are read. The grey weights are already set by then.
  if (levels[0] == 0 && levels[1] == 0 && levels[2] == 0 && contrast == 0 && bright == 0) return;
  pdev->fColourMap = TRUE;
  for (int c = 0; c < 3; ++c) {
    BYTE* map = pdev->abColourMap[c];
    for (int e = 0; e < 256; ++e) map[e] = static_cast<BYTE>(e);
    if (levels[c] != 0) {
      for (int e = 0; e < 256; ++e) map[e] = Clamp(map[e] + levels[c] * 256 / 100);
    }
    if (contrast != 0) {
      // Contrast moves values away from 127, or towards it when negative: at 20, 227 becomes 247
      // and 27 becomes 7.
      for (int e = 0; e < 256; ++e) map[e] = Clamp(map[e] - (127 - int64_t{map[e]}) * contrast / 100);
    }
    if (bright != 0) {
      // Brightness is a percentage of 256, so 10 adds 25 to each entry.
      for (int e = 0; e < 256; ++e) map[e] = Clamp(map[e] + bright * 256 / 100);
    }
  }
}

}  // namespace velq::pscore
