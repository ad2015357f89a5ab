// Building a model control block on the UI side: the header from the model record, the UI core
// bound, the language, font and add-on libraries loaded, the DEVMODE parts of the add-ons placed,
// the default DEVMODE and the callback row.
#include <cstring>

#include "model/devmode_lifecycle.h"
#include "model/printerdata.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sysinfo.h"
#include "printui/dll_state.h"
#include "printui/jobfinish_callback.h"
#include "printui/mcb_ui.h"
#include "printui/ui_functable.h"

namespace velq::printui {
namespace {

constexpr WCHAR kGraphicsDriverName[] = u"Velq2t.DLL";

typedef const void* (*PFN_GETFUNCTABLE)(void);

template <typename F>
F Export(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

INT WinVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (GetVersionExW(&info) && info.dwMajorVersion < 5) return 0x400;
  return 0x500;
}

// What a build holds before it becomes a block: released when the build fails.
struct Build {
  _MCB header{};
  ADDONENTRY* addOns = nullptr;  // n records (GlobalAlloc)

  void ReleaseModules() {
    if (addOns != nullptr)
      for (INT i = 0; i < header.iNumberOfAddOns; ++i)
        if (addOns[i].hAddOn != nullptr) FreeLibrary(addOns[i].hAddOn);
    for (HMODULE m : {header.hUIModule, header.hLangRes, header.hFontRes})
      if (m != nullptr) FreeLibrary(m);
  }
};

_MCB* Fail(Build& b, DWORD error) {
  b.ReleaseModules();
  if (b.addOns != nullptr) GlobalFree(b.addOns);
  SetLastError(error);
  return nullptr;
}

// Step 6: the UI side's add-on libraries (row 7 first when it names a file, else the odd row after
// the kind word of row 0, then every second row; after row 7 the kind word's row) and the places
// of their DEVMODE parts.
void PlaceAddOns(Build& b, const MODELDATA* md) {
  const INT n = b.header.iNumberOfAddOns;
  if (n <= 0) return;
  const INT kindRow = static_cast<INT>(md->lpModules[0].dwKind);
  INT row = ModuleFile(md, kRowReservedAddOn) != nullptr ? kRowReservedAddOn : kindRow + 1;
  INT grown = b.header.iCompleteDevmodeSize;
  for (INT slot = 0; slot < n; ++slot) {
    ADDONENTRY& e = b.addOns[slot];
    e.iRecordKind = ADDONENTRY_RECORD_KIND;
    e.iRecordSize = sizeof(ADDONENTRY);
    if (row >= 0 && row < md->iNumModules) {
      e.iModuleId = md->lpModules[row].iStringId;
      e.lpDependency = md->lpModules[row].lpDep;
      e.hAddOn = LibLoadImage(ModuleFile(md, row));
    }
    const auto getFuncTable = Export<PFN_GETFUNCTABLE>(e.hAddOn, "GetFuncTable");
    const auto* table = getFuncTable != nullptr ? static_cast<const ADDONFUNCTABLE*>(getFuncTable()) : nullptr;
    if (AddOnPartsFit(table, grown)) {
      e.lpAddOnFuncTable = table;
      grown += table->cbDocPart + table->cbPrinterPart + table->cbStatePart;
    }
    row = row == kRowReservedAddOn ? kindRow : row + 2;
  }
  PlaceAddOnParts(&b.header, b.addOns, n);
}

// Step 9: the callback row; the model layer's functions and the UI side's job-finishing callback.
// The model rules of the driver callback come with their own order (NULL until then; only the UI
// core calls it).
void FillCallbacks(_MCB* mcb) {
  mcb->pfnGetModelDataTable = GetModelDataTable;
  mcb->pfnModelMergeEnvironment = ModelMergeEnvironment;
  mcb->pfnModelDMtoUICB = ModelDMtoUICB;
  mcb->pfnModelUICBtoDM = ModelUICBtoDM;
  mcb->pfnModelGetOffsetUICB = ModelGetOffsetUICB;
  mcb->pfnMiniLibDriverCallBack = nullptr;
  mcb->pfnModelAddPropertyPage = ModelAddPropertyPage;
  mcb->pfnModelApplyPropertyPage = ModelApplyPropertyPage;
  mcb->pfnModelJobFinishCallBack = ModelJobFinishCallBack;
  mcb->pfnModelGenericCallBack = ModelGenericCallBack;
  mcb->pfnModelSyncOrientation = ModelSyncOrientation;
  mcb->pfnModelSyncPaperSize = ModelSyncPaperSize;
  mcb->pfnModelSyncPaperSource = ModelSyncPaperSource;
  mcb->pfnModelSyncCopies = ModelSyncCopies;
  mcb->pfnModelSyncDuplex = ModelSyncDuplex;
}

}  // namespace

LPCWSTR ModuleFile(const MODELDATA* md, INT row) {
  if (md == nullptr || md->lpModules == nullptr || row < 0 || row >= md->iNumModules) return nullptr;
  LPCWSTR name = md->lpModules[row].pszFileName;
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

_MCB* CreateModelControlBlock(INT modelIndex, LPCWSTR pPrinterName) {
  if (modelIndex < 0 || modelIndex >= iNumDevices || DeviceNameTable[modelIndex].lpModelData == nullptr) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  const DEVICENAMEENTRY* entry = &DeviceNameTable[modelIndex];
  const MODELDATA* md = entry->lpModelData;
  const INT n = GetNumAddOns(md);

  // Steps 1 and 2: the header.
  Build b;
  _MCB& h = b.header;
  InitBlockHeader(&h, modelIndex, entry);
  h.szGraphicsDriverName = kGraphicsDriverName;
  h.fStartDocQuery = md->fStartDocQuery;
  if (h.iNumberOfAddOns > 0) {
    b.addOns = static_cast<ADDONENTRY*>(GlobalAlloc(GPTR, sizeof(ADDONENTRY) * static_cast<SIZE_T>(n)));
    if (b.addOns == nullptr) return Fail(b, ERROR_NOT_ENOUGH_MEMORY);
  }

  // Steps 3-5: the UI core and its table (a missing core leaves both 0), the platform version, the
  // resource libraries and the DLL itself.
  h.hUIModule = LibLoadImage(ModuleFile(md, kRowUiCore));
  const auto getUiFuncTable = Export<PFN_GETUIFUNCTABLE>(h.hUIModule, "GetUIFuncTable");
  h.lpUIFuncTable = getUiFuncTable != nullptr ? getUiFuncTable() : nullptr;
  h.iWinVersion = WinVersion();
  h.hLangRes = LibLoadImage(ModuleFile(md, kRowLanguage));
  h.hFontRes = LibLoadImage(ModuleFile(md, kRowFonts));
  h.hDriverDLL = DriverModule();

  // Steps 6 and 7: the add-ons, then the block with the default DEVMODE after the add-on records.
  PlaceAddOns(b, md);
  auto* mcb = static_cast<_MCB*>(GlobalAlloc(GPTR, McbBlockSize(h.iNumberOfAddOns, h.iCompleteDevmodeSize)));
  if (mcb == nullptr) return Fail(b, ERROR_NOT_ENOUGH_MEMORY);
  *mcb = h;
  if (b.addOns != nullptr)
    std::memcpy(McbAddOns(mcb), b.addOns, sizeof(ADDONENTRY) * static_cast<SIZE_T>(h.iNumberOfAddOns));
  mcb->lpDefaultDM = reinterpret_cast<_CDEVMODE*>(McbAddOns(mcb) + mcb->iNumberOfAddOns);

  // Steps 8 and 9: the default DEVMODE, the callbacks, the UI fields of the default, the
  // printer-data functions.
  if (!CreateDefaultDM(mcb, modelIndex, pPrinterName)) {
    GlobalFree(mcb);
    return Fail(b, ERROR_INVALID_DATA);
  }
  if (b.addOns != nullptr) GlobalFree(b.addOns);
  FillCallbacks(mcb);
  ModelDMtoUICB(mcb, mcb->lpDefaultDM);
  mcb->pfnSavePrinterDataToRegistry = SavePrinterDataToRegistry;
  mcb->pfnGetPrinterDataFromRegistry = GetPrinterDataFromRegistry;
  return mcb;
}

}  // namespace velq::printui
