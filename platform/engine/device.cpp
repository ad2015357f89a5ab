// Engine devices: a driver's function table and its PDEV, behind an HDEV.
#include <atomic>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {

// Numbers start at 1. When the counter wraps, the sum is 0 and the loop takes another, so 0 is not
// handed out; after a wrap, earlier numbers come round again. Relaxed order is enough because
// callers need distinct values, not ordering of other memory.
ULONG NextUniq() {
  static std::atomic<ULONG> counter{0};
  ULONG v;
  do {
    v = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (v == 0);
  return v;
}

// The kind mask admits whatever is filed as Gdi; the cast then gives null for an object of another
// type. The returned reference keeps the device alive even if its handle is removed meanwhile.
std::shared_ptr<EngineDevice> FindDevice(HDEV hdev) {
  return std::dynamic_pointer_cast<EngineDevice>(HandleTable::Instance().Lookup(hdev, KindMask(HandleKind::Gdi)));
}

}  // namespace velq::plat::engine

namespace velq::plat {

using engine::EngineDevice;
using engine::Fail;
using engine::FindDevice;
using engine::Guarded;

HDEV CreateEngineDevice(const DRVENABLEDATA* pded) {
  return Guarded<HDEV>(nullptr, [&]() -> HDEV {
    if (!pded || (pded->c != 0 && !pded->pdrvfn)) return Fail<HDEV>(nullptr, ERROR_INVALID_PARAMETER);
    auto dev = std::make_shared<EngineDevice>();
    dev->driverVersion = pded->iDriverVersion;
    for (ULONG i = 0; i < pded->c; ++i) {
      const DRVFN& f = pded->pdrvfn[i];
      // Indexes past the table and null pointers are skipped; of two entries with one index, the
      // later wins.
      if (f.iFunc < INDEX_LAST && f.pfn) dev->fns[f.iFunc] = f.pfn;
    }
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Gdi, dev);
    if (!h) return Fail<HDEV>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HDEV>(h);
  });
}

BOOL SetEngineDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  auto dev = FindDevice(hdev);
  if (!dev) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  dev->dhpdev.store(dhpdev);
  return TRUE;
}

DHPDEV EngineDevicePdev(HDEV hdev) {
  auto dev = FindDevice(hdev);
  return dev ? dev->dhpdev.load() : nullptr;
}

PFN EngineDeviceFunction(HDEV hdev, ULONG iFunc) {
  auto dev = FindDevice(hdev);
  if (!dev || iFunc >= INDEX_LAST) return nullptr;
  return dev->fns[iFunc];
}

BOOL DeleteEngineDevice(HDEV hdev) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Remove checks the kind alone, so the type is tested first, or another Gdi object could be
    // removed here.
    if (!FindDevice(hdev)) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    auto obj = HandleTable::Instance().Remove(hdev, KindMask(HandleKind::Gdi));
    return obj ? TRUE : Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  });
}

}  // namespace velq::plat
