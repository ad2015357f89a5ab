// PuiTestCore.DLL: a UI core whose table records the calls of entries 1, 13 and 28 and whose
// GetUIFuncTable counts its calls.
#include "printui/ui_functable.h"
#include "tests/printui/modules/test_modules.h"

// GetUIFuncTable returns a constant table of three recording functions, which share one log in the
// module's storage. TestUiCoreLog returns that log, through which a test reads the calls and also
// steers entry 13 by its answer and copy switch.
#define PUI_EXPORT extern "C" __attribute__((visibility("default")))

PUI_EXPORT const UIFUNCTABLE* GetUIFuncTable();
PUI_EXPORT puitest::UiCoreLog* TestUiCoreLog();

namespace {

puitest::UiCoreLog gLog = {0, 1, 0, 0, {}};

// Calls past the 64th are dropped, so count stays a valid number of filled entries.
void Record(int entry, const void* mcb, const void* a, const void* b, const void* c, const void* d, int extra) {
  if (gLog.count >= 64) return;
  gLog.calls[gLog.count++] = {entry, mcb, {a, b, c, d}, extra, {}};
}

BOOL DevQueryPrintEx(_MCB* mcb, void* info) {
  Record(1, mcb, info, nullptr, nullptr, nullptr, 0);
  return 7;
}

INT Evaluate(const _MCB* mcb, const INT* program, void* a, void* b, INT extra) {
  Record(13, mcb, program, a, b, nullptr, extra);
  // Record has already advanced count, so with room in the log this call is calls[count - 1], such
  // as calls[0] after the first.
  if (gLog.copyBufferA && a != nullptr && gLog.count <= 64)
    __builtin_memcpy(gLog.calls[gLog.count - 1].headA, a, sizeof gLog.calls[0].headA);
  return gLog.evaluateAnswer;
}

INT EnumPageWindows(void* page, void* pairs) {
  Record(28, nullptr, page, pairs, nullptr, nullptr, 0);
  return 5;
}

// Value initialization leaves the other entries null.
UIFUNCTABLE MakeTable() {
  UIFUNCTABLE t{};
  t.apfnEntries[UIFUNC_DEVQUERYPRINTEX] = reinterpret_cast<PFN_MODELHOOK>(&DevQueryPrintEx);
  t.apfnEntries[UIFUNC_EVALUATEDEPENDENCIES] = reinterpret_cast<PFN_MODELHOOK>(&Evaluate);
  t.apfnEntries[UIFUNC_ENUMPAGEWINDOWHANDLES] = reinterpret_cast<PFN_MODELHOOK>(&EnumPageWindows);
  return t;
}

const UIFUNCTABLE kTable = MakeTable();

}  // namespace

const UIFUNCTABLE* GetUIFuncTable() {
  ++gLog.getTableCalls;
  return &kTable;
}

puitest::UiCoreLog* TestUiCoreLog() { return &gLog; }
