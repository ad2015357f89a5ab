// Scalar types, handles, small records and constants of the driver interface between the GDI
// engine and a graphics driver.
#pragma once

#include "platform/base/types.h"

typedef ULONG FLONG;
typedef LONG FIX;          // 28.4 fixed point: 16 is one device unit
typedef FLOAT FLOATL;      // a float in the interface's records (drivers run in user mode)
typedef FLOAT FLOATOBJ;
typedef ULONG MIX;         // foreground mix in bits 0-7, background mix in bits 8-15
typedef ULONG ROP4;        // foreground rop3 in bits 0-7, background rop3 in bits 8-15
typedef ULONG HGLYPH;
typedef LONG LDECI4;       // fixed point with four decimals: 10000 is 1.0
// The generic function type of the driver's function table: cast to the function's own type
// before calling. (This type converts to and from every function type without a cast warning.)
typedef void (*PFN)(void);

// Engine handles are handle-table values (they fit in 32 bits); the driver's own handles
// (DHPDEV, DHSURF) are whatever the driver hands the engine, usually pointers.
VELQ_DECLARE_HANDLE(HSURF);
VELQ_DECLARE_HANDLE(HDEV);
VELQ_DECLARE_HANDLE(HPALETTE);
VELQ_DECLARE_HANDLE(HSEMAPHORE);
VELQ_DECLARE_HANDLE(DHPDEV);
VELQ_DECLARE_HANDLE(DHSURF);

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _POINTE {
  FLOATL x;
  FLOATL y;
} POINTE, *PPOINTE;

typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

// A transform applied to row vectors: x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy.
typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

typedef struct _FLOATOBJ_XFORM {
  FLOATOBJ eM11;
  FLOATOBJ eM12;
  FLOATOBJ eM21;
  FLOATOBJ eM22;
  FLOATOBJ eDx;
  FLOATOBJ eDy;
} FLOATOBJ_XFORM, *PFLOATOBJ_XFORM;

// Line attributes of a stroke.
typedef struct _LINEATTRS {
  FLONG fl;              // LA_*
  ULONG iJoin;           // JOIN_*
  ULONG iEndCap;         // ENDCAP_*
  FLOAT_LONG elWidth;    // geometric lines: world width (float); cosmetic lines: pixels (long)
  FLOATL eMiterLimit;
  ULONG cstyle;          // entries in pstyle
  PFLOAT_LONG pstyle;    // dash and gap lengths
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

#define LA_GEOMETRIC 0x00000001u
#define LA_ALTERNATE 0x00000002u
#define LA_STARTGAP 0x00000004u
#define LA_STYLED 0x00000008u

#define JOIN_ROUND 0u
#define JOIN_BEVEL 1u
#define JOIN_MITER 2u

#define ENDCAP_ROUND 0u
#define ENDCAP_SQUARE 1u
#define ENDCAP_BUTT 2u

// Colour adjustment (24 bytes) and the device's colour description (the same bytes as the
// records that the private DEVMODE stores).
typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;

typedef struct _CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;

// The device halftone record: flags, pattern size, device pixel resolution, colour information.
typedef struct _DEVHTINFO {
  DWORD HTFlags;
  DWORD HTPatternSize;
  DWORD DevPelsDPI;
  COLORINFO ColorInfo;
} DEVHTINFO, *PDEVHTINFO;

static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(XFORML) == 24);
static_assert(sizeof(COLORADJUSTMENT) == 24 && sizeof(COLORINFO) == 120 && sizeof(DEVHTINFO) == 132);

// Surface formats (iBitmapFormat, iFormatCompat) and surface kinds and flags.
#define BMF_1BPP 1u
#define BMF_4BPP 2u
#define BMF_8BPP 3u
#define BMF_16BPP 4u
#define BMF_24BPP 5u
#define BMF_32BPP 6u
#define BMF_4RLE 7u
#define BMF_8RLE 8u
#define BMF_JPEG 9u
#define BMF_PNG 10u

#define BMF_TOPDOWN 0x0001u
#define BMF_NOZEROINIT 0x0002u
#define BMF_DONTCACHE 0x0004u
#define BMF_USERMEM 0x0008u

#define STYPE_BITMAP 0u
#define STYPE_DEVICE 1u
#define STYPE_DEVBITMAP 3u

// Drawing calls the driver hooks on a surface (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001u
#define HOOK_STRETCHBLT 0x00000002u
#define HOOK_PLGBLT 0x00000004u
#define HOOK_TEXTOUT 0x00000008u
#define HOOK_PAINT 0x00000010u
#define HOOK_STROKEPATH 0x00000020u
#define HOOK_FILLPATH 0x00000040u
#define HOOK_STROKEANDFILLPATH 0x00000080u
#define HOOK_LINETO 0x00000100u
#define HOOK_COPYBITS 0x00000400u
#define HOOK_MOVEPANNING 0x00000800u
#define HOOK_SYNCHRONIZE 0x00001000u
#define HOOK_STRETCHBLTROP 0x00002000u
#define HOOK_SYNCHRONIZEACCESS 0x00004000u
#define HOOK_TRANSPARENTBLT 0x00008000u
#define HOOK_ALPHABLEND 0x00010000u
#define HOOK_GRADIENTFILL 0x00020000u
#define HOOK_FLAGS 0x0003B5FFu

// DrvDitherColor answers.
#define DCR_SOLID 0u
#define DCR_DRIVER 1u
#define DCR_HALFTONE 2u

// Fill modes (flOptions of DrvFillPath).
#define FP_ALTERNATEMODE 1u
#define FP_WINDINGMODE 2u

// Hatch styles (iHatch of DrvRealizeBrush; 6 and up are pattern brushes).
#ifndef HS_HORIZONTAL
#define HS_HORIZONTAL 0u
#define HS_VERTICAL 1u
#define HS_FDIAGONAL 2u
#define HS_BDIAGONAL 3u
#define HS_CROSS 4u
#define HS_DIAGCROSS 5u
#endif
#define HS_DDI_MAX 6u

// Binary raster operations (the low four bits of each mix byte, plus one).
#ifndef R2_BLACK
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#endif

// DrvEndDoc flags.
#define ED_ABORTDOC 0x00000001u

// The engine's error answer of functions that return a count or a complexity.
#define DDI_ERROR 0xFFFFFFFFu
