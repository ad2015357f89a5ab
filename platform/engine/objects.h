// The engine's side of the driver interface, for the layer's GDI client and for tests: devices
// that keep a driver's function table, the hooks of a surface, and the making of the objects that
// drawing calls hand the driver (paths, clips, brushes, colour translations, transforms).
// Nothing here throws; failures return NULL or FALSE and set the last error.
#pragma once

#include "platform/engine/engine.h"

namespace velq::plat {

// Devices. A device keeps a copy of the driver's {INDEX_Drv, function} pairs (numbers from
// INDEX_LAST on and NULL functions are skipped; a later pair for a number replaces an earlier one)
// and the PDEV that DrvEnablePDEV answered.
PLATFORM_CPP_API HDEV CreateEngineDevice(const DRVENABLEDATA* pded);
PLATFORM_CPP_API BOOL SetEngineDevicePdev(HDEV hdev, DHPDEV dhpdev);
PLATFORM_CPP_API DHPDEV EngineDevicePdev(HDEV hdev);
// The driver's function for iFunc, or NULL.
PLATFORM_CPP_API PFN EngineDeviceFunction(HDEV hdev, ULONG iFunc);
PLATFORM_CPP_API BOOL DeleteEngineDevice(HDEV hdev);

// Surfaces. The SURFOBJ of an engine surface lives until EngDeleteSurface.
PLATFORM_CPP_API SURFOBJ* EngineSurfaceObject(HSURF hsurf);
// The hook mask that EngAssociateSurface stored (only bits of HOOK_FLAGS), 0 for none.
PLATFORM_CPP_API FLONG EngineSurfaceHooks(HSURF hsurf);
// The driver function that a call iFunc on the surface goes to: for a drawing call that has a hook
// bit, only when the surface hooks it; for every other call, the device's function. NULL means
// the engine does the call itself (or nobody does).
PLATFORM_CPP_API PFN EngineSurfaceFunction(const SURFOBJ* pso, ULONG iFunc);

// Paths in 28.4 device coordinates. A new path is empty; free it with EngDeletePath.
// PathMoveTo begins a figure; lines and Beziers continue the current figure (after
// PathCloseFigure, a new figure from the closed one's first point). Bezier points come in threes.
PLATFORM_CPP_API PATHOBJ* CreatePathObject();
PLATFORM_CPP_API BOOL PathMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
PLATFORM_CPP_API BOOL PathPolyLineTo(PATHOBJ* ppo, const POINTFIX* pptfx, ULONG cptfx);
PLATFORM_CPP_API BOOL PathPolyBezierTo(PATHOBJ* ppo, const POINTFIX* pptfx, ULONG cptfx);
PLATFORM_CPP_API BOOL PathCloseFigure(PATHOBJ* ppo);

// Clips. A region clip is the union of c rectangles (device units, each coordinate within
// +-0x7FFFFFF); one rectangle gives DC_RECT, more DC_COMPLEX. prclDraw, when given, is the
// extent of the drawing call: rclBounds is the region's bounds within it. A trivial clip
// (DC_TRIVIAL) leaves the call unclipped within prclBounds.
PLATFORM_CPP_API CLIPOBJ* CreateClipObject(const RECTL* prcl, ULONG c, const RECTL* prclDraw);
PLATFORM_CPP_API CLIPOBJ* CreateTrivialClipObject(const RECTL* prclBounds);
PLATFORM_CPP_API void DeleteClipObject(CLIPOBJ* pco);

// Brushes. The brush refers to the surfaces and the translation without owning them: they must
// outlive it. DrvRealizeBrush is found through psoTarget's device (its hdev field).
struct EngineBrushDesc {
  ULONG iSolidColor = 0xFFFFFFFFu;  // a colour index for a solid brush
  FLONG flColorType = 0;
  ULONG iHatch = HS_DDI_MAX;        // HS_* for hatch brushes, HS_DDI_MAX and up for patterns
  SURFOBJ* psoTarget = nullptr;
  SURFOBJ* psoPattern = nullptr;
  SURFOBJ* psoMask = nullptr;
  XLATEOBJ* pxlo = nullptr;
};
PLATFORM_CPP_API BRUSHOBJ* CreateBrushObject(const EngineBrushDesc& desc);
// Frees the brush and every block that BRUSHOBJ_pvAllocRbrush gave for it.
PLATFORM_CPP_API void DeleteBrushObject(BRUSHOBJ* pbo);

// Colour translations from one palette to another (the palettes are copied).
PLATFORM_CPP_API XLATEOBJ* CreateXlateObject(HPALETTE hpalSrc, HPALETTE hpalDst);
PLATFORM_CPP_API void DeleteXlateObject(XLATEOBJ* pxlo);

// Transforms.
PLATFORM_CPP_API XFORMOBJ* CreateXformObject(const XFORML* pxform);
PLATFORM_CPP_API void DeleteXformObject(XFORMOBJ* pxo);

}  // namespace velq::plat
