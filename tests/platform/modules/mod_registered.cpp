// A module without DllInitialize: its entry is registered from a static constructor.
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

namespace {
BOOL RegisteredEntry(HINSTANCE hinst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ProbeBump("registered_attach");
    ProbeSet("registered_handle", static_cast<long long>(HandleToValue(hinst)));
  } else if (reason == DLL_PROCESS_DETACH) {
    ProbeBump("registered_detach");
  }
  return TRUE;
}
}  // namespace

VELQ_MODULE_ENTRY(RegisteredEntry)

TEST_MODULE_EXPORT int ModRegisteredValue(void) { return 7; }
