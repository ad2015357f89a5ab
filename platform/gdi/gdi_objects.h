// GDI objects: pens and brushes (and, with later areas, regions, bitmaps and fonts) behind handles
// of one kind for every DC.
//
// SelectObject answers the object of the same type that the DC had selected, or NULL
// (ERROR_INVALID_HANDLE for a DC or object that is not one, or that was deleted). Stock objects
// (GetStockObject) are never freed: DeleteObject of one answers TRUE and does nothing.
// DeleteObject of an object that a DC has selected, or that a saved DC state holds, answers TRUE
// and frees it once the last DC lets it go; from then on its handle is refused everywhere.
// GetObjectW copies the object's LOGPEN, EXTLOGPEN (with its style entries) or LOGBRUSH (at most
// c bytes; with pv NULL it answers the size); GetObjectType answers OBJ_*, 0 for no object.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

// Any GDI object: every object handle converts to it.
typedef void* HGDIOBJ;
VELQ_DECLARE_HANDLE(HPEN);
VELQ_DECLARE_HANDLE(HBRUSH);

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_EXTPEN 11

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

// Pen styles, end caps, joins and types.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

// The most entries of a PS_USERSTYLE pen.
#define PS_MAX_USERSTYLE 16

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x only
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

// Pens. CreatePen: PS_SOLID to PS_INSIDEFRAME; a width above 1 makes a geometric pen with round
// caps and joins, 0 and 1 a cosmetic one. ExtCreatePen: a cosmetic pen has width 1 and a solid
// brush and may be PS_ALTERNATE; a geometric one takes a solid, null or hatched brush; PS_USERSTYLE
// takes 1 to PS_MAX_USERSTYLE entries, not all 0 (style steps for cosmetic pens, logical units for
// geometric ones); other styles take none. Anything else fails with ERROR_INVALID_PARAMETER.
PLATFORM_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* plpen);
PLATFORM_API HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                               const DWORD* pstyle);

// Brushes: solid, null and hatched (HS_HORIZONTAL to HS_DIAGCROSS).
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_API HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);

PLATFORM_API HGDIOBJ GetStockObject(int i);
PLATFORM_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
PLATFORM_API BOOL DeleteObject(HGDIOBJ h);
PLATFORM_API int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
PLATFORM_API DWORD GetObjectType(HGDIOBJ h);
// The DC's selected object of a type (OBJ_PEN or OBJ_BRUSH), or NULL.
PLATFORM_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
