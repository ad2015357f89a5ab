// What a module handle tells: its exports (GetProcAddress), its file name and the handle of a
// loaded module by name, and the program's own record.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/base/strings.h"
#include "platform/kernel/internal/loader_path.h"
#include "platform/kernel/internal/loader_state.h"
#include "platform/kernel/module.h"

namespace velq::plat {

namespace {

// Copies a name into the caller's buffer the platform's way: on a short buffer nSize - 1
// characters and a NUL, the result nSize and ERROR_INSUFFICIENT_BUFFER.
template <typename Ch>
DWORD CopyName(const std::basic_string<Ch>& name, Ch* buf, DWORD nSize) {
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (name.size() < nSize) {
    std::memcpy(buf, name.data(), name.size() * sizeof(Ch));
    buf[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(buf, name.data(), (nSize - 1) * sizeof(Ch));
  buf[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

// The file name of a module handle (NULL: the program), or false with the last error set.
bool ModulePath(HMODULE h, std::string* path) {
  if (!h) {
    std::lock_guard<std::mutex> lock(Loader().mu);
    *path = ProgramRecordLocked()->path;
  } else {
    std::shared_ptr<LoadedModule> rec = FindLoaded(h);
    if (!rec) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    *path = rec->path;  // fixed before the handle was published
  }
  return true;
}

// A UTF-8 path in the ANSI code page (1252); characters outside it become "?".
std::string AnsiPath(const std::string& path) {
  std::u16string wide = FromUtf8(path);
  if (wide.empty()) return std::string();
  int len = static_cast<int>(wide.size());
  std::string out(static_cast<size_t>(len), '\0');  // one byte per UTF-16 unit at most
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), len, out.data(), len, nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::u16string FoldedBaseName(const LoadedModule& rec) {
  if (rec.builtin) return rec.builtinKey;
  size_t cut = rec.path.find_last_of('/');
  return FoldName(FromUtf8(cut == std::string::npos ? rec.path : rec.path.substr(cut + 1)));
}

}  // namespace

void* ModuleSymbol(void* dl, const char* name) {
  if (!dl || !name) return nullptr;
  struct link_map* own = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
  dlerror();
  void* p = dlsym(dl, name);
  if (!p) return nullptr;
  // dlsym also searches the module's dependencies: only the module's own exports count.
  Dl_info info{};
  struct link_map* owner = nullptr;
  if (!dladdr1(p, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != own) return nullptr;
  return p;
}

void* ProgramDl() {
  static void* self = dlopen(nullptr, RTLD_NOW);
  return self;
}

std::shared_ptr<LoadedModule> ProgramRecordLocked() {
  LoaderState& L = Loader();
  if (L.programRecord) return L.programRecord;
  auto rec = std::make_shared<LoadedModule>();
  rec->program = true;
  rec->path = ProgramPath();
  MapModuleImage(rec->path, *rec);  // without an image the program still has a handle
  rec->refs = 1;
  rec->state = ModuleState::Ready;
  HANDLE h = HandleTable::Instance().Insert(HandleKind::Module, rec);
  if (!h) throw std::bad_alloc();
  rec->handle = static_cast<HMODULE>(h);
  L.modules.push_back(rec);
  L.programRecord = rec;
  return rec;
}

}  // namespace velq::plat

using namespace velq::plat;

PLATFORM_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  try {
    std::shared_ptr<LoadedModule> rec;
    if (!hModule) {
      std::lock_guard<std::mutex> lock(Loader().mu);
      rec = ProgramRecordLocked();
    } else {
      rec = FindLoaded(hModule);
    }
    if (!rec || rec->dataOnly) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // An ordinal travels in the pointer value; the only one a module has is 1, its entry.
    const char* symbol = lpProcName;
    if (IS_INTRESOURCE(lpProcName)) {
      if (reinterpret_cast<ULONG_PTR>(lpProcName) != 1) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
      symbol = "DllInitialize";
    }
    void* dl = nullptr;
    {
      std::lock_guard<std::mutex> lock(Loader().mu);
      if (rec->builtin) {
        for (const auto& e : rec->exports)
          if (e.first == symbol) return e.second;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
      dl = rec->dl;
    }
    if (rec->program) dl = ProgramDl();
    void* p = ModuleSymbol(dl, symbol);
    if (!p) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

PLATFORM_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  try {
    std::string path;
    if (!ModulePath(hModule, &path)) return 0;
    return CopyName(FromUtf8(path), lpFilename, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  try {
    std::string path;
    if (!ModulePath(hModule, &path)) return 0;
    return CopyName(AnsiPath(path), lpFilename, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  try {
    LoaderState& L = Loader();
    if (!lpModuleName) {
      std::lock_guard<std::mutex> lock(L.mu);
      return ProgramRecordLocked()->handle;
    }
    bool bare = false;
    std::string native = ModuleNameToNative(lpModuleName, &bare);
    std::u16string key;
    struct stat st{};
    bool haveFile = false;
    if (bare) {
      key = FoldName(FromUtf8(native));
    } else if (!native.empty() && native[0] == '/') {
      std::string file;
      haveFile = ResolveModuleFile(std::string(), native, &file) == ERROR_SUCCESS && stat(file.c_str(), &st) == 0;
    }
    std::lock_guard<std::mutex> lock(L.mu);
    ProgramRecordLocked();
    // Modules loaded as code first, then data files.
    for (bool dataPass : {false, true}) {
      for (const auto& rec : L.modules) {
        if (rec->dataOnly != dataPass) continue;
        bool match = bare ? FoldedBaseName(*rec) == key
                          : haveFile && !rec->builtin && rec->image && rec->dev == st.st_dev && rec->ino == st.st_ino;
        if (match) return rec->handle;
      }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
