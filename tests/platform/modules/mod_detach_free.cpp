// A module that loads a sibling from its attach and frees it, and itself once more, from its
// detach.
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

namespace {
HMODULE self = nullptr;
HMODULE counted = nullptr;
}  // namespace

TEST_MODULE_EXPORT BOOL DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = hinst;
    counted = LoadLibraryW(u"modcounted.DLL");
    ProbeBump("detachfree_attach");
    return counted != nullptr;
  }
  if (reason == DLL_PROCESS_DETACH) {
    BOOL freedSibling = FreeLibrary(counted);
    BOOL freedSelf = FreeLibrary(self);
    ProbeSet("detachfree_results", freedSibling * 10 + freedSelf);
    ProbeBump("detachfree_detach");
  }
  return TRUE;
}
