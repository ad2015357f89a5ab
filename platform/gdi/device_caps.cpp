// GetDeviceCaps from the answers of the DC's PDEV.
#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

namespace {

// A size of the GDIINFO in millimetres: positive values are millimetres, negative ones
// micrometres (rounded to the nearest millimetre).
int Millimetres(ULONG v) {
  // The field is unsigned but carries a sign, so it is reinterpreted first.
  const auto s = static_cast<LONG>(v);
  if (s >= 0) return s;
  // Widened before negating, since the lowest LONG has no positive counterpart in 32 bits.
  const int64_t um = -static_cast<int64_t>(s);
  // Adding half a millimetre rounds the division: 210499 micrometres give 210 and 210500 give 211.
  return static_cast<int>((um + 500) / 1000);
}

// Most answers are GDIINFO fields passed through; only the two sizes in millimetres are converted,
// and the font count comes from the DEVINFO instead. Unsigned fields are cast as they are, so
// 0xFFFFFFFF reads as -1.
int Cap(const Pdev& p, int index) {
  const GDIINFO& g = p.gdi;
  switch (index) {
    case DRIVERVERSION: return static_cast<int>(g.ulVersion);
    case TECHNOLOGY: return static_cast<int>(g.ulTechnology);
    case HORZSIZE: return Millimetres(g.ulHorzSize);
    case VERTSIZE: return Millimetres(g.ulVertSize);
    case HORZRES: return static_cast<int>(g.ulHorzRes);
    case VERTRES: return static_cast<int>(g.ulVertRes);
    case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
    case PLANES: return static_cast<int>(g.cPlanes);
    case NUMCOLORS: return static_cast<int>(g.ulNumColors);
    case NUMFONTS: return static_cast<int>(p.devinfo.cFonts);
    case RASTERCAPS: return static_cast<int>(g.flRaster);
    case TEXTCAPS: return static_cast<int>(g.flTextCaps);
    case ASPECTX: return static_cast<int>(g.ulAspectX);
    case ASPECTY: return static_cast<int>(g.ulAspectY);
    case ASPECTXY: return static_cast<int>(g.ulAspectXY);
    case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
    case SIZEPALETTE: return static_cast<int>(g.ulNumPalReg);
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    case VREFRESH: return static_cast<int>(g.ulVRefresh);
    case BLTALIGNMENT: return static_cast<int>(g.ulBltAlignment);
    case SHADEBLENDCAPS: return static_cast<int>(g.flShadeBlend);
    // An unknown index answers 0 without setting an error here, so a caller cannot tell it from a
    // capability whose value is 0.
    default: return 0;
  }
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int GetDeviceCaps(HDC hdc, int index) {
  return Guarded<int>(0, [&] {
    auto dc = FindDC(hdc);
    if (!dc) return 0;
    // Held while Cap reads the PDEV's data. The mutex is recursive, so a thread already inside a
    // call on this DC can ask for capabilities without blocking itself.
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    return Cap(dc->pdev, index);
  });
}
