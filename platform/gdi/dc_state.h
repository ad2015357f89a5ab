// The drawing state of a DC: colours, modes, the current position, the coordinate spaces, and
// SaveDC / RestoreDC. One state for every DC kind; ResetDCW keeps it whole.
//
// Defaults: R2_COPYPEN, OPAQUE, background white, text black, ALTERNATE, BLACKONWHITE, text
// alignment 0 (TA_LEFT | TA_TOP | TA_NOUPDATECP), no justification or character extra, brush
// origin (0, 0), GM_COMPATIBLE, miter limit 10, current position (0, 0), MM_TEXT with origins
// (0, 0) and extents (1, 1), identity world transform, BLACK_PEN and WHITE_BRUSH.
//
// Coordinate spaces: world -> page (the world transform, GM_ADVANCED only) -> device (the window
// and viewport: x' = (x - wOrg.x) * vExt.x / wExt.x + vOrg.x). MM_TEXT uses extents of 1;
// MM_ANISOTROPIC the extents set; other mapping modes are refused. The device transform (world
// times page) is kept in doubles; it must be finite and invertible, else the call that would
// make it so fails. LPtoDP and DPtoLP round to the nearest integer, halves away from zero, and fail
// (ERROR_INVALID_PARAMETER, the points unchanged) for a result beyond +-0x7FFFFFF.
//
// Every setter answers the old value (or TRUE), and 0 / FALSE with ERROR_INVALID_PARAMETER for a
// value out of range, ERROR_INVALID_HANDLE for a handle that is no DC; a refused call changes
// nothing.
#pragma once

#include "platform/engine/ddi_types.h"
#include "platform/engine/region.h"
#include "platform/gdi/gdi.h"

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Graphics modes.
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// ModifyWorldTransform modes.
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING)

// COLORADJUSTMENT flags and ranges.
#define CA_NEGATIVE 0x0001
#define CA_LOG_FILTER 0x0002
#define ILLUMINANT_MAX_INDEX 8
#define RGB_GAMMA_MIN 2500
#define RGB_GAMMA_MAX 65000
#define REFERENCE_BLACK_MAX 4000
#define REFERENCE_WHITE_MIN 6000
#define REFERENCE_WHITE_MAX 10000
#define COLOR_ADJ_MIN (-100)
#define COLOR_ADJ_MAX 100

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu

// A world transform (the platform's XFORM; the same layout as XFORML).
typedef XFORML XFORM, *PXFORM, *LPXFORM;

PLATFORM_API int SetROP2(HDC hdc, int rop2);
PLATFORM_API int GetROP2(HDC hdc);
PLATFORM_API int SetBkMode(HDC hdc, int mode);
PLATFORM_API int GetBkMode(HDC hdc);
PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color);  // CLR_INVALID on failure
PLATFORM_API COLORREF GetBkColor(HDC hdc);
PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC hdc);
PLATFORM_API int SetPolyFillMode(HDC hdc, int mode);  // ALTERNATE or WINDING
PLATFORM_API int GetPolyFillMode(HDC hdc);
PLATFORM_API int SetStretchBltMode(HDC hdc, int mode);  // BLACKONWHITE to HALFTONE
PLATFORM_API int GetStretchBltMode(HDC hdc);
PLATFORM_API BOOL SetColorAdjustment(HDC hdc, const COLORADJUSTMENT* pca);
PLATFORM_API BOOL GetColorAdjustment(HDC hdc, LPCOLORADJUSTMENT pca);
PLATFORM_API UINT SetTextAlign(HDC hdc, UINT align);  // GDI_ERROR on failure
PLATFORM_API UINT GetTextAlign(HDC hdc);
PLATFORM_API BOOL SetTextJustification(HDC hdc, int extra, int count);
PLATFORM_API int SetTextCharacterExtra(HDC hdc, int extra);  // 0x80000000 on failure
PLATFORM_API int GetTextCharacterExtra(HDC hdc);
PLATFORM_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT pptOld);
PLATFORM_API BOOL GetBrushOrgEx(HDC hdc, LPPOINT ppt);
PLATFORM_API BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* pOld);  // limit at least 1
PLATFORM_API BOOL GetMiterLimit(HDC hdc, FLOAT* pLimit);
PLATFORM_API BOOL GetCurrentPositionEx(HDC hdc, LPPOINT ppt);

PLATFORM_API int SaveDC(HDC hdc);  // the new level (1 for the first), 0 on failure
// level > 0: back to the state saved at that level; level < 0: that many levels back.
PLATFORM_API BOOL RestoreDC(HDC hdc, int level);

PLATFORM_API int SetMapMode(HDC hdc, int mode);
PLATFORM_API int GetMapMode(HDC hdc);
PLATFORM_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT pptOld);
PLATFORM_API BOOL GetWindowOrgEx(HDC hdc, LPPOINT ppt);
PLATFORM_API BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE pszOld);
PLATFORM_API BOOL GetWindowExtEx(HDC hdc, LPSIZE psz);
PLATFORM_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT pptOld);
PLATFORM_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT ppt);
PLATFORM_API BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE pszOld);
PLATFORM_API BOOL GetViewportExtEx(HDC hdc, LPSIZE psz);

PLATFORM_API int SetGraphicsMode(HDC hdc, int mode);
PLATFORM_API int GetGraphicsMode(HDC hdc);
PLATFORM_API BOOL SetWorldTransform(HDC hdc, const XFORM* pxf);
PLATFORM_API BOOL ModifyWorldTransform(HDC hdc, const XFORM* pxf, DWORD mode);
PLATFORM_API BOOL GetWorldTransform(HDC hdc, LPXFORM pxf);

PLATFORM_API BOOL LPtoDP(HDC hdc, LPPOINT ppt, int c);
PLATFORM_API BOOL DPtoLP(HDC hdc, LPPOINT ppt, int c);
