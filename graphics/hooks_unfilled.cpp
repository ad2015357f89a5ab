// The hooks of the rows whose slots the PostScript core leaves empty: they follow the common
// prologue like every other hook, so a core that fills these slots gets them handed out.
#include "graphics/hooks.h"
#include "graphics/prologue.h"

namespace velq::graphics {
namespace {

// Indexes into the PDEV's function table. Each must agree with the position at which a core stores
// that function, since a wrong number would call another function with these arguments.
constexpr int kSlotAlphaBlend = 50;
// The numbering jumps from 50 to 52: no hook here forwards to slot 51.
constexpr int kSlotGradientFill = 52;
constexpr int kSlotIcmCheckBitmapBits = 53;
constexpr int kSlotIcmCreateColorTransform = 54;
constexpr int kSlotIcmDeleteColorTransform = 55;
constexpr int kSlotPlgBlt = 56;
constexpr int kSlotQueryDeviceSupport = 57;
constexpr int kSlotQueryPerBandInfo = 58;
constexpr int kSlotStretchBltROP = 59;
constexpr int kSlotTransparentBlt = 60;

}  // namespace

BOOL HookAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                    void* pBlendObj) {
  // pBlendObj is an untyped pointer, so the compiler cannot check it; it is handed on without
  // being read.
  return Forward(PdevOf(psoDest), kSlotAlphaBlend, CancelTest::Apply, BOOL{FALSE}, psoDest, psoSrc, pco, pxlo, prclDest,
                 prclSrc, pBlendObj);
}

// DrvDisableDriver has no PDEV to route through: like the export, it does nothing.
void HookDisableDriver() {}

BOOL HookGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, void* pVertex, ULONG nVertex, PVOID pMesh,
                      ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  // The vertex and mesh arrays travel as untyped pointers with their counts. ulMode tells the core
  // whether the mesh holds rectangles or triangles, so it must arrive unchanged with them.
  return Forward(PdevOf(pso), kSlotGradientFill, CancelTest::Apply, BOOL{FALSE}, pso, pco, pxlo, pVertex, nVertex,
                 pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

BOOL HookIcmCheckBitmapBits(DHPDEV dhpdev, HANDLE hColorTransform, SURFOBJ* pso, BYTE* paResults) {
  // The call carries a surface too, but the PDEV is taken from dhpdev; pso is only an argument for
  // the core.
  return Forward(PdevOf(dhpdev), kSlotIcmCheckBitmapBits, CancelTest::Apply, BOOL{FALSE}, dhpdev, hColorTransform, pso,
                 paResults);
}

HANDLE HookIcmCreateColorTransform(DHPDEV dhpdev, void* pLogColorSpace, PVOID pvSourceProfile, ULONG cjSourceProfile,
                                   PVOID pvDestProfile, ULONG cjDestProfile, PVOID pvTargetProfile,
                                   ULONG cjTargetProfile, DWORD dwReserved) {
  // The three profiles go as pointer and size pairs in the order source, destination, target. All
  // pairs have the same types, so a mix-up would compile unnoticed.
  return Forward(PdevOf(dhpdev), kSlotIcmCreateColorTransform, CancelTest::Apply, HANDLE{}, dhpdev, pLogColorSpace,
                 pvSourceProfile, cjSourceProfile, pvDestProfile, cjDestProfile, pvTargetProfile, cjTargetProfile,
                 dwReserved);
}

BOOL HookIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  // FALSE covers a refusal as well, so it does not by itself show that the core tried to delete
  // the transform.
  return Forward(PdevOf(dhpdev), kSlotIcmDeleteColorTransform, CancelTest::Apply, BOOL{FALSE}, dhpdev, hcmXform);
}

BOOL HookPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  // The destination is the parallelogram in pptfx, given in fixed-point coordinates, while prcl is
  // the source rectangle; psoTrg still decides the PDEV.
  return Forward(PdevOf(psoTrg), kSlotPlgBlt, CancelTest::Apply, BOOL{FALSE}, psoTrg, psoSrc, psoMsk, pco, pxlo, pca,
                 pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL HookQueryDeviceSupport(SURFOBJ* pso, XLATEOBJ* pxlo, XFORMOBJ* pxo, ULONG iType, ULONG cjIn, PVOID pvIn,
                            ULONG cjOut, PVOID pvOut) {
  // Unlike HookFontManagement, no query is answered here: each iType goes to the core with both
  // buffers and their sizes as given.
  return Forward(PdevOf(pso), kSlotQueryDeviceSupport, CancelTest::Apply, BOOL{FALSE}, pso, pxlo, pxo, iType, cjIn,
                 pvIn, cjOut, pvOut);
}

ULONG HookQueryPerBandInfo(SURFOBJ* pso, void* pbi) {
  // The refusal is a plain 0, and pbi is not touched by the hook itself.
  return Forward(PdevOf(pso), kSlotQueryPerBandInfo, CancelTest::Apply, ULONG{0}, pso, pbi);
}

BOOL HookStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  // Takes the arguments of HookStretchBlt plus a brush and a raster operation, but has its own
  // slot 59. It does not fall back to the plain stretch slot, which has no parameters for those
  // two.
  return Forward(PdevOf(psoDest), kSlotStretchBltROP, CancelTest::Apply, BOOL{FALSE}, psoDest, psoSrc, psoMask, pco,
                 pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL HookTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                        ULONG iTransColor, ULONG ulReserved) {
  // ulReserved is forwarded although the hook makes no use of it, so that the core function gets
  // the full argument list of its DDI signature.
  return Forward(PdevOf(psoDst), kSlotTransparentBlt, CancelTest::Apply, BOOL{FALSE}, psoDst, psoSrc, pco, pxlo,
                 prclDst, prclSrc, iTransColor, ulReserved);
}

}  // namespace velq::graphics
