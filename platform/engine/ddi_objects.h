// The objects the engine hands a driver in drawing calls: surfaces, paths, clips, brushes, colour
// translations, transforms and glyph sets. Drivers read their public fields and query the rest
// through the object services of engine.h. Font objects (FONTOBJ, STROBJ, IFIMETRICS, glyph data)
// live in font_objects.h.
#pragma once

#include "platform/engine/ddi_types.h"

// A drawing surface: a device surface (the driver draws it) or a bitmap with bits in memory.
typedef struct _SURFOBJ {
  DHSURF dhsurf;  // the driver's handle for a device surface
  HSURF hsurf;
  DHPDEV dhpdev;  // the device's PDEV once the surface is associated
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;   // the bits' lowest address (bitmaps only)
  PVOID pvScan0;  // the first row (the top row on screen)
  LONG lDelta;    // bytes from one row to the next, negative for bottom-up bitmaps
  ULONG iUniq;
  ULONG iBitmapFormat;  // BMF_*
  USHORT iType;         // STYPE_*
  USHORT fjBitmap;      // BMF_TOPDOWN ...
} SURFOBJ, *PSURFOBJ;

// A path of figures in 28.4 device coordinates, enumerated record by record.
typedef struct _PATHOBJ {
  FLONG fl;       // PO_*
  ULONG cCurves;  // lines and Bezier curves in the path
} PATHOBJ, *PPATHOBJ;

#define PO_BEZIERS 0x00000001u
#define PO_ELLIPSE 0x00000002u
#define PO_ALL_INTEGERS 0x00000004u
#define PO_ENUM_AS_INTEGERS 0x00000008u

// One enumerated record: a run of points of one kind within a subpath. The record that begins a
// subpath starts with the subpath's first point; Bezier records hold three points per curve.
typedef struct _PATHDATA {
  FLONG flags;  // PD_*
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

#define PD_BEGINSUBPATH 0x00000001u
#define PD_ENDSUBPATH 0x00000002u
#define PD_RESETSTYLE 0x00000004u
#define PD_CLOSEFIGURE 0x00000008u
#define PD_BEZIERS 0x00000010u
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

// The clip region of a drawing call.
typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;    // the bounds of the part of the region that the call may touch
  BYTE iDComplexity;  // DC_*
  BYTE iFComplexity;  // FC_*
  BYTE iMode;         // TC_*
  BYTE fjOptions;     // OC_*
} CLIPOBJ, *PCLIPOBJ;

#define DC_TRIVIAL 0u
#define DC_RECT 1u
#define DC_COMPLEX 3u

#define FC_RECT 1u
#define FC_RECT4 2u
#define FC_COMPLEX 3u

#define TC_RECTANGLES 4u
#define TC_PATHOBJ 2u

#define OC_BANK_CLIP 1u

#define CT_RECTANGLES 0u

#define CD_RIGHTDOWN 0u
#define CD_LEFTDOWN 1u
#define CD_RIGHTUP 2u
#define CD_LEFTUP 3u
#define CD_ANY 4u

// The buffer of CLIPOBJ_bEnum: a count and as many rectangles as the buffer's size holds.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

// A brush: a solid colour, or a realisation that the driver makes in DrvRealizeBrush.
typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF when the brush is not solid
  PVOID pvRbrush;     // the driver's realisation
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

// A colour translation from a source palette to a destination palette.
typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;    // XO_*
  USHORT iSrcType;  // PAL_* of the source
  USHORT iDstType;  // PAL_* of the destination
  ULONG cEntries;   // entries in pulXlate
  ULONG* pulXlate;  // with XO_TABLE: the translation of every source index
} XLATEOBJ, *PXLATEOBJ;

#define XO_TRIVIAL 0x00000001u
#define XO_TABLE 0x00000002u
#define XO_TO_MONO 0x00000004u
#define XO_FROM_CMYK 0x00000008u
#define XO_DEVICE_ICM 0x00000010u
#define XO_HOST_ICM 0x00000020u

// XLATEOBJ_cGetPalette's palette choice.
#define XO_SRCPALETTE 1u
#define XO_DESTPALETTE 2u
#define XO_DESTDCPALETTE 3u
#define XO_SRCBITFIELDS 4u
#define XO_DESTBITFIELDS 5u

// Palette kinds (EngCreatePalette). Colours of PAL_RGB and of indexed palettes hold red in the
// low byte (0x00BBGGRR); PAL_BGR holds blue in the low byte.
#define PAL_INDEXED 0x00000001u
#define PAL_BITFIELDS 0x00000002u
#define PAL_RGB 0x00000004u
#define PAL_BGR 0x00000008u
#define PAL_CMYK 0x00000010u

// A transform, read through XFORMOBJ_iGetFloatObjXform or applied with XFORMOBJ_bApplyXform.
typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

// Complexity of a transform.
#define GX_IDENTITY 0u
#define GX_OFFSET 1u
#define GX_SCALE 2u
#define GX_GENERAL 3u

// XFORMOBJ_bApplyXform modes.
#define XF_LTOL 0u      // POINTL to POINTL
#define XF_INV_LTOL 1u  // POINTL to POINTL through the inverse
#define XF_LTOFX 2u     // POINTL to POINTFIX

// A glyph set: Unicode runs, each mapping wcLow .. wcLow + cGlyphs - 1 to glyph handles.
typedef struct _WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
} WCRUN, *PWCRUN;

typedef struct _FD_GLYPHSET {
  ULONG cjThis;   // bytes of the whole set, runs and handle arrays included
  FLONG flAccel;  // GS_*
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;

#define GS_UNICODE_HANDLES 0x00000001u
#define GS_8BIT_HANDLES 0x00000002u
#define GS_16BIT_HANDLES 0x00000004u
