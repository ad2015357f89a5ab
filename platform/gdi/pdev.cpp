// A DC's PDEVs: enabling one on its own engine device, completing it with its surface, and
// disabling it again.
#include <atomic>
#include <cstddef>

#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

namespace {

// The smallest DEVMODE whose size fields can be read.
constexpr size_t kMinDevmode = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

std::atomic<uint64_t> g_pdevSerial{0};

}  // namespace

bool CopyDevmode(const DEVMODEW* dm, std::vector<BYTE>* out) {
  if (!dm || dm->dmSize < kMinDevmode) return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(dm);
  out->assign(bytes, bytes + static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
  return true;
}

bool EnablePdev(DeviceContext& dc, std::vector<BYTE> devmode, Pdev* out) {
  const GraphicsDriver& drv = *dc.driver;
  Pdev p;
  p.serial = ++g_pdevSerial;
  p.devmode = std::move(devmode);
  p.hdev = CreateEngineDevice(&drv.ded);
  if (!p.hdev) return false;
  auto enable = drv.Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  SetLastError(ERROR_SUCCESS);
  p.dhpdev = enable(p.Devmode(), nullptr, HS_DDI_MAX, p.patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&p.gdi),
                    sizeof(DEVINFO), &p.devinfo, p.hdev, dc.device.data(), dc.hPrinter);
  if (!p.dhpdev) {
    LastErrorKeeper keep;
    DeleteEngineDevice(p.hdev);
    return false;
  }
  SetEngineDevicePdev(p.hdev, p.dhpdev);
  *out = std::move(p);
  return true;
}

bool CompletePdev(const GraphicsDriver& drv, Pdev& p) {
  drv.Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(p.dhpdev, p.hdev);
  SetLastError(ERROR_SUCCESS);
  p.hsurf = drv.Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(p.dhpdev);
  if (!p.hsurf) return false;
  p.pso = EngineSurfaceObject(p.hsurf);
  if (!p.pso) {
    SetLastError(ERROR_INVALID_HANDLE);  // not a surface of the engine
    return false;
  }
  return true;
}

void DisablePdev(const GraphicsDriver& drv, Pdev& p) {
  LastErrorKeeper keep;
  // The brushes' realisations refer to the surface: they go first.
  for (const auto& weak : p.realised)
    if (auto brush = weak.lock()) brush->Drop(p.serial);
  p.realised.clear();
  if (p.hsurf) drv.Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(p.dhpdev);
  if (p.dhpdev) drv.Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(p.dhpdev);
  if (p.hdev) DeleteEngineDevice(p.hdev);
  p.hsurf = nullptr;
  p.pso = nullptr;
  p.dhpdev = nullptr;
  p.hdev = nullptr;
}

}  // namespace velq::plat::gdi
