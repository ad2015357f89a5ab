// The DDI hooks of the graphics DLL: one per row of the dispatch table. Each takes its DDI
// function's own arguments and result; objects whose records the engine does not define yet
// (blend and gradient records, colour spaces, band information) travel as opaque pointers. Every
// hook but the exceptions of the prologue (graphics/prologue.h) validates its PDEV, refuses a
// cancelled job and calls its slot of the PDEV's function table.
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"
#include "platform/engine/font_objects.h"

namespace velq::graphics {

// PDEV life cycle and surfaces.
DHPDEV HookEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                      ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver);
// Only the new PDEV is validated and tested for a cancelled job; the old one goes to the core as
// given. The function comes from the model block's tables, and the job-finishing table wins
// whenever the block has one. MacroResetPDEV runs last, and only after that function has reported
// success.
BOOL HookResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// With no result it cannot report a refusal to its caller. It goes through ForwardVoid, which
// takes neither a refusal value nor a CancelTest, as do the hooks that disable the PDEV and its
// surface.
void HookCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void HookDisablePDEV(DHPDEV dhpdev);
// Asks for the cancelled-job test, so a cancelled job gets no new surface; the refusal is a zero
// HSURF.
HSURF HookEnableSurface(DHPDEV dhpdev);
void HookDisableSurface(DHPDEV dhpdev);
// Validates the PDEV but does not test for a cancelled job. It calls the core table of the model
// block, so a PDEV made by the job-finishing core reaches the same function as a plain one. An
// empty slot gives FALSE with ERROR_NOT_SUPPORTED.
BOOL HookQuerySpoolType(DHPDEV dhpdev, LPWSTR pwchType);

// Fonts.
BOOL HookTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
IFIMETRICS* HookQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
// Stays reachable for a cancelled job, unlike the other font queries that take a PDEV.
void* HookQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG HookQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
ULONG HookGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL HookQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
// With QUERYESCSUPPORT the answer needs no PDEV, so pso is not looked at and pvIn holds the number
// asked about. An input of 2 or 3 bytes is read as a WORD, one of 4 or more as a DWORD from its
// first 4 bytes, and 0 or 1 byte answers FALSE. Other modes go to the core.
ULONG HookFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// Documents, pages and escapes.
BOOL HookStartPage(SURFOBJ* pso);
BOOL HookStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
// Must get through even when the job was cancelled after HookStartDoc, so it alone of the
// document, page and band hooks skips that test.
BOOL HookEndDoc(SURFOBJ* pso, FLONG fl);
BOOL HookSendPage(SURFOBJ* pso);
BOOL HookStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL HookNextBand(SURFOBJ* pso, POINTL* pptl);
// Two values of iEsc, JFESC_QUERY and JFESC_PAGEMARK, do not reach the core's escape slot: the
// job-finishing callback answers them.
ULONG HookEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG HookDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);

// Drawing.
BOOL HookRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch);
ULONG HookDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL HookBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL HookStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode);
// The one drawing hook that examines its source: a null source fails with ERROR_INVALID_PARAMETER,
// and a source that is not a bitmap does not reach the core.
BOOL HookCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL HookPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL HookStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* plineattrs, MIX mix);
BOOL HookFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions);
BOOL HookStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG flOptions);

// The rows whose slots the PostScript core leaves empty.
BOOL HookAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                    void* pBlendObj);
void HookDisableDriver();
BOOL HookGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, void* pVertex, ULONG nVertex, PVOID pMesh,
                      ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL HookIcmCheckBitmapBits(DHPDEV dhpdev, HANDLE hColorTransform, SURFOBJ* pso, BYTE* paResults);
// The refusal is a null HANDLE. A handle that the core returns comes back to it through
// HookIcmDeleteColorTransform, and neither hook looks inside it.
HANDLE HookIcmCreateColorTransform(DHPDEV dhpdev, void* pLogColorSpace, PVOID pvSourceProfile, ULONG cjSourceProfile,
                                   PVOID pvDestProfile, ULONG cjDestProfile, PVOID pvTargetProfile,
                                   ULONG cjTargetProfile, DWORD dwReserved);
BOOL HookIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);
BOOL HookPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL HookQueryDeviceSupport(SURFOBJ* pso, XLATEOBJ* pxlo, XFORMOBJ* pxo, ULONG iType, ULONG cjIn, PVOID pvIn,
                            ULONG cjOut, PVOID pvOut);
ULONG HookQueryPerBandInfo(SURFOBJ* pso, void* pbi);
BOOL HookStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL HookTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                        ULONG iTransColor, ULONG ulReserved);

}  // namespace velq::graphics
