// The exports of the graphics DLL and its entry. Built into the module itself (the tests and the
// print command link the code without these).
#include "graphics/dispatch_table.h"
#include "platform/kernel/module.h"

#define VELQ_EXPORT extern "C" __attribute__((visibility("default")))

VELQ_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
VELQ_EXPORT void DrvDisableDriver();
VELQ_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);

VELQ_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return velq::graphics::EnableDriver(iEngineVersion, cj, pded);
}

VELQ_EXPORT void DrvDisableDriver() { velq::graphics::DisableDriver(); }

VELQ_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  return velq::graphics::QueryDriverInfo(dwMode, pBuffer, cbBuf, pcbNeeded);
}

VELQ_MODULE_ENTRY(velq::graphics::GraphicsDllEntry)
