// A program that loads a module by bare name: the name resolves in the program's own directory.
#include <cstdio>

#include "platform/base/errors.h"
#include "platform/kernel/module.h"

int main() {
  HMODULE h = LoadLibraryA("MODSIBLING.dll");
  if (!h) {
    std::fprintf(stdout, "error=%u\n", GetLastError());
    return 1;
  }
  auto where = reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(h, "ModSiblingWhere")));
  std::fprintf(stdout, "where=%s\n", where ? where() : "?");
  FreeLibrary(h);
  return 0;
}
