// The primitive writers: rectangles, moves, lines and curves, the clip operators, the fill of the
// current path, the EPSF brackets, and the state checks that every drawing entry makes first.
#include <cstdint>

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

// Writes device-unit geometry as short PostScript operators and prepares the clip around a
// drawing. DrawingPdev's result can go straight to DrawingGate, which accepts null and decides
// whether the drawing goes ahead. SelectClip may then open a graphics-state level, using WriteRect
// or WritePath for the clip's outline, and its caller has to restore that level after drawing.
// What the printer already holds, such as the EPSF procedures or the line width, is tracked in the
// PDEV's graphics state.
const char* const kEpsfProcedures[] = {
    "/BeginEPSF {/b4_Inc_state save def /dict_count countdictstack def\n",
    "/op_count count 1 sub def userdict begin /showpage {} def\n",
    "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin\n",
    "10 setmiterlimit [] 0 setdash newpath\n",
    "/languagelevel where {pop languagelevel 1 ne\n",
    "{false setstrokeadjust false setoverprint} if } if } bind def\n",
    "/EndEPSF {count op_count sub {pop} repeat\n",
    "countdictstack dict_count sub {end} repeat b4_Inc_state restore} bind def\n",
};

}  // namespace

PDEV* DrawingPdev(SURFOBJ* pso) {
  if (pso == nullptr || !IsCorePdev(pso->dhpdev)) return nullptr;
  return PdevOf(pso->dhpdev);
}

// Returns 0 to draw, 1 when output is suppressed without being an error, and -1 on failure. The
// disabling test comes first, so a job that is both disabling and suppressed gives -1.
INT DrawingGate(PDEV* pdev) {
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if ((pdev->out.dwJobFlags & kJobDisabling) != 0) return -1;
  if ((pdev->out.dwJobFlags & kJobPageSuppressed) != 0) return 1;
  // A font-download job has no document prolog and no pages: drawing there has nothing to draw on
  // (its operators would be undefined), so it is suppressed as a suppressed page is.
  if (GetSetting(Settings(pdev), model::setting::fDownloadingFont) != 0) return 1;
  return 0;
}

void WriteClipOperator(PDEV* pdev, BOOL winding) {
  WriteString(pdev->out, winding ? "clip\n" : "eoclip\n", kModePostScript);
}

void WriteRect(PDEV* pdev, const RECTL& r, BOOL clip) {
  // The operands are width, height, left, top: the rectangle (10,20)-(110,70) gives 100 50 10 20.
  // The differences are taken in 64 bits because subtracting two distant LONGs of opposite sign
  // could overflow.
  WriteIntegers(pdev->out, 4, static_cast<INT>(static_cast<int64_t>(r.right) - r.left),
                static_cast<INT>(static_cast<int64_t>(r.bottom) - r.top), static_cast<INT>(r.left),
                static_cast<INT>(r.top));
  WriteString(pdev->out, clip ? " CB\n" : " B\n", kModePostScript);
}

void WriteMoveTo(PDEV* pdev, POINTL p) { WritePrintf(pdev->out, "%d %d M\n", p.x, p.y); }

void WriteLineTo(PDEV* pdev, POINTL p) { WritePrintf(pdev->out, "%d %d L\n", p.x, p.y); }

void WriteCurveTo(PDEV* pdev, POINTL p1, POINTL p2, POINTL p3) {
  WritePrintf(pdev->out, "%d %d %d %d %d %d c\n", p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

// With an outline width set, the path is stroked and the fill mode in flOptions plays no part;
// otherwise winding mode selects "f" and anything else "e".
void FillCurrentPath(PDEV* pdev, FLONG flOptions) {
  if (pdev->lOutlineWidth != 0) {
    // The outline width is a whole number of device units: written as an integer, as text does.
    pdev->gs.lLineWidth = -1;
    WritePrintf(pdev->out, "%d slwmark s\n", pdev->lOutlineWidth);
    return;
  }
  WriteString(pdev->out, (flOptions & FP_WINDINGMODE) != 0 ? "f\n" : "e\n", kModePostScript);
}

void WriteBeginEPSF(PDEV* pdev) {
  // The procedures must reach the printer before their first use, and the flag keeps later calls
  // from sending them again.
  if ((pdev->gs.fGState & kGStateEpsfDefined) == 0) {
    for (const char* line : kEpsfProcedures) WriteString(pdev->out, line, kModePostScript);
    pdev->gs.fGState |= kGStateEpsfDefined;
  }
  WriteString(pdev->out, "BeginEPSF\n", kModePostScript);
}

// Must follow each WriteBeginEPSF, also when the placement fails, because BeginEPSF does a save
// that only EndEPSF restores. EndEPSF first drops what the EPS left on the stacks. With 3 operands
// present, BeginEPSF's count sees 4, its own name included, and the "1 sub" records 3.
void WriteEndEPSF(PDEV* pdev) { WriteString(pdev->out, "EndEPSF\n", kModePostScript); }

// TRUE means that a graphics-state level was opened and the caller must restore it. FALSE covers
// both "no clip needed" and a failure, with no level left open by this call; *prclOut is then
// untouched.
BOOL SelectClip(PDEV* pdev, CLIPOBJ* pco, RECTL* prclOut, const RECTL* prclTarget) {
  // Inside a path bracket the "n" written for a clip would throw away the path being collected.
  if (pco == nullptr || (pdev->out.dwPageFlags & kPagePathBracket) != 0) return FALSE;
  const RECTL& b = pco->rclBounds;
  switch (pco->iDComplexity) {
    case DC_TRIVIAL:
      return FALSE;
    case DC_RECT:
      // A target wholly inside the bounds loses nothing to the clip: (10,10)-(100,50) within
      // (0,0)-(100,100) needs no level.
      if (prclTarget != nullptr && prclTarget->left >= b.left && prclTarget->top >= b.top &&
          prclTarget->right <= b.right && prclTarget->bottom <= b.bottom) {
        return FALSE;
      }
      if (!SaveGraphicsState(pdev)) return FALSE;
      WriteString(pdev->out, "n\n", kModePostScript);
      WriteRect(pdev, b, TRUE);
      if (prclOut != nullptr) *prclOut = b;
      return TRUE;
    case DC_COMPLEX: {
      if (!SaveGraphicsState(pdev)) return FALSE;
      PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
      // Splitting is off because a split strokes the path so far and starts a new one, which would
      // leave only the last piece to clip with.
      if (ppo == nullptr || !WritePath(pdev, ppo, FALSE, nullptr, nullptr, nullptr)) {
        EngDeletePath(ppo);
        RestoreGraphicsState(pdev);
        return FALSE;
      }
      if (prclOut != nullptr) {
        // The bounds are 28.4 fixed point and the result excludes its right and bottom edges,
        // hence the added 1: an xRight of 1608 (100.5) becomes 101.
        RECTFX fx{};
        PATHOBJ_vGetBounds(ppo, &fx);
        *prclOut = RECTL{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight >> 4) + 1, (fx.yBottom >> 4) + 1};
      }
      // The path belongs to this function, so it is freed only once its bounds have been read.
      EngDeletePath(ppo);
      WriteString(pdev->out, "eoclip\n", kModePostScript);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace velq::pscore

// Ignores the colour asked for and leaves the dithering to GDI's halftoning.
ULONG pdlDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
