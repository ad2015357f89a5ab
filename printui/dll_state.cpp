// The printer interface DLL's entry, its block cache and its module loader.
#include "printui/dll_state.h"

#include "model/evaluate.h"
#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "printui/ui_wrappers.h"

namespace velq::printui {
namespace {

// A directory and a file name together stay below this many characters.
constexpr int kPathLimit = 259;

HMODULE gDriverDll = nullptr;
CRITICAL_SECTION gMcbList;
bool gAttached = false;
_MCB* gCache[kCacheSlots] = {};

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

void FreeModule(HMODULE m) {
  if (m != nullptr) FreeLibrary(m);
}

// What a block loaded, then the block.
void ReleaseBlock(_MCB* block) {
  FreeModule(block->hUIModule);
  FreeModule(block->hLangRes);
  FreeModule(block->hFontRes);
  const ADDONENTRY* addOns = McbAddOns(block);
  for (INT i = 0; i < block->iNumberOfAddOns; ++i) FreeModule(addOns[i].hAddOn);
  GlobalFree(block);
}

void Attach(HMODULE hModule) {
  if (gAttached) return;
  gDriverDll = hModule;
  InitializeCriticalSection(&gMcbList);
  gAttached = true;
  BindUiEvaluator();
  ModelInitializeCallBack(hModule);
}

void Detach(HMODULE hModule) {
  if (!gAttached) return;
  EnterCriticalSection(&gMcbList);
  for (_MCB*& block : gCache) {
    if (block == nullptr) continue;
    ReleaseBlock(block);
    block = nullptr;
  }
  LeaveCriticalSection(&gMcbList);
  DeleteCriticalSection(&gMcbList);
  gAttached = false;
  // Nothing here loads the halftone library; when its order does, it is freed here, once.
  BindEvaluateDependencies(nullptr);
  ModelInitializeCallBack(hModule);
  gDriverDll = nullptr;
}

}  // namespace

BOOL DllEntry(HMODULE hModule, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Attach(hModule);
  if (reason == DLL_PROCESS_DETACH) Detach(hModule);
  return TRUE;
}

HMODULE DriverModule() { return gDriverDll; }

LPCRITICAL_SECTION McbListLock() { return gAttached ? &gMcbList : nullptr; }

_MCB** CacheSlot(INT modelIndex) {
  if (modelIndex < 0 || modelIndex >= kCacheSlots) return nullptr;
  return &gCache[modelIndex];
}

HMODULE LibLoadImage(LPCWSTR fileName) {
  if (fileName == nullptr || fileName[0] == 0 || gDriverDll == nullptr) return nullptr;
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(gDriverDll, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (IsSeparator(path[i])) cut = i + 1;
  const int nameLength = lstrlenW(fileName);
  if (static_cast<int>(cut) + nameLength >= kPathLimit) return nullptr;
  lstrcpynW(path + cut, fileName, MAX_PATH - static_cast<int>(cut));
  return LoadLibraryW(path);
}

}  // namespace velq::printui
