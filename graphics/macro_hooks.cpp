// The overlay hooks of PDEV creation and reset.
#include <cstring>

#include "graphics/mcb_cache.h"
#include "graphics/model_callbacks.h"
#include "model/printerdata.h"
#include "platform/engine/engine.h"
#include "platform/kernel/memory.h"

namespace velq::graphics {
namespace {

// Switches the DEVMODE's EMF setting off at PDEV creation when the overlay checks call for it, and
// carries the overlay settings across at a reset. Both hooks reach the settings through the
// model's getter functions, change them in place, and skip a setting whose getter answers null.
// They share no state.
constexpr INT kMacroNameChars = 260;

_CDEVMODE* SettingsOf(PDEVHEADER* pdev) {
  return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->iDevmodeOffset);
}

template <typename T>
void CopySetting(T* to, const T* from) {
  if (to != nullptr && from != nullptr) *to = *from;
}

}  // namespace

void MacroEnablePDEV(_MCB* mcb, DEVMODEW* pdm, HANDLE hPrinter) {
  if (mcb == nullptr || pdm == nullptr || mcb->lpModelData == nullptr) return;
  if (mcb->lpModelData->lpOverlayDescriptor == nullptr) return;
  // The getters return addresses inside the DEVMODE, so its public size and total length must
  // match the block's layout before the cast; any other layout is left untouched.
  if (pdm->dmSize != CDM_PUBLIC_SIZE || mcb->iOffsetPS != CDM_PUBLIC_SIZE + pdm->dmDriverExtra) return;
  _CDEVMODE* dm = reinterpret_cast<_CDEVMODE*>(pdm);

  DWORD size = 0;
  void* name = GetDataFromRegistry(hPrinter, u"MacroCreateName", &size);
  bool clear;
  if (name != nullptr) {
    // The value is read with two zero bytes after it, so the name always ends inside the buffer.
    HANDLE overlay = EngLoadModule(static_cast<LPWSTR>(name));
    if (overlay != nullptr) EngFreeModule(overlay);
    clear = overlay == nullptr;
    GlobalFree(name);
  } else {
    const INT* mode = ModelGetMacroMode(mcb, dm);
    const INT* id = ModelGetMacroID(mcb, dm);
    // Mode 0 with ID 5 clears EMF, as does mode 1 with ID 0; mode 0 with ID 0 leaves it alone.
    clear = (mode != nullptr && *mode == 1) || (id != nullptr && *id != 0);
  }
  if (!clear) return;
  if (BOOL* emf = ModelGetEMFEnabled(mcb, dm)) *emf = FALSE;
}

BOOL MacroResetPDEV(PDEVHEADER* oldPdev, PDEVHEADER* newPdev) {
  if (oldPdev == nullptr || newPdev == nullptr) return TRUE;
  _MCB* oldMcb = oldPdev->lpMCB;
  _MCB* newMcb = newPdev->lpMCB;
  _CDEVMODE* from = SettingsOf(oldPdev);
  _CDEVMODE* to = SettingsOf(newPdev);
  // Each address is found through its own PDEV's block, so a setting is copied only when both
  // sides have it.
  CopySetting(ModelGetMacroMode(newMcb, to), ModelGetMacroMode(oldMcb, from));
  CopySetting(ModelGetMacroID(newMcb, to), ModelGetMacroID(oldMcb, from));
  CopySetting(ModelGetMacroQuery(newMcb, to), ModelGetMacroQuery(oldMcb, from));
  CopySetting(ModelGetMacroDest(newMcb, to), ModelGetMacroDest(oldMcb, from));
  WCHAR* toName = ModelGetSzMacro(newMcb, to);
  const WCHAR* fromName = ModelGetSzMacro(oldMcb, from);
  if (toName != nullptr && fromName != nullptr) {
    WCHAR copy[kMacroNameChars];  // the source may be the same field of the same settings
    // Takes all 260 characters whatever the name's length, so the source field must be at least
    // that long.
    std::memcpy(copy, fromName, sizeof copy);
    CopyStringW(toName, copy, kMacroNameChars);
  }
  return TRUE;
}

}  // namespace velq::graphics
