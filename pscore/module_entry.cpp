// The exports of the PostScript core module: its function table and the output entry of model and
// add-on code. Built into the module itself (and into the tests that drive these exports), not
// into the core's static library.
#include "platform/kernel/module.h"
#include "pscore/pdev/functable.h"

namespace {

// What the first GetFuncTable makes (semaphore, pool, glyph set) lives for the process, so the
// module stays loaded from then on: it takes one reference to itself that it never gives back.
// Only a handle of this very module is pinned (one whose GetFuncTable export is this function).
void PinOwnModule(HMODULE hModule) {
  static bool pinned = false;
  if (pinned || hModule == nullptr) return;
  const FARPROC self = reinterpret_cast<FARPROC>(reinterpret_cast<PFN>(&GetFuncTable));
  if (GetProcAddress(hModule, "GetFuncTable") != self) return;
  WCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(hModule, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  pinned = LoadLibraryW(path) == hModule;
}

}  // namespace

COREFUNCTABLE* GetFuncTable(HMODULE hModule) {
  COREFUNCTABLE* table = velq::pscore::CoreGetFuncTable(hModule);
  PinOwnModule(hModule);
  return table;
}

BOOL pdlWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length) {
  return velq::pscore::CoreWriteDev(pdev, ignored, data, length);
}
