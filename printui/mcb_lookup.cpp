// Finding the model of a printer on the UI side and the block cache.
#include <cstring>
#include <string>
#include <vector>

#include "model/device_names.h"
#include "model/devmode_lifecycle.h"
#include "platform/base/errors.h"
#include "platform/spooler/spooler.h"
#include "printui/dll_state.h"
#include "printui/mcb_ui.h"

namespace velq::printui {
namespace {

using Name = WCHAR[kDeviceNameChars + 1];

// A DEVMODE is read only when its public part covers its own size fields.
constexpr size_t kSizeFieldsEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// PRINTER_INFO_2 of a printer handle, or empty.
std::vector<BYTE> PrinterInfo2(HANDLE h) {
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(h, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

size_t DevmodeSize(const DEVMODEW* pdm) { return static_cast<size_t>(pdm->dmSize) + pdm->dmDriverExtra; }

void CopyName(Name& out, const WCHAR* source) {
  std::memset(out, 0, sizeof out);
  for (size_t i = 0; source != nullptr && i < kDeviceNameChars && source[i] != 0; ++i) out[i] = source[i];
}

}  // namespace

_MCB* GetModelDataControlBlock(LPCWSTR pPrinterName, const DEVMODEW* pdm, HANDLE hPrinter) {
  LPCRITICAL_SECTION lock = McbListLock();
  if (lock == nullptr) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  if (pdm != nullptr && pdm->dmSize < kSizeFieldsEnd) pdm = nullptr;
  Name deviceName = {};
  std::u16string printerName = pPrinterName != nullptr ? std::u16string(pPrinterName) : std::u16string();
  INT index = -1;

  // The DEVMODE's own index, when its name agrees.
  if (pdm != nullptr) index = DevmodeModelIndex(DeviceNameTable, iNumDevices, pdm, DevmodeSize(pdm), &deviceName);

  // The printer's own DEVMODE, its name and its driver name.
  if (index < 0) {
    HANDLE h = hPrinter;
    bool opened = false;
    if (h == nullptr) {
      Name dmName = {};
      if (pPrinterName == nullptr && pdm != nullptr) CopyName(dmName, pdm->dmDeviceName);
      std::u16string openName = pPrinterName != nullptr ? std::u16string(pPrinterName) : std::u16string(dmName);
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
      opened = !openName.empty() && OpenPrinterW(openName.data(), &h, &defaults);
      if (!opened) h = nullptr;
    }
    if (h != nullptr) {
      const std::vector<BYTE> info = PrinterInfo2(h);
      if (!info.empty()) {
        const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        if (pi->pDevMode != nullptr && pi->pDevMode->dmSize >= kSizeFieldsEnd)
          index = DevmodeModelIndex(DeviceNameTable, iNumDevices, pi->pDevMode, DevmodeSize(pi->pDevMode), nullptr);
        if (pi->pPrinterName != nullptr) printerName = pi->pPrinterName;
        if (deviceName[0] == 0) CopyName(deviceName, pi->pDriverName);
      }
      if (opened) ClosePrinter(h);
    }
  }

  // The device name; an unknown name, or none at all (a printer that cannot be read and no
  // DEVMODE naming a model), has no model.
  if (index < 0) index = deviceName[0] != 0 ? GetPrinterIndex(deviceName) : -1;
  _MCB** slot = CacheSlot(index);
  if (index < 0 || index >= iNumDevices || slot == nullptr) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }

  EnterCriticalSection(lock);
  if (*slot == nullptr) *slot = CreateModelControlBlock(index, printerName.empty() ? nullptr : printerName.c_str());
  _MCB* block = *slot;
  LeaveCriticalSection(lock);
  return block;
}

}  // namespace velq::printui
