// Paths of printer DCs: the path bracket, PolyDraw, and the calls that stroke or fill the path.
//
// BeginPath opens a bracket (dropping any path the DC had); until EndPath, MoveToEx, LineTo,
// Polyline, PolylineTo, PolyBezier, PolyBezierTo, Polygon, Rectangle, Ellipse and PolyDraw draw
// nothing and add their figures to the path in 28.4 device points, through the coordinate spaces
// in force when they are called. A line or curve that continues from the current position starts
// a new figure there unless the path's last figure ends at it; Polygon, Rectangle and Ellipse add
// closed figures; CloseFigure closes the figure being drawn. PatBlt and FillRect draw at once,
// inside a bracket as outside, and leave the path alone. AbortPath drops the path and the bracket.
//
// PolyDraw takes PT_MOVETO, PT_LINETO and PT_BEZIERTO points (Beziers in whole triples),
// PT_CLOSEFIGURE on a line or on the last point of a triple; it continues from the current
// position and moves it to its last point. Outside a bracket it strokes its figures with the pen;
// inside, it adds them to the path. A malformed array fails with ERROR_INVALID_PARAMETER and adds
// and draws nothing.
//
// After EndPath: StrokePath strokes the path with the pen; FillPath closes its open figures and
// fills it with the brush under the DC's fill mode; StrokeAndFillPath does both. Each consumes the
// path; an empty path succeeds and draws nothing. When the device refuses a stroke, the stroke is
// widened here and filled (winding) with the pen's brush; a fill the device refuses fails the
// call. Without an ended path these calls fail with ERROR_INVALID_PARAMETER.
// One call takes at most 0x40000 points, one path at most 0x100000; beyond, the call fails with
// ERROR_INVALID_PARAMETER and the path is as it was.
#pragma once

#include "platform/gdi/gdi.h"

// PolyDraw point kinds.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

PLATFORM_API BOOL BeginPath(HDC hdc);
PLATFORM_API BOOL EndPath(HDC hdc);
PLATFORM_API BOOL AbortPath(HDC hdc);
PLATFORM_API BOOL CloseFigure(HDC hdc);
PLATFORM_API BOOL PolyDraw(HDC hdc, const POINT* ppt, const BYTE* pj, int cpt);
PLATFORM_API BOOL StrokePath(HDC hdc);
PLATFORM_API BOOL FillPath(HDC hdc);
PLATFORM_API BOOL StrokeAndFillPath(HDC hdc);
