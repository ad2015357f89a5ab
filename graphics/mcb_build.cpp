// Building a model control block on the rendering side: the header from the model record, the
// PostScript core and the job-finishing core bound, the language, font and add-on libraries
// loaded, the DEVMODE parts of the add-ons placed, the default DEVMODE and the callback row.
#include <cstring>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "graphics/model_callbacks.h"
#include "model/devmode_lifecycle.h"
#include "model/printerdata.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sysinfo.h"
#include "pscore/pdev/functable.h"

// The graphics side's write callback (action-list opcode 12) lives in a file of its own.
#if __has_include("graphics/model_write_callback.h")
#include "graphics/model_write_callback.h"
#endif

namespace velq::graphics {
namespace {

// Module table rows.
constexpr INT kRowLanguage = 1;
constexpr INT kRowFonts = 2;
constexpr INT kRowPostScriptCore = 5;
constexpr INT kRowReservedAddOn = 7;
constexpr INT kRowJobFinishCore = 8;

constexpr WCHAR kGraphicsDriverName[] = u"Velq2t.DLL";

typedef COREFUNCTABLE* (*PFN_CORE_GETFUNCTABLE)(HMODULE hModule);
typedef const void* (*PFN_GETFUNCTABLE)(void);

LPCWSTR RowFile(const MODELDATA* md, INT row) {
  if (md == nullptr || md->lpModules == nullptr || row < 0 || row >= md->iNumModules) return nullptr;
  LPCWSTR name = md->lpModules[row].pszFileName;
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

template <typename F>
F Export(HMODULE module, const char* name) {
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
  HMODULE hCoreAgain = nullptr;  // the core's second reference

  void Release() {
    if (addOns != nullptr) {
      for (INT i = 0; i < header.iNumberOfAddOns; ++i)
        if (addOns[i].hAddOn != nullptr) FreeLibrary(addOns[i].hAddOn);
      GlobalFree(addOns);
      addOns = nullptr;
    }
    for (HMODULE m : {header.hPDLCore, hCoreAgain, header.hJobFinishCore, header.hLangRes, header.hFontRes})
      if (m != nullptr) FreeLibrary(m);
  }
};

_MCB* Fail(Build& b, DWORD error) {
  b.Release();
  SetLastError(error);
  return nullptr;
}

// Step 3: the PostScript core, loaded twice; its table comes from GetFuncTable with the second
// handle, which the core keeps as its resource module.
bool BindPostScriptCore(Build& b, const MODELDATA* md, DWORD* error) {
  LPCWSTR file = RowFile(md, kRowPostScriptCore);
  b.header.hPDLCore = LibLoadImage(file);
  if (b.header.hPDLCore == nullptr) {
    *error = ERROR_MOD_NOT_FOUND;
    return false;
  }
  b.hCoreAgain = LibLoadImage(file);
  const auto getFuncTable = Export<PFN_CORE_GETFUNCTABLE>(b.header.hPDLCore, "GetFuncTable");
  const COREFUNCTABLE* table = getFuncTable != nullptr ? getFuncTable(b.hCoreAgain) : nullptr;
  if (table == nullptr) {
    *error = ERROR_PROC_NOT_FOUND;
    return false;
  }
  b.header.lpPDLFuncTable = table;
  b.header.pfnPDLSlot61 = table->apfnSlots[CORE_FUNC_SLOT_COUNT - 1];
  return true;
}

// Step 4: the job-finishing core, when the model names one and has a descriptor for this model
// index. A core file that is absent, or that hands out no table, leaves the model without one:
// its jobs then print through the PostScript core.
void BindJobFinishCore(Build& b, const MODELDATA* md, INT modelIndex) {
  LPCWSTR file = RowFile(md, kRowJobFinishCore);
  if (file == nullptr) return;
  const auto* descriptors = static_cast<const JFDATA* const*>(md->lpModules[kRowJobFinishCore].lpData);
  if (descriptors == nullptr || descriptors[modelIndex] == nullptr) return;
  HMODULE core = LibLoadImage(file);
  if (core == nullptr) return;
  const auto getFuncTable = Export<PFN_GETFUNCTABLE>(core, "GetFuncTable");
  const void* table = getFuncTable != nullptr ? getFuncTable() : nullptr;
  if (table == nullptr) {
    FreeLibrary(core);
    return;
  }
  b.header.lpJfData = descriptors[modelIndex];
  b.header.hJobFinishCore = core;
  b.header.lpJobFinishFuncTable = table;
}

// Steps 6 and 7: the add-on libraries of the rendering side (the even rows from row 0's kind
// word; the reserved row 7 takes a slot and loads nothing) and the offsets of their DEVMODE parts:
// document parts at the end of the document part, then printer parts after the model's printer
// part, then state parts at the end.
void PlaceAddOns(Build& b, const MODELDATA* md) {
  const INT n = b.header.iNumberOfAddOns;
  if (n <= 0) return;
  const INT firstRow = static_cast<INT>(md->lpModules[0].dwKind);
  INT row = RowFile(md, kRowReservedAddOn) != nullptr ? kRowReservedAddOn : firstRow;
  INT used = 0;
  INT grown = b.header.iCompleteDevmodeSize;
  for (INT slot = 0; slot < n; ++slot) {
    if (row == kRowReservedAddOn) {
      row = firstRow;
      continue;
    }
    ADDONENTRY& e = b.addOns[used++];
    e.iRecordKind = ADDONENTRY_RECORD_KIND;
    e.iRecordSize = sizeof(ADDONENTRY);
    if (row >= 0 && row < md->iNumModules) {
      e.iModuleId = md->lpModules[row].iStringId;
      e.lpDependency = md->lpModules[row].lpDep;
      e.hAddOn = LibLoadImage(RowFile(md, row));
    }
    const auto getFuncTable = e.hAddOn != nullptr ? Export<PFN_GETFUNCTABLE>(e.hAddOn, "GetFuncTable") : nullptr;
    const auto* table = getFuncTable != nullptr ? static_cast<const ADDONFUNCTABLE*>(getFuncTable()) : nullptr;
    // Sizes are checked against what the parts placed so far have grown the image to.
    if (table != nullptr && AddOnPartsFit(table, grown)) {
      e.lpAddOnFuncTable = table;
      grown += table->cbDocPart + table->cbPrinterPart + table->cbStatePart;
    }
    row += 2;
  }
  PlaceAddOnParts(&b.header, b.addOns, used);
}

// The write callback, once ModelWriteCallBack (MCB, PDEV, DEVMODE, id, value, page count) is
// declared; NULL until then. The call is found at instantiation, so that this file does not
// depend on when the callback's file arrives.
template <typename M>
PFN_MODELWRITECALLBACK WriteCallBack() {
  if constexpr (requires(M * m, _CDEVMODE * dm) { ModelWriteCallBack(m, nullptr, dm, 0, 0, 0); }) {
    return [](M* m, void* pdev, _CDEVMODE* dm, INT id, INT value, INT pages) -> INT {
      return ModelWriteCallBack(m, pdev, dm, id, value, pages);
    };
  } else {
    return nullptr;
  }
}

// Step 10: the callback row; the graphics DLL's own forms of the job-finishing, write and bitmap
// callbacks, the model layer's functions for the rest.
void FillCallbacks(_MCB* mcb) {
  mcb->pfnGetModelDataTable = GetModelDataTable;
  mcb->pfnModelMergeEnvironment = ModelMergeEnvironment;
  mcb->pfnModelDMtoUICB = ModelDMtoUICB;
  mcb->pfnModelUICBtoDM = ModelUICBtoDM;
  mcb->pfnModelGetOffsetUICB = ModelGetOffsetUICB;
  mcb->pfnModelAddPropertyPage = ModelAddPropertyPage;
  mcb->pfnModelApplyPropertyPage = ModelApplyPropertyPage;
  mcb->pfnModelJobFinishCallBack = ModelJobFinishCallBack;
  mcb->pfnModelGenericCallBack = ModelGenericCallBack;
  mcb->pfnModelSyncOrientation = ModelSyncOrientation;
  mcb->pfnModelSyncPaperSize = ModelSyncPaperSize;
  mcb->pfnModelSyncPaperSource = ModelSyncPaperSource;
  mcb->pfnModelSyncCopies = ModelSyncCopies;
  mcb->pfnModelSyncDuplex = ModelSyncDuplex;
  mcb->pfnModelWriteCallBack = WriteCallBack<_MCB>();
  mcb->pfnModelOutputBitmap = ModelOutputBitmap;
}

}  // namespace

_MCB* CreateModelControlBlock(INT modelIndex, const void* devmodeOrName) {
  INT count = 0;
  const DEVICENAMEENTRY* table = ModelTable(&count);
  if (modelIndex < 0 || modelIndex >= count || table[modelIndex].lpModelData == nullptr) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  const DEVICENAMEENTRY* entry = &table[modelIndex];
  const MODELDATA* md = entry->lpModelData;
  const INT n = GetNumAddOns(md);

  // Steps 1 and 2: the header.
  Build b;
  _MCB& h = b.header;
  InitBlockHeader(&h, modelIndex, entry);
  h.szGraphicsDriverName = kGraphicsDriverName;
  h.iWinVersion = WinVersion();
  if (h.iNumberOfAddOns > 0) {
    b.addOns = static_cast<ADDONENTRY*>(GlobalAlloc(GPTR, sizeof(ADDONENTRY) * static_cast<SIZE_T>(n)));
    if (b.addOns == nullptr) return Fail(b, ERROR_NOT_ENOUGH_MEMORY);
  }

  // Steps 3-5: the cores and the resource libraries.
  DWORD error = ERROR_SUCCESS;
  if (!BindPostScriptCore(b, md, &error)) return Fail(b, error);
  BindJobFinishCore(b, md, modelIndex);
  h.hLangRes = LibLoadImage(RowFile(md, kRowLanguage));
  h.hFontRes = LibLoadImage(RowFile(md, kRowFonts));
  h.hDriverDLL = State().hInstance;

  // Steps 6-8: the add-ons, then the block with the default DEVMODE after the add-on records.
  PlaceAddOns(b, md);
  auto* mcb = static_cast<_MCB*>(GlobalAlloc(GPTR, McbBlockSize(h.iNumberOfAddOns, h.iCompleteDevmodeSize)));
  if (mcb == nullptr) return Fail(b, ERROR_NOT_ENOUGH_MEMORY);
  *mcb = h;
  if (b.addOns != nullptr) {
    std::memcpy(McbAddOns(mcb), b.addOns, sizeof(ADDONENTRY) * static_cast<SIZE_T>(h.iNumberOfAddOns));
    GlobalFree(b.addOns);
    b.addOns = nullptr;
  }
  mcb->lpDefaultDM = reinterpret_cast<_CDEVMODE*>(McbAddOns(mcb) + mcb->iNumberOfAddOns);

  // Steps 9-11: the callbacks (the default DEVMODE's rules run through them), the default
  // DEVMODE and its UI fields, the printer-data functions.
  FillCallbacks(mcb);
  if (!CreateDefaultDM(mcb, modelIndex, devmodeOrName)) {
    const ADDONENTRY* moved = McbAddOns(mcb);
    for (INT i = 0; i < mcb->iNumberOfAddOns; ++i)
      if (moved[i].hAddOn != nullptr) FreeLibrary(moved[i].hAddOn);
    GlobalFree(mcb);
    return Fail(b, ERROR_INVALID_DATA);
  }
  ModelDMtoUICB(mcb, mcb->lpDefaultDM);
  mcb->pfnSavePrinterDataToRegistry = SavePrinterDataToRegistry;
  mcb->pfnGetPrinterDataFromRegistry = GetPrinterDataFromRegistry;
  return mcb;
}

}  // namespace velq::graphics
