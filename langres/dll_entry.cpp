// The language library's only code: its entry point, which keeps the library's module handle.
// The library is built without imports, so nothing here may call into another library.
#include "platform/base/types.h"
#include "platform/kernel/module.h"

extern "C" __attribute__((visibility("default"))) BOOL DllInitialize(HINSTANCE hinstDLL, DWORD fdwReason,
                                                                     LPVOID lpvReserved);

namespace {
// The library's one global: its module handle, stored at process attach.
[[gnu::used]] HINSTANCE libraryModule = nullptr;
}  // namespace

BOOL DllInitialize(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_ATTACH) libraryModule = hinstDLL;
  return TRUE;
}
