// The loader's own state: the list of loaded modules, the table of built-in modules and the two
// locks that guard them. For the kernel area's module files only.
//
// Locking: loadMu (recursive) serialises every load and free, and is held across dlopen, the
// module entries and dlclose, so that a constructor or an entry may load or free modules on the
// same thread. mu guards the lists and the mutable fields of the records; it is held briefly and
// never while calling into the dynamic linker or into module code. Readers (GetProcAddress,
// GetModuleFileNameW, GetModuleHandleW) take mu only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/internal/module_record.h"
#include "platform/kernel/module.h"

namespace velq::plat {

enum class ModuleState { Loading, Ready, Unloading };

struct LoadedModule : ModuleRecord {
  // Identity: the file (device and inode) for file loads, the folded name for built-ins.
  dev_t dev = 0;
  ino_t ino = 0;
  std::u16string builtinKey;
  bool program = false;  // the main executable: never unloaded
  HMODULE handle = nullptr;

  // Guarded by LoaderState::mu.
  int refs = 0;
  ModuleState state = ModuleState::Loading;
  PDLL_ENTRY entry = nullptr;
  std::vector<std::pair<std::string, FARPROC>> exports;  // a built-in's export table

  ~LoadedModule() override = default;
};

struct BuiltinModule {
  std::u16string key;   // folded name
  std::u16string name;  // as registered
  const VELQ_BUILTIN_EXPORT* exports = nullptr;
  PDLL_ENTRY entry = nullptr;
};

struct LoaderState {
  std::recursive_mutex loadMu;
  std::mutex mu;
  std::vector<std::shared_ptr<LoadedModule>> modules;  // in load order
  std::vector<BuiltinModule> builtins;
  std::shared_ptr<LoadedModule> programRecord;  // made on first use
};

// The process-wide loader state (never destroyed, so that modules kept for the life of the
// process stay reachable).
LoaderState& Loader();

// The record of a module handle, or nullptr (sets no error).
std::shared_ptr<LoadedModule> FindLoaded(HMODULE h);

// The program's own record, made on first use. Call with Loader().mu held.
std::shared_ptr<LoadedModule> ProgramRecordLocked();

// The built-in entry for a folded name, or nullptr. Call with Loader().mu held.
const BuiltinModule* FindBuiltinLocked(const std::u16string& key);

// The address of an exported symbol defined in the object of dlopen handle dl itself (not in one
// of its dependencies), or nullptr. Call without Loader().mu held.
void* ModuleSymbol(void* dl, const char* name);

// The dlopen handle of the main executable. Call without Loader().mu held.
void* ProgramDl();

// Maps a whole file read-only into rec (image, imageSize, dev, ino) and checks that it is an ELF
// module. Returns ERROR_SUCCESS or the load error (ERROR_MOD_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ERROR_NOT_ENOUGH_MEMORY).
DWORD MapModuleImage(const std::string& path, LoadedModule& rec);

}  // namespace velq::plat
