// A module whose attach fails.
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

// Counts its attach before refusing it with FALSE; a separate detach counter shows whether detach
// follows the refusal.
TEST_MODULE_EXPORT BOOL DllInitialize(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ProbeBump("failattach_attach");
    return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) ProbeBump("failattach_detach");
  return TRUE;
}
