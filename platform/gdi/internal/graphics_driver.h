// The process's binding of a graphics DLL: loaded once, enabled once, its function table kept
// until the process ends.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/internal/ddi_calls.h"

namespace velq::plat::gdi {

// The engine version the client hands DrvEnableDriver.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5;

struct GraphicsDriver {
  std::u16string path;
  HMODULE module = nullptr;
  DRVENABLEDATA ded{};      // pdrvfn points into fns
  std::vector<DRVFN> fns;   // the driver's {INDEX_Drv, function} pairs as it answered them
  std::array<PFN, INDEX_LAST> byIndex{};  // the last pair for a number wins

  // The driver's function for iFunc, or NULL.
  PFN Function(ULONG iFunc) const { return iFunc < INDEX_LAST ? byIndex[iFunc] : nullptr; }
  template <typename F>
  F Fn(ULONG iFunc) const {
    return reinterpret_cast<F>(Function(iFunc));
  }
};

// The binding of the graphics DLL at path (a full native path). The first call for a path loads
// the DLL and calls its DrvEnableDriver; every later call answers the same binding, or the same
// failure when DrvEnableDriver refused. A DLL that cannot be loaded is tried again next time.
// nullptr with the last error: the loader's, ERROR_PROC_NOT_FOUND (no DrvEnableDriver, or a table
// without the PDEV and surface entries), or DrvEnableDriver's.
std::shared_ptr<const GraphicsDriver> BindGraphicsDriver(const std::u16string& path);

}  // namespace velq::plat::gdi
