// GDIINFO of a PDEV.
#include "pscore/pdev/gdiinfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/colorrecords.h"
#include "model/setting_ids.h"
#include "platform/base/devmode.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// GDIINFO is derived from the job's page geometry, scale, resolution and halftone settings, so
// InitPDEV must have stored these in the PDEV first. Page lengths are in 24.8 points and become
// pixels at the unit resolution, which is 72 while EPS printing. FillGdiInfo builds the whole
// record locally, then copies as much as the caller has room for.
constexpr ULONG kRasterPrinter = 2;
constexpr ULONG kTextCaps = 0x19F7;
constexpr ULONG kHalftoneFlags = 2;
constexpr ULONG kPrimaryOrder = 4;
constexpr ULONG kHalftoneColourOutput = 2;

// -(micrometres) x 100 / scale: GDI reads a negative size as micrometres.
ULONG NegativeSize(LONG points, INT scale) {
  const int64_t microns = PointsToMicrons(points);
  // A smaller scale reports a larger page: 25,400 micrometres at scale 50 gives -50,800. The
  // product is 64-bit to keep large pages from overflowing, and the scale must not be 0.
  return static_cast<ULONG>(static_cast<int32_t>(-microns * 100 / scale));
}

}  // namespace

ULONG PickDefaultHTPatSize(ULONG xResolution, ULONG yResolution, BOOL smaller) {
  const ULONG r = std::min(xResolution, yResolution);
  // The first match wins, so the limits must stay in falling order. 600 by 1200 dpi is judged as
  // 600 and gives 7, or 5 with the flag.
  ULONG size = r >= 2400 ? 15 : r >= 1800 ? 13 : r >= 1200 ? 11 : r >= 900 ? 9 : r >= 400 ? 7 : r < 180 ? 3 : 5;
  if (smaller) size -= 2;
  return size;
}

GDIINFO BuildGdiInfo(const PDEV* pdev) {
  const CoreSettings& s = Settings(pdev);
  const INT r = UnitResolution(pdev);
  const INT scale = pdev->iScale;
  const ImageableArea& a = pdev->imageableArea;
  GDIINFO g{};
  g.ulVersion = 0x400;
  g.ulTechnology = kRasterPrinter;
  g.ulHorzSize = NegativeSize(a.lImageableWidth, scale);
  g.ulVertSize = NegativeSize(a.lImageableLength, scale);
  g.ulHorzRes = static_cast<ULONG>(PointsToDevice(a.lImageableWidth, r));
  g.ulVertRes = static_cast<ULONG>(PointsToDevice(a.lImageableLength, r));
  g.cBitsPixel = 1;
  g.cPlanes = 1;
  g.ulNumColors = 8;
  g.flRaster = 0;
  // Only the logical resolution is scaled; the pixel counts above are not. At 600 dpi and scale 50
  // this is 300, which agrees with the doubled physical size.
  g.ulLogPixelsX = static_cast<ULONG>(pdev->iScaledResolution);
  g.ulLogPixelsY = static_cast<ULONG>(pdev->iScaledResolution);
  g.flTextCaps = kTextCaps;
  g.ulAspectX = static_cast<ULONG>(r);
  g.ulAspectY = static_cast<ULONG>(r);
  // The diagonal of a square pixel, with the square root of 2 taken as 1.414: 600 gives 848.
  g.ulAspectXY = static_cast<ULONG>(r * 1414 / 1000);
  g.xStyleStep = 1;
  g.yStyleStep = 1;
  g.denStyleStep = r / 25;
  g.ptlPhysOffset = POINTL{PointsToDevice(a.lLeft, r), PointsToDevice(a.lTop, r)};
  g.szlPhysSize = SIZEL{PointsToDevice(a.lPaperWidth, r), PointsToDevice(a.lPaperLength, r)};
  CDM_DEVHTINFO ht{};
  const BYTE* field = GetSettingAddress(s, setting::DevHTInfo);
  // Without the setting the record stays zero, and so do the colour data and pel density taken
  // from it.
  if (field != nullptr) std::memcpy(&ht, field, sizeof ht);
  static_assert(sizeof(g.ciDevice) == sizeof(ht.ColorInfo));
  std::memcpy(&g.ciDevice, &ht.ColorInfo, sizeof g.ciDevice);
  g.ulDevicePelsDPI = static_cast<ULONG>(static_cast<int64_t>(ht.DevPelsDPI) * scale / 100);
  g.ulPrimaryOrder = kPrimaryOrder;
  g.ulHTPatternSize = PickDefaultHTPatSize(static_cast<ULONG>(r), static_cast<ULONG>(r), FALSE);
  if (g.ulHTPatternSize > 15) g.ulHTPatternSize = ht.HTPatternSize;
  // Both conditions are needed: a colour job with a non-zero colour model setting still reports
  // format 0.
  const bool colour = GetSetting(s, setting::iColourModel) == 0 && s.image->dm.dmColor == DMCOLOR_COLOR;
  g.ulHTOutputFormat = colour ? kHalftoneColourOutput : 0;
  g.flHTFlags = kHalftoneFlags;
  return g;
}

void FillGdiInfo(const PDEV* pdev, ULONG cjCaps, void* caps) {
  const GDIINFO g = BuildGdiInfo(pdev);
  std::memcpy(caps, &g, std::min<size_t>(cjCaps, sizeof g));
}

}  // namespace velq::pscore
