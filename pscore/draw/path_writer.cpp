// The path writer: a PATHOBJ as PostScript path operators in device units.
//
// A closed subpath of four points that forms an axis-aligned rectangle is written as one "B"
// starting at its first point in its own direction, so that the winding of the figures and the
// start of dashes stay the application's. A stroke that is split goes on from its current point;
// a closed subpath that was split is closed with a line to its first point, since "cp" would close
// to the point of the split.
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

POINTL Device(const POINTFIX& p) { return POINTL{p.x >> 4, p.y >> 4}; }

bool IsRectangle(const PATHDATA& pd) {
  if (pd.count != 4 || (pd.flags & PD_BEZIERS) != 0 || (pd.flags & PD_CLOSEFIGURE) == 0) return false;
  const POINTL p0 = Device(pd.pptfx[0]), p1 = Device(pd.pptfx[1]), p2 = Device(pd.pptfx[2]),
               p3 = Device(pd.pptfx[3]);
  return p1.y == p0.y && p1.x == p2.x && p2.y == p3.y && p0.x == p3.x;
}

struct PathWriter {
  PDEV* pdev;
  bool split;
  XFORMOBJ* pxo;
  const LINEATTRS* la;
  ULONG segments = 0;
  bool drawn = false;
  bool splitInSubpath = false;
  POINTL first{};

  // Before a segment: paints what was written after enough segments and goes on from there.
  void BeforeSegment() {
    if (!split || segments < kSplitSegments) return;
    if (la != nullptr && (la->fl & LA_GEOMETRIC) != 0) SetPathTransform(pdev, la, pxo);
    WriteString(pdev->out, "a\ns\nM\n", kModePostScript);
    EndPathTransform(pdev);
    segments = 0;
    drawn = false;
    splitInSubpath = true;
  }
  void Wrote(ULONG n) {
    segments += n;
    drawn = true;
  }
};

}  // namespace

BOOL WritePath(PDEV* pdev, PATHOBJ* ppo, BOOL split, BOOL* pfDrawn, XFORMOBJ* pxo, const LINEATTRS* la) {
  if (pfDrawn != nullptr) *pfDrawn = FALSE;
  if (ppo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CoreOutput& out = pdev->out;
  const bool bracket = (out.dwPageFlags & kPagePathBracket) != 0;
  if (!bracket) {
    WriteString(out, "n\n", kModePostScript);
  } else if ((out.dwPageFlags & kPagePathBracketStarted) == 0) {
    WriteString(out, "n\n", kModePostScript);
    out.dwPageFlags |= kPagePathBracketStarted;
  }
  PathWriter w{pdev, split && !bracket, pxo, la};
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  BOOL more = TRUE;
  BOOL ok = TRUE;
  while (more && ok) {
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 || pd.pptfx == nullptr) continue;
    ULONG i = 0;
    if ((pd.flags & PD_BEGINSUBPATH) != 0) {
      w.BeforeSegment();
      w.splitInSubpath = false;
      w.first = Device(pd.pptfx[0]);
      if (IsRectangle(pd)) {
        const POINTL p0 = w.first, p1 = Device(pd.pptfx[1]), p2 = Device(pd.pptfx[2]);
        WriteIntegers(out, 4, p1.x - p0.x, p2.y - p1.y, p0.x, p0.y);
        WriteString(out, " B\n", kModePostScript);
        w.Wrote(4);
        i = 4;
      } else {
        WriteMoveTo(pdev, w.first);
        w.Wrote(1);
        i = 1;
      }
    }
    if ((pd.flags & PD_BEZIERS) != 0) {
      if ((pd.count - i) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = FALSE;
        break;
      }
      for (; i < pd.count; i += 3) {
        w.BeforeSegment();
        WriteCurveTo(pdev, Device(pd.pptfx[i]), Device(pd.pptfx[i + 1]), Device(pd.pptfx[i + 2]));
        w.Wrote(3);
      }
    } else {
      for (; i < pd.count; ++i) {
        w.BeforeSegment();
        WriteLineTo(pdev, Device(pd.pptfx[i]));
        w.Wrote(1);
      }
    }
    if ((pd.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE)) {
      if (w.splitInSubpath) {
        WriteLineTo(pdev, w.first);
      } else {
        WriteString(out, "cp\n", kModePostScript);
      }
    }
  }
  if (pfDrawn != nullptr) *pfDrawn = w.drawn ? TRUE : FALSE;
  return ok;
}

}  // namespace velq::pscore
