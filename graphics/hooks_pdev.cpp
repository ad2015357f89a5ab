// The PDEV hooks: DrvEnablePDEV with the choice of the core that renders the job, DrvResetPDEV,
// and the hooks of completion, surfaces, disabling and the spool type.
#include <cstring>

#include "finishing/journal/format.h"
#include "graphics/driver_state.h"
#include "graphics/hooks.h"
#include "graphics/mcb_cache.h"
#include "graphics/prologue.h"
#include "model/setting_ids.h"
#include "model/valueref.h"

namespace velq::graphics {
namespace {

// `PlayerDevmodeMarker` (the journal format's): the mark of a DEVMODE that the journal player
// replays; either bit of the fields mark will do.
constexpr DWORD kMarkerFields = journal::marker::kFields;
constexpr DWORD kMarkerDisplayFlags = journal::marker::kDisplayFlags;
constexpr DWORD kMarkerDisplayFrequency = journal::marker::kDisplayFrequency;
static_assert(kMarkerFields == (DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY));
static_assert(journal::devmode::kDisplayFlags == offsetof(DEVMODEW, dmDisplayFlags) &&
              journal::devmode::kDisplayFrequency == offsetof(DEVMODEW, dmDisplayFrequency) &&
              journal::devmode::kFields == offsetof(DEVMODEW, dmFields) &&
              journal::devmode::kMinSize == sizeof(DEVMODEW));

constexpr int kJobFinishSlotEnablePDEV = 0;
constexpr int kJobFinishSlotResetPDEV = 1;

bool IsReplayDevmode(const DEVMODEW* pdm) {
  if (pdm == nullptr) return false;
  const WORD size = static_cast<WORD>(pdm->dmSize + pdm->dmDriverExtra);  // added as 16-bit values
  return size >= CDM_PUBLIC_SIZE && (pdm->dmFields & kMarkerFields) != 0 &&
         pdm->dmDisplayFlags == kMarkerDisplayFlags && pdm->dmDisplayFrequency == kMarkerDisplayFrequency;
}

PFN JobFinishSlot(const _MCB* mcb, int slot) {
  return mcb->lpJobFinishFuncTable != nullptr ? static_cast<const PFN*>(mcb->lpJobFinishFuncTable)[slot] : nullptr;
}

// The job mode in the PDEV's settings copy too (setting 3106 of the state part).
void StoreJobMode(_MCB* mcb, PDEVHEADER* pdev, INT mode) {
  const INT ref = mcb->pfnModelGetOffsetUICB != nullptr ? mcb->pfnModelGetOffsetUICB(model::setting::iJobFinishType)
                                                        : ModelGetOffsetUICB(model::setting::iJobFinishType);
  if (ref == 0) return;
  void* field = GetDevmodeEntry(mcb, PdevSettings(pdev), ref);
  if (field != nullptr) std::memcpy(field, &mode, sizeof mode);
}

}  // namespace

DHPDEV HookEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                      ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                      HANDLE hDriver) {
  LibInitialise(hdev);
  _MCB* mcb = GetModelDataControlBlock(pwszDeviceName, pdm, hDriver);
  if (mcb == nullptr) return nullptr;  // the reason is set
  MacroEnablePDEV(mcb, pdm, hDriver);

  INT mode = JOBFINISH_NONE;
  if (mcb->hJobFinishCore != nullptr) {
    if (IsReplayDevmode(pdm)) {
      mode = JOBFINISH_REPLAY;
    } else {
      // The job-finishing core makes the PDEV and sets its table and job mode itself.
      const auto enable = reinterpret_cast<PFN_PDLENABLEPDEV>(JobFinishSlot(mcb, kJobFinishSlotEnablePDEV));
      if (enable == nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
      }
      return enable(mcb, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                    pwszDeviceName, hDriver);
    }
  }

  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  const auto enable = TableSlot<PFN_PDLENABLEPDEV>(table, CORE_SLOT_ENABLEPDEV);
  if (enable == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  DHPDEV dhpdev = enable(mcb, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                         pwszDeviceName, hDriver);
  if (dhpdev == nullptr) return nullptr;
  PDEVHEADER* pdev = PdevOf(dhpdev);
  pdev->lpFuncTable = table;
  pdev->psoCurrent = nullptr;
  pdev->iJobFinishType = mode;
  StoreJobMode(mcb, pdev, mode);
  return dhpdev;
}

BOOL HookResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEVHEADER* pdev = PdevOf(dhpdevNew);
  if (!bValidatePDEV(pdev) || !bCancelledJob(pdev)) return FALSE;
  _MCB* mcb = FindMCB(pdev);
  if (mcb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Through the block's tables, not the PDEV's own.
  PFN_PDLRESETPDEV reset = nullptr;
  if (mcb->lpJobFinishFuncTable != nullptr)
    reset = reinterpret_cast<PFN_PDLRESETPDEV>(JobFinishSlot(mcb, kJobFinishSlotResetPDEV));
  else
    reset = TableSlot<PFN_PDLRESETPDEV>(static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable), CORE_SLOT_RESETPDEV);
  if (reset == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!reset(dhpdevOld, dhpdevNew)) return FALSE;
  return MacroResetPDEV(PdevOf(dhpdevOld), pdev);
}

void HookCompletePDEV(DHPDEV dhpdev, HDEV hdev) { ForwardVoid(PdevOf(dhpdev), CORE_SLOT_COMPLETEPDEV, dhpdev, hdev); }

void HookDisablePDEV(DHPDEV dhpdev) { ForwardVoid(PdevOf(dhpdev), CORE_SLOT_DISABLEPDEV, dhpdev); }

HSURF HookEnableSurface(DHPDEV dhpdev) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_ENABLESURFACE, CancelTest::Apply, HSURF{}, dhpdev);
}

void HookDisableSurface(DHPDEV dhpdev) { ForwardVoid(PdevOf(dhpdev), CORE_SLOT_DISABLESURFACE, dhpdev); }

BOOL HookQuerySpoolType(DHPDEV dhpdev, LPWSTR pwchType) {
  PDEVHEADER* pdev = PdevOf(dhpdev);
  if (!bValidatePDEV(pdev)) return FALSE;
  _MCB* mcb = FindMCB(pdev);
  // Slot 31 of the block's core table, whatever table the PDEV uses.
  const auto query = TableSlot<BOOL (*)(DHPDEV, LPWSTR)>(
      mcb != nullptr ? static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable) : nullptr, 31);
  if (query == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return query(dhpdev, pwchType);
}

}  // namespace velq::graphics
