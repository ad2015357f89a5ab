// The device surface of a PDEV (slots 4 and 5): a 24-bit device surface of the imageable area,
// with the drawing calls the core implements hooked.
#include "platform/engine/engine.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

// Creates the engine surface a PDEV draws on and, when the surface info asks for surface colour, a
// colour buffer from the core pool. The PDEV keeps both until the surface is disabled; a failed
// enable frees the buffer and leaves hsurf unchanged.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
static_assert(kSurfaceHooks == 0x4EB);

void FreeColourBuffer(PDEV* pdev) {
  if (pdev->lpSurfaceInfo == nullptr) return;
  CoreHeapFree(pdev->lpSurfaceInfo->lpColourBuffer);
  // Enabling allocates only when this pointer is null, so clearing it lets a later enable get a
  // new buffer.
  pdev->lpSurfaceInfo->lpColourBuffer = nullptr;
}

}  // namespace

}  // namespace velq::pscore

using namespace velq::pscore;

HSURF pdlEnableSurface(DHPDEV dhpdev) {
  if (!IsCorePdev(dhpdev)) return nullptr;
  PDEV* pdev = PdevOf(dhpdev);
  SurfaceInfo* info = pdev->lpSurfaceInfo;
  if (info != nullptr && info->bColourKind == kSurfaceColour && info->lpColourBuffer == nullptr) {
    info->lpColourBuffer = static_cast<BYTE*>(CoreHeapAlloc(kSurfaceColourBufferSize));
    if (info->lpColourBuffer == nullptr) return nullptr;
  }
  const INT r = UnitResolution(pdev);
  const SIZEL size{PointsToDevice(pdev->imageableArea.lImageableWidth, r),
                   PointsToDevice(pdev->imageableArea.lImageableLength, r)};
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (hsurf == nullptr) {
    FreeColourBuffer(pdev);
    return nullptr;
  }
  // The surface exists but is not yet stored in the PDEV, so a failure here must delete it through
  // the local handle.
  if (!EngAssociateSurface(hsurf, pdev->hdev, kSurfaceHooks)) {
    EngDeleteSurface(hsurf);
    FreeColourBuffer(pdev);
    return nullptr;
  }
  pdev->hsurf = hsurf;
  return hsurf;
}

void pdlDisableSurface(DHPDEV dhpdev) {
  if (!IsCorePdev(dhpdev)) return;
  PDEV* pdev = PdevOf(dhpdev);
  FreeColourBuffer(pdev);
  if (pdev->hsurf != nullptr) EngDeleteSurface(pdev->hsurf);
  // With both pointers cleared, a second disable finds nothing to release.
  pdev->hsurf = nullptr;
}
