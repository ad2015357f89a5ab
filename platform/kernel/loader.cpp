// The module loader: LoadLibrary*, FreeLibrary and the module entries.
//
// A code load maps the file, checks its headers and dynamic tables (elf_image_check.h), opens it
// with dlopen(RTLD_NOW | RTLD_LOCAL) and calls the entry for process attach; the last FreeLibrary calls it for detach and closes the module. A data-file
// load only maps the file. The same file loaded again in the same way gives the same handle and
// takes a reference. See loader_state.h for the locks.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/base/strings.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/internal/elf_image_check.h"
#include "platform/kernel/internal/loader_path.h"
#include "platform/kernel/internal/loader_state.h"
#include "platform/kernel/module.h"

namespace velq::plat {

namespace {

constexpr DWORD kDataFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
constexpr DWORD kKnownFlags = kDataFlags | LOAD_WITH_ALTERED_SEARCH_PATH;

// Entries registered by static constructors while one dlopen of ours runs on this thread. A
// constructor that loads another module pushes a frame of its own.
struct Registration {
  PDLL_ENTRY entry;
  std::string file;  // the object that holds the entry, as the dynamic linker names it
};
struct LoadingFrame {
  LoadingFrame* prev = nullptr;
  std::vector<Registration> regs;
};
thread_local LoadingFrame* tLoading = nullptr;

struct FrameScope {
  LoadingFrame frame;
  FrameScope() {
    frame.prev = tLoading;
    tLoading = &frame;
  }
  ~FrameScope() { tLoading = frame.prev; }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;
};

BOOL CallEntry(PDLL_ENTRY entry, HMODULE h, DWORD reason) {
  if (!entry) return TRUE;
  try {
    return entry(h, reason, nullptr);
  } catch (...) {
    return FALSE;
  }
}

DWORD DlopenError(const char* message) {
  std::string m = message ? message : "";
  if (m.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  if (m.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// A new reference to a loaded record, or nullptr when it is being unloaded (mu held).
HMODULE TakeRefLocked(LoadedModule& rec) {
  if (rec.state == ModuleState::Unloading) {
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  ++rec.refs;
  return rec.handle;
}

std::shared_ptr<LoadedModule> FindFileLocked(dev_t dev, ino_t ino, bool dataOnly) {
  for (const auto& rec : Loader().modules)
    if (!rec->builtin && rec->image && rec->dataOnly == dataOnly && rec->dev == dev && rec->ino == ino) return rec;
  return nullptr;
}

// Gives rec a handle and puts it on the list (mu held). False when the handle table is full.
bool PublishLocked(const std::shared_ptr<LoadedModule>& rec) {
  HANDLE h = HandleTable::Instance().Insert(HandleKind::Module, rec);
  if (!h) return false;
  rec->handle = static_cast<HMODULE>(h);
  Loader().modules.push_back(rec);
  return true;
}

// Takes rec off the list and closes its handle (the record itself dies with its last holder).
void Retract(const std::shared_ptr<LoadedModule>& rec) {
  LoaderState& L = Loader();
  std::shared_ptr<KernelObject> removed;
  {
    std::lock_guard<std::mutex> lock(L.mu);
    L.modules.erase(std::remove(L.modules.begin(), L.modules.end(), rec), L.modules.end());
    removed = HandleTable::Instance().Remove(rec->handle, KindMask(HandleKind::Module));
  }
}

// Runs the entry of a freshly published record for process attach (loadMu held, mu not). On
// FALSE the entry is called for detach, as the platform does, and the load fails.
HMODULE Attach(const std::shared_ptr<LoadedModule>& rec, PDLL_ENTRY entry) {
  LoaderState& L = Loader();
  if (CallEntry(entry, rec->handle, DLL_PROCESS_ATTACH)) {
    std::lock_guard<std::mutex> lock(L.mu);
    rec->state = ModuleState::Ready;
    return rec->handle;
  }
  void* dl;
  {
    std::lock_guard<std::mutex> lock(L.mu);
    rec->state = ModuleState::Unloading;
    dl = rec->dl;
  }
  CallEntry(entry, rec->handle, DLL_PROCESS_DETACH);
  Retract(rec);
  if (dl) dlclose(dl);
  SetLastError(ERROR_DLL_INIT_FAILED);
  return nullptr;
}

// The built-in module named by key: found is false when the table has no such name.
HMODULE LoadBuiltin(const std::u16string& key, bool* found) {
  LoaderState& L = Loader();
  std::shared_ptr<LoadedModule> rec;
  PDLL_ENTRY entry;
  {
    std::lock_guard<std::mutex> lock(L.mu);
    for (const auto& r : L.modules)
      if (r->builtin && r->builtinKey == key) {
        *found = true;
        return TakeRefLocked(*r);
      }
    const BuiltinModule* b = FindBuiltinLocked(key);
    if (!b) {
      *found = false;
      return nullptr;
    }
    *found = true;
    rec = std::make_shared<LoadedModule>();
    rec->builtin = true;
    rec->builtinKey = key;
    rec->path = SystemRoot() + "/" + ToUtf8(b->name.c_str());
    for (const VELQ_BUILTIN_EXPORT* e = b->exports; e->name; ++e) rec->exports.emplace_back(e->name, e->proc);
    rec->entry = entry = b->entry;
    rec->refs = 1;
    if (!PublishLocked(rec)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return Attach(rec, entry);
}

HMODULE LoadDataFile(const std::string& path) {
  LoaderState& L = Loader();
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    std::lock_guard<std::mutex> lock(L.mu);
    if (auto rec = FindFileLocked(st.st_dev, st.st_ino, true)) return TakeRefLocked(*rec);
  }
  auto rec = std::make_shared<LoadedModule>();
  rec->path = path;
  rec->dataOnly = true;
  if (DWORD err = MapModuleImage(path, *rec)) {
    SetLastError(err);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(L.mu);
  if (auto other = FindFileLocked(rec->dev, rec->ino, true)) return TakeRefLocked(*other);
  rec->refs = 1;
  rec->state = ModuleState::Ready;
  if (!PublishLocked(rec)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return rec->handle;
}

HMODULE LoadCodeFile(const std::string& path) {
  LoaderState& L = Loader();
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    std::lock_guard<std::mutex> lock(L.mu);
    ProgramRecordLocked();  // a load of the program's own file finds its record
    if (auto rec = FindFileLocked(st.st_dev, st.st_ino, false)) return TakeRefLocked(*rec);
  }
  auto rec = std::make_shared<LoadedModule>();
  rec->path = path;
  if (DWORD err = MapModuleImage(path, *rec)) {
    SetLastError(err);
    return nullptr;
  }
  // The dynamic linker trusts the file's headers and tables; a damaged file must fail here.
  if (DWORD err = CheckCodeImage(rec->image, rec->imageSize)) {
    SetLastError(err);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(L.mu);
    // The identity of the file actually mapped (it may have been replaced since the stat).
    if (auto other = FindFileLocked(rec->dev, rec->ino, false)) return TakeRefLocked(*other);
    rec->refs = 1;
    if (!PublishLocked(rec)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }

  void* dl;
  std::vector<Registration> regs;
  {
    FrameScope scope;
    dlerror();
    dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    regs.swap(scope.frame.regs);
  }
  if (!dl) {
    DWORD err = DlopenError(dlerror());
    Retract(rec);
    SetLastError(err);
    return nullptr;
  }

  // The dynamic linker hands out one object per name: a file replaced under a loaded module's
  // name gives the loaded module, which keeps its record.
  bool folded = false;
  HMODULE foldedHandle = nullptr;
  {
    std::lock_guard<std::mutex> lock(L.mu);
    for (const auto& other : L.modules) {
      if (other == rec || other->dl != dl) continue;
      folded = true;
      foldedHandle = TakeRefLocked(*other);
      break;
    }
  }
  if (folded) {
    dlclose(dl);  // the reference that this dlopen took
    Retract(rec);
    return foldedHandle;
  }

  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  PDLL_ENTRY entry = reinterpret_cast<PDLL_ENTRY>(ModuleSymbol(dl, "DllInitialize"));
  if (!entry && map && map->l_name) {
    for (const Registration& r : regs)
      if (r.file == map->l_name) {
        entry = r.entry;
        break;
      }
  }
  {
    std::lock_guard<std::mutex> lock(L.mu);
    rec->dl = dl;
    rec->entry = entry;
  }
  return Attach(rec, entry);
}

BOOL FreeModule(HMODULE h) {
  LoaderState& L = Loader();
  std::lock_guard<std::recursive_mutex> load(L.loadMu);
  std::shared_ptr<LoadedModule> rec = FindLoaded(h);
  if (!rec) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  PDLL_ENTRY entry;
  void* dl;
  {
    std::lock_guard<std::mutex> lock(L.mu);
    // The program stays; a module already on its way out (a detach that frees its own module
    // again) is left to the free that is unloading it.
    if (rec->program || rec->state == ModuleState::Unloading) return TRUE;
    if (rec->refs > 1) {
      --rec->refs;
      return TRUE;
    }
    if (rec->state == ModuleState::Loading) {
      // The last reference belongs to the load still running (an attach freeing its own module).
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    rec->refs = 0;
    rec->state = ModuleState::Unloading;
    entry = rec->entry;
    dl = rec->dl;
  }
  CallEntry(entry, rec->handle, DLL_PROCESS_DETACH);
  Retract(rec);
  if (dl) dlclose(dl);
  return TRUE;
}

}  // namespace

HMODULE LoadModuleFrom(const void* callerAddress, LPCWSTR path, DWORD flags) {
  try {
    if (!path || !*path || (flags & ~kKnownFlags) != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    bool data = (flags & kDataFlags) != 0;
    bool bare = false;
    std::string native = ModuleNameToNative(path, &bare);
    if (native.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    LoaderState& L = Loader();
    std::lock_guard<std::recursive_mutex> load(L.loadMu);
    if (bare && !data) {
      bool found = false;
      HMODULE h = LoadBuiltin(FoldName(FromUtf8(native)), &found);
      if (found) return h;
    }
    std::string base = native[0] == '/' ? std::string() : CallerDirectory(callerAddress);
    std::string file;
    if (DWORD err = ResolveModuleFile(base, native, &file)) {
      SetLastError(err);
      return nullptr;
    }
    return data ? LoadDataFile(file) : LoadCodeFile(file);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

}  // namespace velq::plat

using velq::plat::LoadModuleFrom;

namespace {
// The address of the call instruction that entered the loader, inside the calling module.
inline const void* CallSite(void* returnAddress) { return static_cast<const char*>(returnAddress) - 1; }

// An ANSI (code page 1252) module name in UTF-16.
std::u16string WideName(LPCSTR name) {
  int len = static_cast<int>(std::strlen(name));
  std::u16string out(static_cast<size_t>(len), u'\0');
  int n = len ? MultiByteToWideChar(CP_ACP, 0, name, len, out.data(), len) : 0;
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}
}  // namespace

PLATFORM_API __attribute__((noinline)) HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  const void* caller = CallSite(__builtin_return_address(0));
  if (hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadModuleFrom(caller, lpLibFileName, dwFlags);
}

PLATFORM_API __attribute__((noinline)) HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  return LoadModuleFrom(CallSite(__builtin_return_address(0)), lpLibFileName, 0);
}

PLATFORM_API __attribute__((noinline)) HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  const void* caller = CallSite(__builtin_return_address(0));
  if (hFile || !lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::u16string wide = WideName(lpLibFileName);
    return LoadModuleFrom(caller, wide.c_str(), dwFlags);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

PLATFORM_API __attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  const void* caller = CallSite(__builtin_return_address(0));
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::u16string wide = WideName(lpLibFileName);
    return LoadModuleFrom(caller, wide.c_str(), 0);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

PLATFORM_API BOOL FreeLibrary(HMODULE hLibModule) {
  try {
    return velq::plat::FreeModule(hLibModule);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API void VelqRegisterModuleEntry(PDLL_ENTRY entry) {
  using velq::plat::tLoading;
  if (!entry || !tLoading) return;  // only while one of our loads runs on this thread
  try {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(entry), &info) || !info.dli_fname) return;
    tLoading->regs.push_back({entry, info.dli_fname});
  } catch (...) {
  }
}
