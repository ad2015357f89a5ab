// Binding graphics DLLs: one load and one DrvEnableDriver per DLL and process.
#include "platform/gdi/internal/graphics_driver.h"

#include <map>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/kernel/module.h"

namespace velq::plat::gdi {

namespace {

struct Binding {
  std::shared_ptr<const GraphicsDriver> driver;  // nullptr: DrvEnableDriver refused
  DWORD error = ERROR_SUCCESS;
};

struct Bindings {
  std::mutex mu;
  std::map<std::u16string, Binding> byPath;
};

// Kept for the life of the process, as the DLLs are.
Bindings& AllBindings() {
  static Bindings* b = new Bindings;
  return *b;
}

// The entries every DC needs.
constexpr ULONG kRequired[] = {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                               INDEX_DrvEnableSurface, INDEX_DrvDisableSurface};

// Loads and enables the DLL; a binding with its driver, or with the refusal's error. False when
// the DLL cannot be loaded (nothing is remembered then).
bool Enable(const std::u16string& path, Binding* out) {
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return false;
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "DrvEnableDriver")));
  if (!enable) {
    out->error = ERROR_PROC_NOT_FOUND;
    return true;
  }
  DRVENABLEDATA ded{};
  SetLastError(ERROR_SUCCESS);
  if (!enable(kEngineVersion, sizeof(DRVENABLEDATA), &ded)) {
    const DWORD err = GetLastError();
    out->error = err != ERROR_SUCCESS ? err : ERROR_BAD_DRIVER_LEVEL;
    return true;
  }
  auto drv = std::make_shared<GraphicsDriver>();
  drv->path = path;
  drv->module = module;
  if (ded.c != 0 && ded.pdrvfn) drv->fns.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
  drv->ded.iDriverVersion = ded.iDriverVersion;
  drv->ded.c = static_cast<ULONG>(drv->fns.size());
  drv->ded.pdrvfn = drv->fns.data();
  for (const DRVFN& f : drv->fns)
    if (f.iFunc < INDEX_LAST && f.pfn) drv->byIndex[f.iFunc] = f.pfn;
  for (ULONG index : kRequired) {
    if (!drv->Function(index)) {
      out->error = ERROR_PROC_NOT_FOUND;
      return true;
    }
  }
  out->driver = std::move(drv);
  return true;
}

}  // namespace

std::shared_ptr<const GraphicsDriver> BindGraphicsDriver(const std::u16string& path) {
  Bindings& all = AllBindings();
  std::lock_guard<std::mutex> lock(all.mu);
  auto it = all.byPath.find(path);
  if (it == all.byPath.end()) {
    Binding b;
    if (!Enable(path, &b)) return nullptr;
    it = all.byPath.emplace(path, std::move(b)).first;
  }
  if (!it->second.driver) SetLastError(it->second.error);
  return it->second.driver;
}

}  // namespace velq::plat::gdi
