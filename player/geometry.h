// Page geometry: where each logical page lands on its side and how large it is, the space the
// borders take, and the play-time mapping that the page output applies. Nothing here draws; the
// functions fill the fields of the page tables or return plain numbers.
//
// All arithmetic is done in 64 bits and every result is held to the 32-bit range; a division by a
// size, a count, a resolution or wBorderUnits never sees 0 (the callers fail the job with 1 first,
// or the function answers FALSE).
#pragma once

#include <cstdint>

#include "finishing/journal/records.h"
#include "player/page_tables.h"

namespace velq::player {

// ---- Positions (wPosition) ----
constexpr WORD kPosLeft = 0x01, kPosRight = 0x02, kPosCentreX = 0x04;
constexpr WORD kPosTop = 0x10, kPosCentreY = 0x20, kPosBottom = 0x40;

// x (or y) held to the 32-bit range.
int32_t Clamp32(int64_t v);
// a x b / c rounded half away from zero, in 64 bits; c must not be 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c);

// ---- Border space ----
// A border width (or gap) in 1/wBorderUnits inch as device units of a side: times resolution
// over wBorderUnits (unchanged with 0), scaled by scale / 1000 with the scaled-borders flag; at
// least 1.
int32_t GetBorderWidth(const journal::JobFinishRec& jf, int32_t width, int32_t resolution, int32_t scale);
// The four margins and the half widths of the side's cell borders (PhysicalPage's iBorderLeft ..
// iBorderBottom, iHalfBorderX/Y). flag: the caller's no-match flag.
void GetBorderMargins(PlayerGlobals* g, PhysicalPage* physical, BOOL flag);
// The total size the grid lines of rows x columns cells take.
POINT FindTotalBorderSize(PlayerGlobals* g, const PhysicalPage* physical, uint32_t rows, uint32_t columns);
// The border grid of a side: rows x columns cells over width x height. FALSE (iError 1) for 0 rows
// or columns or a grid that leaves no room for a cell.
BOOL InitializePhysicalBorders(PlayerGlobals* g, PhysicalPage* physical, int32_t width, int32_t height, uint32_t rows,
                               uint32_t columns, BOOL noMatch, POINT* borderSize);
// The border box of a logical page: one cell at (x, y) of width x height.
void InitializeLogicalBorder(LogicalPage* logical, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- Placement and scaling ----
WORD SwapPlacement(WORD position, WORD mask);
// Where a box of c x e sits in an area of a x b, by wPosition.
POINT ViewportPlacement(PlayerGlobals* g, const PhysicalPage* physical, const LogicalPage* logical, int32_t a,
                        int32_t b, int32_t c, int32_t e, BOOL backSide);
// Fits width x height into the limits when fit is set and the size exceeds them; never enlarges.
void ScaleImageSize(int32_t widthLimit, int32_t heightLimit, int32_t* width, int32_t* height, BOOL fit);
// Border scale and the side's scale for a page printed at percent.
void SetupPageScaling(PlayerGlobals* g, PhysicalPage* physical, int32_t percent);
// The N-up cell (column, row) of the page with index k.
POINT GetMultiUpPosition(const PlayerGlobals* g, uint32_t k, uint32_t columns, uint32_t rows, BOOL landscape,
                         BOOL mirror);

// ---- N-up ----
// Whether the side turns for the shape of its cells (measured as portrait); may set the side's
// mirror flag. FALSE with iError 1 for a grid without cells.
BOOL GetMultiUpLayout(PlayerGlobals* g, PhysicalPage* physical, BOOL* turn);
// The border scale and the side's scale for columns x rows cells.
void SetManyUpPageScaling(PlayerGlobals* g, PhysicalPage* physical, uint32_t columns, uint32_t rows, BOOL noMatch);
// The cell, turn and size of the logical page with index on its side.
BOOL GetMultiUpSize(PlayerGlobals* g, PhysicalPage* physical, LogicalPage* logical, uint32_t index);

// ---- Booklets and posters ----
// A booklet page of the plain booklet layout against the fold (index: its place on the side).
BOOL GetBookletSize(PlayerGlobals* g, PhysicalPage* physical, LogicalPage* logical, uint32_t index);
// A booklet page of the scaled booklet layout: fitted into its half less the gutter.
BOOL GetScaledBookletSize(PlayerGlobals* g, PhysicalPage* physical, LogicalPage* logical, uint32_t index);
// A poster tile: the part of the scaled page that its side shows.
BOOL GetPosterSize(PlayerGlobals* g, PhysicalPage* physical, LogicalPage* logical);

// ---- Play-time mapping ----
struct PageMapping {
  int32_t windowOrgX = 0, windowOrgY = 0, windowExtX = 0, windowExtY = 0;
  int32_t viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 0, viewportExtY = 0;
  RECT clip{};  // of the logical page, moved like its viewport; empty for a side
};
// The booklet gutter and creep of a logical page on its side, in device units (x, y), held to the
// side's printable size. index: the page's place on the side. FALSE (iError 1) for a signature
// that is not whole sheets.
BOOL BookletOffset(PlayerGlobals* g, const PhysicalPage* physical, uint32_t index, BOOL instruction, POINT* offset);
// The window, viewport and clip of a logical page (MM_ANISOTROPIC).
BOOL MappingForLogicalPage(PlayerGlobals* g, const PhysicalPage* physical, const LogicalPage* logical,
                           uint32_t index, BOOL instruction, PageMapping* out);
// One device unit per unit over the side's printable size.
PageMapping MappingForPhysicalPage(const PhysicalPage* physical);

// ---- Coordinate rotation of a turned page ----
// flags are dwPageFlags (bit 0 turned, bit 1 the direction); extent is iRotateExtent.
POINT RotatePoint(int32_t extent, DWORD flags, POINT p);
struct RectXYWH {
  int32_t x, y, width, height;
};
RectXYWH RotateRect_XYWH(int32_t extent, DWORD flags, RectXYWH r);
// The same with the context's iRotateExtent and dwPageFlags.
RectXYWH RotateRectC_XYWH(const PlayerGlobals* g, RectXYWH r);
// A RECT turned corner by corner and normalised (left <= right, top <= bottom).
RECT RotateRectC(const PlayerGlobals* g, RECT r);

}  // namespace velq::player
