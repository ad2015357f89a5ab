// DrvTextOut of the core (slot 6).
#include <algorithm>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// GDI ends the extra rectangles with an empty one; no call has more than this.
constexpr int kMaxExtraRects = 1024;

// The list ends at a rectangle with all four coordinates zero. One that is merely empty, such as
// 5,5,5,5, does not end it.
bool IsZero(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace
}  // namespace velq::pscore

using namespace velq::pscore;

// Draws one string in a fixed order: the font is chosen and selected, the clip set, the opaque
// rectangle filled, the glyphs written over it, and the extra rectangles filled last. ok carries a
// failure past the later steps, so that the clip is still undone at the end.
BOOL pdlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PDEV* pdev = DrawingPdev(pso);
  const INT gate = DrawingGate(pdev);
  // A nonzero gate settles the call before any text state changes: a positive one is reported as
  // success, a negative one as failure.
  if (gate != 0) return gate > 0;
  const bool device = (pfo->flFontType & DEVICE_FONTTYPE) != 0;
  // Device faces count from 1: with 35 device fonts, 1 to 35 pass, while 0 and 36 are refused.
  if (device && (pfo->iFace < 1 || pfo->iFace > static_cast<ULONG>(pdev->cDeviceFonts))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextContext tc{};
  tc.flAccel = pstro->flAccel;
  tc.iDevFont = device ? pfo->iFace : 0;
  // Substitution matches characters to a printer font, so a string given as glyph indices keeps
  // its TrueType font.
  if (!device && (pfo->flFontType & TRUETYPE_FONTTYPE) != 0 && (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) == 0 &&
      pdev->cDeviceFonts > 0 && GetSetting(Settings(pdev), velq::model::setting::fSubstituteFonts) != 0) {
    const ULONG n = FindSubstitute(pdev, pfo, IsCodePage1252Text(pstro));
    if (n >= 1 && n <= static_cast<ULONG>(pdev->cDeviceFonts)) {
      tc.fSubstituted = TRUE;
      tc.iDevFont = n;
    }
  }
  if (device || tc.fSubstituted) {
    tc.fDevice = TRUE;
    tc.fItalic = (pfo->flFontType & FO_SIM_ITALIC) != 0;
    tc.fBold = (pfo->flFontType & FO_SIM_BOLD) != 0;
  }
  // The font comes before the clip, so this early return has no saved graphics state to restore.
  if (!SelectFont(pdev, pfo, pstro, tc)) return FALSE;

  const BOOL clipped = SelectClip(pdev, pco, nullptr, nullptr);
  BOOL ok = TRUE;
  const ROP4 rop = MixToRop(mix);
  if (prclOpaque != nullptr && pboOpaque != nullptr) {
    WriteString(pdev->out, "n\n", kModePostScript);
    WriteRect(pdev, *prclOpaque, FALSE);
    ok = FillWithBrush(BrushFillRequest{pdev, pso, FP_WINDINGMODE, pboOpaque, pptlOrg, rop, *prclOpaque, 0, FALSE});
  }
  if (ok) {
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid; such a brush, or none, gives
    // colour 0.
    ULONG colour = pboFore != nullptr && pboFore->iSolidColor != 0xFFFFFFFFu ? pboFore->iSolidColor : 0;
    SetDeviceColor(pdev, &colour);
    // With pgp set, all glyphs are at hand and go out in one call; otherwise GDI hands them over
    // in batches.
    if (pstro->pgp != nullptr && pstro->cGlyphs > 0) {
      ok = WriteText(pdev, pstro->cGlyphs, pstro->pgp, pfo, tc, pstro->pwszOrg);
    } else {
      STROBJ_vEnumStart(pstro);
      const WCHAR* text = pstro->pwszOrg;
      BOOL more = TRUE;
      while (more && ok) {
        ULONG count = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(pstro, &count, &gp);
        if (count == 0 || gp == nullptr) break;
        ok = WriteText(pdev, count, gp, pfo, tc, text);
        // The text moves on with the glyphs, so that text[0] belongs to gp[0] in the next batch:
        // after a batch of 100 the next one starts at character 100.
        if (text != nullptr) text += count;
      }
    }
  }
  if (ok && prclExtra != nullptr && pboFore != nullptr && !IsZero(prclExtra[0])) {
    // Underline and strike-out: the rectangles are the path the brush paints.
    WriteString(pdev->out, "n\n", kModePostScript);
    // The bounds grow to hold all the rectangles: 0,0,10,2 and 5,8,20,9 give 0,0,20,9.
    RECTL bounds = prclExtra[0];
    for (int i = 0; i < kMaxExtraRects && !IsZero(prclExtra[i]); ++i) {
      WriteRect(pdev, prclExtra[i], FALSE);
      bounds.left = std::min(bounds.left, prclExtra[i].left);
      bounds.top = std::min(bounds.top, prclExtra[i].top);
      bounds.right = std::max(bounds.right, prclExtra[i].right);
      bounds.bottom = std::max(bounds.bottom, prclExtra[i].bottom);
    }
    ok = FillWithBrush(BrushFillRequest{pdev, pso, FP_WINDINGMODE, pboFore, pptlOrg, rop, bounds, 0, TRUE});
  }
  if (clipped) RestoreGraphicsState(pdev);
  return ok;
}
