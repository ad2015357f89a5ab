// Finding the model of a new PDEV and the cache of the rendering side's model control blocks.
#include "graphics/mcb_cache.h"

#include <cstddef>
#include <cstring>

#include "graphics/driver_state.h"
#include "model/device_names.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"

namespace velq::graphics {
namespace {

constexpr size_t kNameChars = kDeviceNameChars;

// `aLPMCB`, and the blocks that tests retired (kept reachable: nothing of a block is freed).
_MCB* gCache[kCacheSlots];
struct Retired {
  _MCB* block;
  Retired* next;
};
Retired* gRetired = nullptr;

// The model layer's rule for a name: a NULL name, or a table of one row, is model 0; otherwise
// the first row with that name exactly; -1 when none has it.
INT IndexOfName(const DEVICENAMEENTRY* table, INT count, const WCHAR* name) {
  if (name == nullptr || count == 1) return 0;
  return DeviceNameRow(table, count, name);
}

// The DEVMODE's own device name in a terminated buffer: its private szDeviceName when the DEVMODE
// holds it, else the public dmDeviceName.
void DevmodeName(const DEVMODEW* pdm, size_t size, WCHAR (&out)[kNameChars + 1]) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(pdm);
  const size_t at = offsetof(_CDEVMODE, szDeviceName);
  const BYTE* source =
      size >= at + kNameChars * sizeof(WCHAR) ? bytes + at : reinterpret_cast<const BYTE*>(pdm->dmDeviceName);
  std::memcpy(out, source, kNameChars * sizeof(WCHAR));
  out[kNameChars] = 0;
}

}  // namespace

_MCB* GetModelDataControlBlock(LPCWSTR pDeviceName, const DEVMODEW* pdm, HANDLE) {
  INT count = 0;
  const DEVICENAMEENTRY* table = ModelTable(&count);
  INT index = -1;
  WCHAR dmName[kNameChars + 1] = {};
  const WCHAR* name = pDeviceName;
  if (pdm != nullptr) {
    const size_t size = static_cast<size_t>(pdm->dmSize) + pdm->dmDriverExtra;
    DevmodeName(pdm, size, dmName);
    index = DevmodeModelIndex(table, count, pdm, size, nullptr);
    if (name == nullptr) name = dmName;
  }
  if (index < 0) index = IndexOfName(table, count, name);
  // An unknown name has no model and no cache slot: refused.
  if (index < 0 || index >= count || index >= kCacheSlots) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }

  EnterCriticalSection(McbListLock());
  _MCB* block = gCache[index];
  if (block == nullptr) {
    block = CreateModelControlBlock(index, pdm != nullptr ? static_cast<const void*>(pdm) : name);
    gCache[index] = block;
  }
  LeaveCriticalSection(McbListLock());
  return block;
}

void RetireControlBlocks() {
  for (_MCB*& block : gCache) {
    if (block == nullptr) continue;
    auto* r = static_cast<Retired*>(GlobalAlloc(GPTR, sizeof(Retired)));
    if (r != nullptr) {
      r->block = block;
      r->next = gRetired;
      gRetired = r;
    }
    block = nullptr;
  }
}

}  // namespace velq::graphics
