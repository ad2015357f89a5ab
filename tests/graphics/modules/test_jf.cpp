// GfxTestJf.DLL: a job-finishing core stand-in (tests/graphics/modules/test_cores.h). It has the
// block's PostScript core make the PDEV and then routes the PDEV through a table of its own.
#include <cstring>

#include "model/mcb.h"
#include "platform/base/devmode.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_objects.h"
#include "pscore/pdev/pdev_header.h"
#include "tests/graphics/modules/test_cores.h"

// Wraps a PostScript core: enabling calls slot 0 of the table in the MCB, then points the new PDEV
// at a copy of that table whose slot 6 is a local recorder. Enable, reset and text calls go into
// one static log, which TestJfLog hands out. The MCB's lpPDLFuncTable must be set before enable or
// reset runs, since both reach the core through it.
extern "C" __attribute__((visibility("default"))) const void* GetFuncTable();
extern "C" __attribute__((visibility("default"))) velq::test::CoreLog* TestJfLog();

namespace {

using velq::test::CoreLog;

// The PostScript core's table as this module sees it: 62 slots and the first-call flag.
struct CoreTableView {
  PFN slots[62];
  DWORD flag;
};

typedef DHPDEV (*PFN_ENABLE)(_MCB*, DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                             HANDLE);
typedef BOOL (*PFN_RESET)(DHPDEV, DHPDEV);

CoreLog gLog;
PFN gTable[30];
CoreTableView gMerged;  // the PDEV's table while this core records

void Record(int slot, void* pdev, uintptr_t arg) {
  // Once the array is full, further calls are dropped and count stays at its capacity.
  if (gLog.count < static_cast<int>(sizeof(gLog.calls) / sizeof(gLog.calls[0])))
    gLog.calls[gLog.count++] = {slot, pdev, nullptr, arg};
}

// Never calls the core's slot 6: the text is only logged, with its mix, and reported as drawn.
BOOL TextOut(SURFOBJ* pso, void*, void*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX mix) {
  Record(velq::test::kJfTextOutSlot, pso != nullptr ? static_cast<void*>(pso->dhpdev) : nullptr, mix);
  return TRUE;
}

DHPDEV EnablePDEV(_MCB* mcb, DEVMODEW* pdm, LPWSTR log, ULONG cPat, HSURF* pat, ULONG cjCaps, ULONG* caps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR device, HANDLE hPrinter) {
  const auto* core = static_cast<const CoreTableView*>(mcb->lpPDLFuncTable);
  DHPDEV dhpdev = reinterpret_cast<PFN_ENABLE>(core->slots[0])(mcb, pdm, log, cPat, pat, cjCaps, caps, cjDevInfo, pdi,
                                                               hdev, device, hPrinter);
  // Logged before the null test, so a failed enable also leaves an entry, with a null pdev.
  Record(velq::test::kJfEnableSlot, dhpdev, reinterpret_cast<uintptr_t>(mcb));
  if (dhpdev == nullptr) return nullptr;
  // Copying first keeps the core's own table unchanged while the other slots still lead to the
  // core. The copy is static, so a later enable rewrites it for earlier PDEVs too.
  gMerged = *core;
  gMerged.slots[6] = reinterpret_cast<PFN>(&TextOut);
  auto* pdev = reinterpret_cast<PDEVHEADER*>(dhpdev);
  pdev->lpFuncTable = reinterpret_cast<const _COREFUNCTABLE*>(&gMerged);
  pdev->iJobFinishType = JOBFINISH_RECORDED;
  return dhpdev;
}

BOOL ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  Record(velq::test::kJfResetSlot, newPdev, reinterpret_cast<uintptr_t>(oldPdev));
  const auto* pdev = reinterpret_cast<PDEVHEADER*>(newPdev);
  const auto* core = static_cast<const CoreTableView*>(pdev->lpMCB->lpPDLFuncTable);
  return reinterpret_cast<PFN_RESET>(core->slots[1])(oldPdev, newPdev);
}

}  // namespace

const void* GetFuncTable() {
  // The other 28 slots stay null from static initialisation.
  gTable[0] = reinterpret_cast<PFN>(&EnablePDEV);
  gTable[1] = reinterpret_cast<PFN>(&ResetPDEV);
  return gTable;
}

velq::test::CoreLog* TestJfLog() { return &gLog; }
