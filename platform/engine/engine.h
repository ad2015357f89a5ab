// The GDI engine's services to graphics drivers: surfaces, palettes, semaphores, data-only
// modules, code pages and glyph sets, and the queries on the objects of drawing calls.
// Failures set the last error (ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE,
// ERROR_NOT_ENOUGH_MEMORY unless a function says otherwise).
#pragma once

#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"
#include "platform/engine/escapes.h"

// Surfaces. A device surface has no bits: the driver draws it through the calls it hooks with
// EngAssociateSurface; the engine does the calls it does not hook.
PLATFORM_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
PLATFORM_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
PLATFORM_API BOOL EngDeleteSurface(HSURF hsurf);
// Fills prcl (clipped to the surface) with the colour index iColor. On a device surface there is
// nothing to fill: the call succeeds and the driver is not called.
PLATFORM_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Bit-block transfer with the full rop4 (foreground rop3 in bits 0-7 where the mask is 1,
// background in bits 8-15), source, 1-bit mask, brush and clip: a NULL CLIPOBJ clips nothing, a
// NULL XLATEOBJ is the identity. A bitmap target (STYPE_BITMAP with bits) is drawn by the raster
// core. A device target is composed in a temporary red-first 24-bit bitmap of the clipped target
// that starts white (a printer page reads back as white) and handed to the device's hooked
// DrvCopyBits with an identity XLATEOBJ and the clip; its answer is returned. A device that does
// not hook DrvCopyBits fails with ERROR_NOT_SUPPORTED.
PLATFORM_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                            ROP4 rop4);

// Palettes. PAL_INDEXED copies cColors entries of pulColors (0x00BBGGRR); PAL_BITFIELDS takes the
// three masks; PAL_RGB, PAL_BGR and PAL_CMYK take nothing.
PLATFORM_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                       FLONG flBlue);
PLATFORM_API BOOL EngDeletePalette(HPALETTE hpal);

// Semaphores: re-entrant locks (a thread may acquire one it holds; it is free after as many
// releases). A release by a thread that does not hold the semaphore does nothing.
PLATFORM_API HSEMAPHORE EngCreateSemaphore(void);
PLATFORM_API void EngAcquireSemaphore(HSEMAPHORE hsem);
PLATFORM_API void EngReleaseSemaphore(HSEMAPHORE hsem);
PLATFORM_API void EngDeleteSemaphore(HSEMAPHORE hsem);

// Modules loaded for their resources only: the file is mapped and no code of it runs. The handle
// is a module handle that every resource lookup accepts. A bare name or a relative path is found
// in the directory of the calling module.
PLATFORM_API HANDLE EngLoadModule(LPWSTR pwsz);
PLATFORM_API void EngFreeModule(HANDLE h);

// Code pages: OEM 437, ANSI 1252.
PLATFORM_API void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage);
// The glyph set of cChars codes from nFirstChar of a single-byte code page (0 or 1252): each
// code's Unicode value maps to the glyph handle that is the code itself. One block; free it with
// EngFreeMem.
PLATFORM_API FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
// Frees a block that the engine allocated for the driver (EngComputeGlyphSet). NULL is ignored.
PLATFORM_API void EngFreeMem(PVOID pv);

// Paths.
PLATFORM_API void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// Fills ppd with the next record; TRUE while more records follow. After the last record (or for
// an empty path) ppd->count is 0. The points stay valid until the next call on the path.
PLATFORM_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of every point of the path, control points included (all 0 for an empty path).
PLATFORM_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Deletes a path the engine made for the driver (CLIPOBJ_ppoGetPath). NULL is ignored.
PLATFORM_API void EngDeletePath(PATHOBJ* ppo);

// Clips. cEnumStart answers the number of rectangles, or 0xFFFFFFFF when cLimit is non-zero and
// the count exceeds it; bAll FALSE limits the rectangles to rclBounds.
PLATFORM_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Writes into pv (an ENUMRECTS of cj bytes) as many rectangles as it holds; TRUE while more follow.
PLATFORM_API BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The outline of the clip region as a new path (free it with EngDeletePath).
PLATFORM_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Brushes. pvAllocRbrush gives the driver memory for a realisation that lives as long as the
// brush. pvGetRbrush returns the realisation, calling the device's DrvRealizeBrush first when the
// brush has none; NULL for a solid brush or when the realisation fails.
PLATFORM_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PLATFORM_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// Transforms. iGetFloatObjXform answers GX_* (DDI_ERROR without an object or an output).
// bApplyXform maps cPoints points in the XF_LTOL, XF_INV_LTOL or XF_LTOFX mode, rounding to the
// nearest integer (halves upward); pvIn and pvOut may be the same array.
PLATFORM_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo);
PLATFORM_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// Colour translations. iXlate answers 0xFFFFFFFF for a source index outside the source palette.
// cGetPalette copies up to cPal entries (or the three masks for the bitfield choices) and answers
// how many it wrote; with pPal NULL it answers how many there are; 0 on failure.
PLATFORM_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
PLATFORM_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
