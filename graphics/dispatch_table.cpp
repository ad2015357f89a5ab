// The dispatch table and the driver's entry functions.
#include "graphics/dispatch_table.h"

#include <cstring>

#include "graphics/hooks.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/kernel/module.h"
#include "pscore/pdev/functable.h"

namespace velq::graphics {
namespace {

// Builds the list of hooks that GDI calls the driver through, and answers the enable and query
// entries. EnableDriver checks its arguments, records the engine version, sets up the lock and
// then has CreateDispatchTable match the fixed rows of entire_fn_table against the slots of the
// PostScript core's table. The matching pairs land in the shared DriverState, and the caller's
// DRVENABLEDATA only points at them. Keep holds on to the loaded modules so that the core and its
// resources outlive the call.
template <typename F>
constexpr PFN Hook(F f) {
  return reinterpret_cast<PFN>(f);
}

constexpr INT kRowPostScriptCore = 5;

typedef COREFUNCTABLE* (*PFN_CORE_GETFUNCTABLE)(HMODULE hModule);

// One reference to each core a dispatch table was made from, and to the data load that its
// GetFuncTable was given: the core keeps that handle as its resource module for good.
HMODULE gCoresKept[8];
HANDLE gCoreResourcesKept[8];

// Keeps the reference unless it is kept already (or there is no room left, when it is released).
template <typename H, typename Release>
void Keep(H (&kept)[8], H handle, Release release) {
  // Handles fill the array from the front and are never removed, so the first null proves that the
  // handle is not held further on. A second enable with the same core finds its handle, breaks out
  // and gives back the extra reference.
  for (H& k : kept) {
    if (k == handle) break;
    if (k == nullptr) {
      k = handle;
      return;
    }
  }
  release(handle);
}

}  // namespace

// Rows need not be in slot order: DrvStartPage (slot 13) stands before DrvStartDoc (slot 12), and
// GDI sees that order. Slot 29 has no row: the core's condition evaluator sits there, not a DDI
// function.
const DISPATCHENTRY entire_fn_table[kDispatchRows] = {
    {0, INDEX_DrvEnablePDEV, Hook(&HookEnablePDEV)},
    {1, INDEX_DrvResetPDEV, Hook(&HookResetPDEV)},
    {2, INDEX_DrvCompletePDEV, Hook(&HookCompletePDEV)},
    {3, INDEX_DrvDisablePDEV, Hook(&HookDisablePDEV)},
    {4, INDEX_DrvEnableSurface, Hook(&HookEnableSurface)},
    {5, INDEX_DrvDisableSurface, Hook(&HookDisableSurface)},
    {6, INDEX_DrvTextOut, Hook(&HookTextOut)},
    {7, INDEX_DrvQueryFont, Hook(&HookQueryFont)},
    {8, INDEX_DrvQueryFontTree, Hook(&HookQueryFontTree)},
    {9, INDEX_DrvQueryFontData, Hook(&HookQueryFontData)},
    {10, INDEX_DrvGetGlyphMode, Hook(&HookGetGlyphMode)},
    {11, INDEX_DrvQueryAdvanceWidths, Hook(&HookQueryAdvanceWidths)},
    {13, INDEX_DrvStartPage, Hook(&HookStartPage)},
    {12, INDEX_DrvStartDoc, Hook(&HookStartDoc)},
    {15, INDEX_DrvEndDoc, Hook(&HookEndDoc)},
    {14, INDEX_DrvSendPage, Hook(&HookSendPage)},
    {16, INDEX_DrvStartBanding, Hook(&HookStartBanding)},
    {17, INDEX_DrvNextBand, Hook(&HookNextBand)},
    {20, INDEX_DrvRealizeBrush, Hook(&HookRealizeBrush)},
    {21, INDEX_DrvDitherColor, Hook(&HookDitherColor)},
    {18, INDEX_DrvEscape, Hook(&HookEscape)},
    {19, INDEX_DrvDrawEscape, Hook(&HookDrawEscape)},
    {22, INDEX_DrvBitBlt, Hook(&HookBitBlt)},
    {23, INDEX_DrvStretchBlt, Hook(&HookStretchBlt)},
    {24, INDEX_DrvCopyBits, Hook(&HookCopyBits)},
    {25, INDEX_DrvPaint, Hook(&HookPaint)},
    {26, INDEX_DrvStrokePath, Hook(&HookStrokePath)},
    {27, INDEX_DrvFillPath, Hook(&HookFillPath)},
    {28, INDEX_DrvStrokeAndFillPath, Hook(&HookStrokeAndFillPath)},
    {30, INDEX_DrvFontManagement, Hook(&HookFontManagement)},
    {31, INDEX_DrvQuerySpoolType, Hook(&HookQuerySpoolType)},
    {50, INDEX_DrvAlphaBlend, Hook(&HookAlphaBlend)},
    {51, INDEX_DrvDisableDriver, Hook(&HookDisableDriver)},
    {52, INDEX_DrvGradientFill, Hook(&HookGradientFill)},
    {53, INDEX_DrvIcmCheckBitmapBits, Hook(&HookIcmCheckBitmapBits)},
    {54, INDEX_DrvIcmCreateColorTransform, Hook(&HookIcmCreateColorTransform)},
    {55, INDEX_DrvIcmDeleteColorTransform, Hook(&HookIcmDeleteColorTransform)},
    {56, INDEX_DrvPlgBlt, Hook(&HookPlgBlt)},
    {57, INDEX_DrvQueryDeviceSupport, Hook(&HookQueryDeviceSupport)},
    {58, INDEX_DrvQueryPerBandInfo, Hook(&HookQueryPerBandInfo)},
    {59, INDEX_DrvStretchBltROP, Hook(&HookStretchBltROP)},
    {60, INDEX_DrvTransparentBlt, Hook(&HookTransparentBlt)},
};

BOOL CreateDispatchTable(DRVENABLEDATA* pded) {
  INT count = 0;
  const DEVICENAMEENTRY* models = ModelTable(&count);
  const MODELDATA* md = count > 0 ? models[0].lpModelData : nullptr;
  // Row 5 exists only when the model lists at least six modules. Otherwise file is null, both
  // loaders return null, and the call ends in ERROR_MOD_NOT_FOUND.
  LPCWSTR file = md != nullptr && md->lpModules != nullptr && md->iNumModules > kRowPostScriptCore
                     ? md->lpModules[kRowPostScriptCore].pszFileName
                     : nullptr;
  HMODULE image = LibLoadImage(file);
  HANDLE resources = LibLoadModule(file);
  const auto getFuncTable =
      image != nullptr
          ? reinterpret_cast<PFN_CORE_GETFUNCTABLE>(reinterpret_cast<void (*)()>(GetProcAddress(image, "GetFuncTable")))
          : nullptr;
  const COREFUNCTABLE* table = getFuncTable != nullptr ? getFuncTable(static_cast<HMODULE>(resources)) : nullptr;

  DriverState& s = State();
  s.cDispatch = 0;
  if (table != nullptr) {
    for (const DISPATCHENTRY& row : entire_fn_table) {
      // The range test comes first because it guards the index into apfnSlots. Skipped rows leave
      // no gap: if slot 1 is empty, slot 0 goes to aDispatch[0] and slot 2 to aDispatch[1].
      // aDispatch has kDispatchRows elements, as many as the table, so it cannot overflow.
      if (row.dwCoreSlot >= CORE_FUNC_SLOT_COUNT || table->apfnSlots[row.dwCoreSlot] == nullptr) continue;
      s.aDispatch[s.cDispatch++] = {row.dwDdiIndex, row.pfnHook};
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
    pded->c = s.cDispatch;
    pded->pdrvfn = s.aDispatch;
  }

  if (table != nullptr) {
    Keep(gCoresKept, image, [](HMODULE h) { FreeLibrary(h); });
    if (resources != nullptr) Keep(gCoreResourcesKept, resources, [](HANDLE h) { EngFreeModule(h); });
  } else {
    if (resources != nullptr) EngFreeModule(resources);
    if (image != nullptr) FreeLibrary(image);
  }
  if (table == nullptr) {
    // Set after the releases above, so that they cannot replace the code. A null image means the
    // file did not load; with an image, either the export was missing or it returned no table.
    SetLastError(image == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

BOOL EnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (pded == nullptr || cj < sizeof(DRVENABLEDATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State().iEngineVersion = iEngineVersion;
  // Comes before the table is built, so even an enable that fails there leaves the lock and the
  // evaluator binding in place for later calls.
  InitMcbListLockOnce();
  if (!CreateDispatchTable(pded)) return FALSE;
  return MiniLibInitialise();
}

void DisableDriver() {}

BOOL QueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Written before the buffer is checked, so a caller can pass a null buffer just to learn the
  // size.
  if (pcbNeeded != nullptr) *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD userMode = 1;
  std::memcpy(pBuffer, &userMode, sizeof userMode);
  return TRUE;
}

}  // namespace velq::graphics
