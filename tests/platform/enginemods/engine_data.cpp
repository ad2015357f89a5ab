// A module that the engine loads for its resources only. Its code marks the process when it runs
// (a static constructor and the module entry), so a test can tell that it never did.
#include <cstdlib>

#include "platform/kernel/module.h"

namespace {
struct RunMark {
  RunMark() { setenv("VELQ_ENGINE_DATA_RAN", "constructor", 1); }
} runMark;
}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllInitialize(HINSTANCE, DWORD, LPVOID);
extern "C" BOOL DllInitialize(HINSTANCE, DWORD, LPVOID) {
  setenv("VELQ_ENGINE_DATA_RAN", "entry", 1);
  return TRUE;
}
