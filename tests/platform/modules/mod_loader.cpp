// A module that loads other modules on behalf of the test, so that names resolve relative to
// this module's directory. Each result is stored in a volatile before it is returned, so that no
// call to the loader becomes a tail call: the loader finds its caller from the return address,
// and a tail call would make the test program the caller.
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

namespace {
HMODULE volatile lastLoaded = nullptr;
}

TEST_MODULE_EXPORT HMODULE ModLoaderLoad(LPCWSTR name) {
  HMODULE h = LoadLibraryW(name);
  lastLoaded = h;
  return h;
}

TEST_MODULE_EXPORT HMODULE ModLoaderLoadA(LPCSTR name) {
  HMODULE h = LoadLibraryA(name);
  lastLoaded = h;
  return h;
}

TEST_MODULE_EXPORT HMODULE ModLoaderLoadEx(LPCWSTR name, DWORD flags) {
  HMODULE h = LoadLibraryExW(name, nullptr, flags);
  lastLoaded = h;
  return h;
}
