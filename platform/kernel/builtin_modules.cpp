// The table of built-in modules: stand-ins for platform libraries, consulted by the loader before
// the file system for bare names.
#include <algorithm>
#include <new>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/internal/loader_path.h"
#include "platform/kernel/internal/loader_state.h"
#include "platform/kernel/module.h"

namespace velq::plat {

namespace {

// The folded key of a bare built-in name, or "" when the name is not a bare file name.
std::u16string BuiltinKey(LPCWSTR name) {
  if (!name || !*name) return std::u16string();
  bool bare = false;
  std::string native = ModuleNameToNative(name, &bare);
  if (!bare || native.empty()) return std::u16string();
  return FoldName(FromUtf8(native));
}

}  // namespace

const BuiltinModule* FindBuiltinLocked(const std::u16string& key) {
  for (const BuiltinModule& b : Loader().builtins)
    if (b.key == key) return &b;
  return nullptr;
}

}  // namespace velq::plat

using namespace velq::plat;

PLATFORM_API BOOL VelqRegisterBuiltinModule(LPCWSTR name, const VELQ_BUILTIN_EXPORT* exports, PDLL_ENTRY entry) {
  try {
    std::u16string key = BuiltinKey(name);
    if (key.empty() || !exports) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    LoaderState& L = Loader();
    std::lock_guard<std::mutex> lock(L.mu);
    if (FindBuiltinLocked(key)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    L.builtins.push_back(BuiltinModule{key, std::u16string(name, WideLength(name)), exports, entry});
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL VelqUnregisterBuiltinModule(LPCWSTR name) {
  try {
    std::u16string key = BuiltinKey(name);
    if (key.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    LoaderState& L = Loader();
    std::lock_guard<std::mutex> lock(L.mu);
    auto it = std::find_if(L.builtins.begin(), L.builtins.end(),
                           [&](const BuiltinModule& b) { return b.key == key; });
    if (it == L.builtins.end()) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    L.builtins.erase(it);  // a loaded instance keeps its own copy of the export table
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
