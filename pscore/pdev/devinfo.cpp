// DEVINFO of a PDEV and its default palette.
#include "pscore/pdev/devinfo.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/engine.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {

BOOL FillDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* devinfo) {
  HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  if (palette == nullptr) return FALSE;
  if (pdev->hpalDefault != nullptr) EngDeletePalette(pdev->hpalDefault);
  pdev->hpalDefault = palette;
  DEVINFO d{};
  d.flGraphicsCaps = 0x211F;
  // The three default fonts are the device fonts'; without device fonts they stay empty.
  d.cFonts = static_cast<ULONG>(pdev->cDeviceFonts);
  d.iDitherFormat = BMF_24BPP;
  d.cxDither = 0;
  d.cyDither = 0;
  d.hpalDefault = palette;
  if (devinfo != nullptr) std::memcpy(devinfo, &d, std::min<size_t>(cjDevInfo, sizeof d));
  return TRUE;
}

}  // namespace velq::pscore
