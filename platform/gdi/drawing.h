// The first drawing calls of printer DCs, in logical units through the DC's coordinate spaces,
// turned into the drawing calls that the device's surface hooks:
//   - MoveToEx sets the current position; LineTo is a two-point DrvStrokePath; Polyline,
//     PolylineTo, PolyBezier and PolyBezierTo are one DrvStrokePath (Beziers kept when the device
//     has GCAPS_BEZIERS, else flattened); the ...To calls start at and move the current position;
//   - Polygon, Rectangle and Ellipse: DrvStrokeAndFillPath with pen and brush, DrvFillPath without
//     a pen (PS_NULL), DrvStrokePath without a brush (BS_NULL); a rectangle is one closed figure of
//     four points whose first edge is horizontal; an ellipse four Beziers;
//   - FillRect and PatBlt: DrvBitBlt without a source, the brush and rop4 = rop3 * 0x101.
// A geometric pen wider than one device unit goes to the driver when it has GCAPS_GEOMETRICWIDE;
// otherwise it is widened here and filled (winding) with the pen's brush, as is a stroke the
// driver refuses. Every call gets the clip object of the DC's clip (regions.h) within the surface
// for the call's extent (with the pen's): DC_TRIVIAL when the extent lies inside it. Inside a path
// bracket (paths.h) the line and shape calls add figures to the path instead of drawing. A call
// the surface does not hook draws nothing. Information contexts never reach the driver: the calls
// answer FALSE (ERROR_INVALID_FUNCTION).
// Bad input (more than 0x40000 points, a device point beyond +-0x7FFFFFF, a NULL array) fails with
// ERROR_INVALID_PARAMETER and changes nothing; the driver's failure answers FALSE.
#pragma once

#include "platform/gdi/gdi_objects.h"

// Raster operations of PatBlt.
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT pptOld);
PLATFORM_API BOOL LineTo(HDC hdc, int x, int y);
PLATFORM_API BOOL Polyline(HDC hdc, const POINT* ppt, int c);
PLATFORM_API BOOL PolylineTo(HDC hdc, const POINT* ppt, DWORD c);
PLATFORM_API BOOL PolyBezier(HDC hdc, const POINT* ppt, DWORD c);    // 1 + 3n points
PLATFORM_API BOOL PolyBezierTo(HDC hdc, const POINT* ppt, DWORD c);  // 3n points
PLATFORM_API BOOL Polygon(HDC hdc, const POINT* ppt, int c);
PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
PLATFORM_API int FillRect(HDC hdc, const RECT* prc, HBRUSH hbr);
PLATFORM_API BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
