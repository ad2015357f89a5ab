// The text queries: GetTextMetricsW from the realised face's IFIMETRICS in logical units,
// GetTextFaceW, and GetTextExtentPoint32W from the same advances that ExtTextOutW places glyphs
// with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/text_layout.h"

namespace velq::plat::gdi {

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting a double beyond the range of LONG is undefined.
LONG Round(double v) {
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  return static_cast<LONG>(std::clamp(r, -2147483647.0, 2147483647.0));
}

}  // namespace

void FillTextMetrics(const DeviceContext& dc, const RealisedFont& rf, TEXTMETRICW* tm) {
  const IFIMETRICS& ifi = *rf.ifi;
  // These factors take font design units through layout units to logical units. The ascent and
  // descent of rf are already in layout units and need logPerY alone.
  const double ky = rf.ky * rf.logPerY, kx = rf.kx * rf.logPerX;
  *tm = TEXTMETRICW{};
  tm->tmAscent = Round(rf.ascent * rf.logPerY);
  tm->tmDescent = Round(rf.descent * rf.logPerY);
  // Summing the rounded parts keeps height equal to ascent plus descent: 10.5 and 3.5 give 11 + 4
  // = 15, where rounding their sum would give 14.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - Round(rf.upem * ky));
  // The line gap beyond what the Windows ascender and descender already hold.
  const double winCell = double(ifi.fwdWinAscender) + ifi.fwdWinDescender;
  // The Mac descender is negative below the baseline, the Windows one positive, hence the
  // subtraction here. With Windows 1900 + 500, Mac 1800 - (-400) and a line gap of 300, the gap is
  // 300 - (2400 - 2200) = 100 units.
  const double macCell = double(ifi.fwdMacAscender) - ifi.fwdMacDescender;
  const double gap = double(ifi.fwdMacLineGap) - (winCell - macCell);
  tm->tmExternalLeading = std::max<LONG>(0, Round(gap * ky));
  tm->tmAveCharWidth = Round(ifi.fwdAveCharWidth * kx);
  tm->tmMaxCharWidth = Round(ifi.fwdMaxCharInc * kx);
  tm->tmWeight = (rf.flSim & FO_SIM_BOLD) ? FW_BOLD : (ifi.usWinWeight ? ifi.usWinWeight : FW_NORMAL);
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = static_cast<LONG>(dc.pdev.gdi.ulLogPixelsX);
  tm->tmDigitizedAspectY = static_cast<LONG>(dc.pdev.gdi.ulLogPixelsY);
  tm->tmFirstChar = ifi.wcFirstChar;
  tm->tmLastChar = ifi.wcLastChar;
  tm->tmDefaultChar = ifi.wcDefaultChar;
  tm->tmBreakChar = ifi.wcBreakChar;
  tm->tmItalic = ((ifi.fsSelection & FM_SEL_ITALIC) || (rf.flSim & FO_SIM_ITALIC)) ? 1 : 0;
  tm->tmUnderlined = rf.lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = rf.lf.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH is set for a variable pitch, as the platform has it.
  BYTE pf = static_cast<BYTE>(ifi.jWinPitchAndFamily & 0xF0) | TMPF_VECTOR;
  if ((ifi.jWinPitchAndFamily & 3) != FIXED_PITCH) pf |= TMPF_FIXED_PITCH;
  pf |= rf.device ? TMPF_DEVICE : TMPF_TRUETYPE;
  tm->tmPitchAndFamily = pf;
  tm->tmCharSet = rf.charset;
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!lptm) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    RealisedFont* rf = RealiseFont(dc);
    if (!rf) return FALSE;
    FillTextMetrics(dc, *rf, lptm);
    return TRUE;
  });
}

PLATFORM_API int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    // A null buffer asks for the length, whatever c is. With a buffer, c must be at least 1, or
    // the c - 1 below would wrap to a huge size.
    if (lpName && c <= 0) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    RealisedFont* rf = RealiseFont(dc);
    if (!rf) return 0;
    // The family: a device font's as checked when it was described, an engine face's from its
    // own IFIMETRICS.
    std::u16string name;
    // dpwszFamilyName is a byte offset from the start of the IFIMETRICS, so the pointer is stepped
    // as BYTE.
    if (rf->device)
      name = rf->deviceFace->keys.family;
    else
      name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(rf->ifi) + rf->ifi->dpwszFamilyName);
    if (!lpName) return static_cast<int>(name.size() + 1);
    // One place is kept for the terminator: "Arial" with c = 4 copies "Ari" and returns 4.
    const size_t n = std::min(name.size(), static_cast<size_t>(c) - 1);
    std::memcpy(lpName, name.data(), n * sizeof(WCHAR));
    lpName[n] = 0;
    return static_cast<int>(n + 1);
  });
}

PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!psizl || c < 0 || static_cast<UINT>(c) > kMaxTextChars || (c > 0 && !lpString))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    RealisedFont* rf = RealiseFont(dc);
    if (!rf) return FALSE;
    TextLayout layout;
    if (!LayoutText(dc, *rf, lpString, static_cast<size_t>(c), false, nullptr, &layout)) return FALSE;
    TEXTMETRICW tm;
    FillTextMetrics(dc, *rf, &tm);
    // Only the total is rounded, so fractions of single advances do not add up to an error over a
    // long string. An empty string gives a width of 0 but still the full height.
    psizl->cx = Round(layout.extent * rf->logPerX);
    psizl->cy = tm.tmHeight;
    return TRUE;
  });
}
