// The resource test module. Its static constructor and its entry leave marks in the process
// environment, so that a test can tell whether a load ran any of its code.
#include <cstdlib>

#include "platform/kernel/module.h"

#define RES_TEST_EXPORT extern "C" __attribute__((visibility("default")))

RES_TEST_EXPORT BOOL DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID reserved);
RES_TEST_EXPORT int ResTestAttachCount(void);

namespace {
int attaches = 0;
struct ConstructorMark {
  ConstructorMark() { setenv("VELQ_RESTEST_CONSTRUCTED", "1", 1); }
} constructorMark;
}  // namespace

BOOL DllInitialize(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++attaches;
    setenv("VELQ_RESTEST_ATTACHED", "1", 1);
  }
  return TRUE;
}

int ResTestAttachCount(void) { return attaches; }
