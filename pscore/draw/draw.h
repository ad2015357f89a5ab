// The drawing writers of the core: line attributes, the path transform, the clip, the primitive
// path operators, the fill of the current path, the EPSF brackets, the path writer and the brush
// fill, and the DDI entries of paths and brushes (slots 20, 21 and 25-28).
//
// Every writer goes through the output writer; the mirrored graphics state (graphics_state.h)
// keeps what was written so that an attribute is written only when it changes.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"
#include "platform/engine/engine.h"
#include "platform/base/errors.h"

namespace velq::pscore {

struct PDEV;

// 24.8 fixed point from a float: value x 256 truncated toward zero, saturated at the limits of 32
// bits; NaN gives 0. Values come from applications and journals: no conversion is undefined.
LONG FloatToFixed(FLOATL value);
// Points (24.8) from device units at the resolution, truncated; 0 for a resolution below 1.
LONG DeviceToPoints(LONG value, INT resolution);

// "%f sl\n" unless the width (24.8) is the one last written.
BOOL SetLineWidth(PDEV* pdev, LONG width);
// Join, end cap, miter limit, width and dash of a stroke, each written only when it changes.
// FALSE when the private copy of the style array cannot be made (after the dash was written).
BOOL SetLineAttributes(PDEV* pdev, const LINEATTRS* la, XFORMOBJ* pxo);
// The world-to-device transform of a geometric pen ("CM ... scale" or "CM [...] concat"); an SM
// is owed afterwards when kGStatePathTransform is set. EndPathTransform writes it.
void SetPathTransform(PDEV* pdev, const LINEATTRS* la, XFORMOBJ* pxo);
void EndPathTransform(PDEV* pdev);
// Whether every value of the line attributes and of the transform is a finite number.
BOOL LineInputIsFinite(const LINEATTRS* la, XFORMOBJ* pxo);

// The clip of a drawing call. TRUE when a gsave level was opened that the caller closes with
// RestoreGraphicsState; the clip's bounds go to prclOut when one is given. A target inside a
// rectangular clip needs no clip.
BOOL SelectClip(PDEV* pdev, CLIPOBJ* pco, RECTL* prclOut, const RECTL* prclTarget);
void WriteClipOperator(PDEV* pdev, BOOL winding);
// "w h l t B\n" (a rectangle path) or "... CB\n" (the same closed and made the even-odd clip).
void WriteRect(PDEV* pdev, const RECTL& r, BOOL clip);
void WriteMoveTo(PDEV* pdev, POINTL p);
void WriteLineTo(PDEV* pdev, POINTL p);
void WriteCurveTo(PDEV* pdev, POINTL p1, POINTL p2, POINTL p3);
// Fills the current path (FP_WINDINGMODE: nonzero winding, else even-odd), or strokes it with the
// outline width while outline text is on.
void FillCurrentPath(PDEV* pdev, FLONG flOptions);
// The brackets around embedded EPS data; the procedures are defined once per save level.
void WriteBeginEPSF(PDEV* pdev);
void WriteEndEPSF(PDEV* pdev);

// The path writer: "n", then the figures of the path in device units (closed axis-aligned
// rectangles as one "B"). With split, a stroke is painted and continued from its current point
// after every 1500 segments; *pfDrawn (when given) tells whether a segment was written since the
// last split. FALSE (ERROR_INVALID_PARAMETER) for a Bezier record whose count is not a multiple
// of 3; what was written stays in the stream.
BOOL WritePath(PDEV* pdev, PATHOBJ* ppo, BOOL split, BOOL* pfDrawn, XFORMOBJ* pxo, const LINEATTRS* la);
constexpr ULONG kSplitSegments = 1500;

// The rop4 of a mix: each mix byte's binary raster operation as a rop3.
ROP4 MixToRop(MIX mix);

// The realisation of a brush that is not a solid colour: a 32-byte header, the pattern rows
// (each padded to 4 bytes) and the palette (cColors entries 0x00BBGGRR at dpColors).
struct RealizedBrush {
  ULONG cx;
  ULONG cy;
  ULONG iFormat;   // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP (16 and 32 bits are stored as 24)
  ULONG fjBitmap;  // BMF_TOPDOWN: row 0 of the bits is the top row
  ULONG cColors;
  ULONG dpColors;  // offset of the palette from the start of the record
  ULONG iHatch;    // HS_* 0-5 hatches, 6 the palette's entry 1 as a colour, 7 and up patterns
  ULONG ulReserved;
  BYTE abBits[1];
};
static_assert(offsetof(RealizedBrush, abBits) == 32);

// What a brush fill paints: the current path (fPathPresent) or the rectangle rclBounds.
struct BrushFillRequest {
  PDEV* pdev;
  SURFOBJ* pso;
  FLONG flOptions;
  BRUSHOBJ* pbo;
  const POINTL* pptlBrushOrg;
  ROP4 rop4;
  RECTL rclBounds;
  DWORD dwReserved;
  BOOL fPathPresent;
};
BOOL FillWithBrush(const BrushFillRequest& request);

// Parts of the brush fill, one file each.
BOOL FillWithHatch(const BrushFillRequest& request, const RealizedBrush& rb);
BOOL FillWithPattern(const BrushFillRequest& request, const RealizedBrush& rb);
// Palette entry i of a realisation; `fallback` when the palette has no such entry.
ULONG PaletteEntry(const RealizedBrush& rb, ULONG i, ULONG fallback);

// The state checks of every drawing entry: 0 draw, 1 answer TRUE without drawing (output
// suppressed), -1 answer FALSE (no PDEV of this core, or it is being disabled).
INT DrawingGate(PDEV* pdev);
PDEV* DrawingPdev(SURFOBJ* pso);

}  // namespace velq::pscore

// Slots 20, 21 and 25-28.
BOOL pdlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
ULONG pdlDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL pdlPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL pdlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL pdlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL pdlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);
