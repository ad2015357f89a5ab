// DEVINFO of a PDEV and its default palette.
#include "pscore/pdev/devinfo.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/engine.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/font_names.h"

namespace velq::pscore {
namespace {

LOGFONTW DefaultFont(LONG height, BYTE pitchAndFamily, BYTE charset, const char16_t* face) {
  LOGFONTW f{};
  f.lfHeight = height;
  f.lfWeight = 400;
  f.lfCharSet = charset;
  f.lfPitchAndFamily = pitchAndFamily;
  for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) f.lfFaceName[i] = face[i];
  return f;
}

// The three default fonts of a device with device fonts: a 10-point font of the system's
// character set, Helvetica and Courier.
void FillDefaultFonts(PDEV* pdev, DEVINFO& d) {
  const INT r = UnitResolution(pdev);
  const LONG height = -((10 * r + 36) / 72);
  const INT codePage = GetAnsiCodePage();
  const INT charset = codePage != 0 ? CodePageToCharset(codePage) : 0;
  d.lfDefaultFont = DefaultFont(height, 0x31, static_cast<BYTE>(charset > 0 ? charset : 0), codePage != 0 ? u"" : u"Courier");
  d.lfAnsiVarFont = DefaultFont(height, 0x22, 0, u"Helvetica");
  d.lfAnsiFixFont = DefaultFont(height, 0x31, 0, u"Courier");
}

}  // namespace

BOOL FillDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* devinfo) {
  HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  if (palette == nullptr) return FALSE;
  if (pdev->hpalDefault != nullptr) EngDeletePalette(pdev->hpalDefault);
  pdev->hpalDefault = palette;
  DEVINFO d{};
  d.flGraphicsCaps = 0x211F;
  // The three default fonts are the device fonts'; without device fonts they stay empty.
  if (pdev->cDeviceFonts > 0) FillDefaultFonts(pdev, d);
  d.cFonts = static_cast<ULONG>(pdev->cDeviceFonts);
  d.iDitherFormat = BMF_24BPP;
  d.cxDither = 0;
  d.cyDither = 0;
  d.hpalDefault = palette;
  if (devinfo != nullptr) std::memcpy(devinfo, &d, std::min<size_t>(cjDevInfo, sizeof d));
  return TRUE;
}

}  // namespace velq::pscore
