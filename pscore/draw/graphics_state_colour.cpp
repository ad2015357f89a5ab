// The colour writer: one colour through the monochrome decision, the colour maps and the cache,
// written as a grey value or as red, green and blue.
#include "model/setting_ids.h"
#include "platform/base/devmode.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Turns a 0x00BBGGRR colour into PostScript colour operators on the output writer. SetDeviceColor
// first settles whether everything prints black or white; otherwise it maps the channels, skips a
// colour equal to gs.ulColor, and writes 24.8 components as grey or RGB. While fPatternText is
// set, the values become operands of a pattern setcolor instead.
constexpr ULONG kWhite = 0xFFFFFFu;

// A channel as a 24.8 component: 255 gives 1, 128 gives 0.5.
INT Component(ULONG c) { return static_cast<INT>(c > 128 ? c + 1 : c); }

BOOL EndPatternColour(PDEV* pdev) { return WriteString(pdev->out, " mypattern setcolor\n", kModePostScript); }

}  // namespace

BOOL SetDeviceColor(PDEV* pdev, const ULONG* color) {
  const CoreSettings& s = Settings(pdev);
  // 0 means undecided: the setting is read once, then kept as 1 (all black) or -1.
  if (pdev->iMonoState == 0) pdev->iMonoState = GetSetting(s, setting::fAllColoursToBlack) != 0 ? 1 : -1;
  if (pdev->iMonoState > 0) {
    // Only exact white stays white; 0xFFFFFE prints black.
    const char* value = *color == kWhite ? "1" : "0";
    if (!pdev->fPatternText) return WritePrintf(pdev->out, "%s g\n", value) > 0;
    return WriteString(pdev->out, value, kModePostScript) && EndPatternColour(pdev);
  }
  ULONG r = *color & 0xFF, g = (*color >> 8) & 0xFF, b = (*color >> 16) & 0xFF;
  if (pdev->fColourMap) {
    r = pdev->abColourMap[0][r];
    g = pdev->abColourMap[1][g];
    b = pdev->abColourMap[2][b];
  }
  const ULONG mapped = r | g << 8 | b << 16;
  // Compared after the maps, so colours that map alike share one write; the top byte of mapped is
  // 0, so it cannot equal kColourNotWritten.
  if (mapped == pdev->gs.ulColor && !pdev->fPatternText) return TRUE;
  pdev->gs.ulColor = mapped;
  const INT cr = Component(r), cg = Component(g), cb = Component(b);
  const bool colourJob = GetSetting(s, setting::iColourModel) != 0 && s.image->dm.dmColor == DMCOLOR_COLOR;
  BOOL ok;
  if (colourJob && cr == cg && cg == cb) {
    ok = WritePrintf(pdev->out, pdev->fPatternText ? "%f dup dup" : "%f g\n", cr) > 0;
  } else if (colourJob) {
    ok = WritePrintf(pdev->out, pdev->fPatternText ? "%f %f %f" : "%f %f %f r\n", cr, cg, cb) > 0;
  } else {
    // With weights 77, 151, 28 (sum 256) white gives 65536 >> 8 = 256, that is 1.0; pure red gives
    // 77, about 0.3.
    const INT grey = (cr * pdev->abGreyWeights[0] + cg * pdev->abGreyWeights[1] + cb * pdev->abGreyWeights[2]) >> 8;
    ok = WritePrintf(pdev->out, pdev->fPatternText ? "%f" : "%f g\n", grey) > 0;
  }
  if (ok && pdev->fPatternText) ok = EndPatternColour(pdev);
  return ok;
}

}  // namespace velq::pscore
