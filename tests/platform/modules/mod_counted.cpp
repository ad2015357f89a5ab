// A module with DllInitialize that counts its constructor, attach and detach calls.
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

namespace {
// Static construction bumps counted_ctor separately from the attach count, so a test can tell a
// fresh mapping of the module from another attach; attach also records the handle it received and
// the path length GetModuleFileNameW returns at that moment.
struct ConstructorProbe {
  ConstructorProbe() { ProbeBump("counted_ctor"); }
} constructorProbe;
}  // namespace

TEST_MODULE_EXPORT BOOL DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ProbeBump("counted_attach");
    ProbeSet("counted_handle", static_cast<long long>(HandleToValue(hinst)));
    WCHAR name[MAX_PATH];
    ProbeSet("counted_namelen", GetModuleFileNameW(hinst, name, MAX_PATH));
  } else if (reason == DLL_PROCESS_DETACH) {
    ProbeBump("counted_detach");
  }
  return TRUE;
}

TEST_MODULE_EXPORT int ModCountedValue(void) { return 42; }
