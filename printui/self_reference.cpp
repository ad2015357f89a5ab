// The per-DC self-references.
#include "printui/self_reference.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/module.h"
#include "printui/dll_state.h"

namespace velq::printui {
namespace {

std::mutex gMu;
// One entry per DC that holds a reference: its spooler handle and the handle the load gave.
std::vector<std::pair<HANDLE, HMODULE>>& Holders() {
  static std::vector<std::pair<HANDLE, HMODULE>> holders;
  return holders;
}

}  // namespace

BOOL TakeSelfReference(HANDLE hPrinter) {
  if (hPrinter == nullptr || DriverModule() == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(gMu);
    for (const auto& h : Holders())
      if (h.first == hPrinter) return TRUE;
  }
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(DriverModule(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  HMODULE self = LoadLibraryW(path);
  if (self == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(gMu);
  Holders().emplace_back(hPrinter, self);
  return TRUE;
}

void ReleaseSelfReference(HANDLE hPrinter) {
  HMODULE self = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMu);
    auto& holders = Holders();
    for (auto it = holders.begin(); it != holders.end(); ++it) {
      if (it->first != hPrinter) continue;
      self = it->second;
      holders.erase(it);
      break;
    }
  }
  // The last reference may unload the DLL: nothing of it runs after this call returns.
  if (self != nullptr) FreeLibrary(self);
}

}  // namespace velq::printui
