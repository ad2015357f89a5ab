// ResetDC: a new PDEV for a new DEVMODE, handed the old one's state, in place of the old one.
#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

namespace {

HDC ResetDeviceContext(DeviceContext& dc, const DEVMODEW* pdm) {
  std::vector<BYTE> given;
  if (!pdm || dc.doc == DocState::InPage || !CopyDevmode(pdm, &given))
    return Fail<HDC>(nullptr, ERROR_INVALID_PARAMETER);

  PDEVMODEW in = reinterpret_cast<DEVMODEW*>(given.data());
  PDEVMODEW block = nullptr;
  SetLastError(ERROR_SUCCESS);
  if (SendEvent(dc, dc.hdc, DOCUMENTEVENT_RESETDCPRE, sizeof in, &in, sizeof block, &block) == DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  // RESETDCPOST hands the handler's block back, whatever became of the reset; the DEVMODE this
  // call gave the handler is not its to free, so an answer pointing back at it hands back none.
  auto post = [&] {
    LastErrorKeeper keep;
    PDEVMODEW handed = block == in ? nullptr : block;
    SendEvent(dc, dc.hdc, DOCUMENTEVENT_RESETDCPOST, sizeof handed, &handed, 0, nullptr);
  };
  std::vector<BYTE> devmode;
  if (!block || !CopyDevmode(block, &devmode)) devmode = std::move(given);

  const GraphicsDriver& drv = *dc.driver;
  Pdev fresh;
  if (!EnablePdev(dc, std::move(devmode), &fresh)) {
    post();
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  auto reset = drv.Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  if ((reset && !reset(dc.pdev.dhpdev, fresh.dhpdev)) || !CompletePdev(drv, fresh)) {
    DisablePdev(drv, fresh);
    post();
    return nullptr;
  }
  std::swap(dc.pdev, fresh);
  DisablePdev(drv, fresh);  // the old one

  if (dc.doc == DocState::InDoc) {
    SetLastError(ERROR_SUCCESS);
    auto startDoc = drv.Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    if (startDoc && !startDoc(dc.pdev.pso, dc.docName.data(), dc.jobId)) {
      post();
      return nullptr;
    }
  }
  post();
  return dc.hdc;
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HDC ResetDCW(HDC hdc, const DEVMODEW* pdm) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    auto dc = FindDC(hdc);
    if (!dc) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (dc->deleting || dc->memory) return Fail<HDC>(nullptr, ERROR_INVALID_HANDLE);
    return ResetDeviceContext(*dc, pdm);
  });
}
