// Regions and the clip of printer DCs, in device units.
//
// Regions: CreateRectRgn and CreateRectRgnIndirect (corners in any order; an empty rectangle
// gives the empty region); CombineRgn (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY of the first
// source; the destination may be a source); OffsetRgn; GetRgnBox; DeleteObject. They answer the
// region's kind: NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION, or ERROR (0) with the
// last error set. Coordinates beyond +-0x7FFFFFF fail with ERROR_INVALID_PARAMETER, and a failed
// operation leaves its destination as it was.
//
// The clip: none at first (the whole surface). SelectClipRgn(hrgn) sets a copy of the region as
// the clip (NULL removes it); ExtSelectClipRgn combines the region with the clip in one of the five
// modes (with RGN_COPY and a NULL region the clip is removed; other modes need a region);
// SelectClipPath combines the DC's ended path, filled under the DC's fill mode, with the clip and
// consumes the path (without an ended path: ERROR_INVALID_PARAMETER). The clip is kept within the
// surface; it is part of the state that SaveDC saves, and ResetDCW keeps it. GetClipBox gives the
// clip's bounds in logical units (the bounds of the mapped corners) and its kind. A failed call
// leaves the clip as it was.
#pragma once

#include "platform/engine/region.h"
#include "platform/gdi/gdi_objects.h"

VELQ_DECLARE_HANDLE(HRGN);

#define OBJ_REGION 8

// The failed answer of the region calls.
#define ERROR 0

PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* prc);
PLATFORM_API int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int mode);
PLATFORM_API int OffsetRgn(HRGN hrgn, int x, int y);
PLATFORM_API int GetRgnBox(HRGN hrgn, LPRECT prc);

PLATFORM_API int SelectClipRgn(HDC hdc, HRGN hrgn);
PLATFORM_API int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
PLATFORM_API BOOL SelectClipPath(HDC hdc, int mode);
PLATFORM_API int GetClipBox(HDC hdc, LPRECT prc);
