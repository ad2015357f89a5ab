// Helpers for the loader's tests: where the test modules are, loads by path, probes and the
// dynamic linker's own view of what is loaded.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "tests/platform/modules/probe.h"

namespace modtest {

inline std::string ModuleDir() { return VELQ_TEST_MODULE_DIR; }
inline std::string ModulePath(const std::string& relative) { return ModuleDir() + "/" + relative; }
inline std::u16string W(const std::string& utf8) { return velq::plat::FromUtf8(utf8); }
inline HMODULE Load(const std::string& path) { return LoadLibraryW(W(path).c_str()); }

template <typename F>
F Proc(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

// Whether the dynamic linker has the file open (its code is mapped).
inline bool Resident(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

inline std::string FileNameOf(HMODULE h) {
  WCHAR buf[2048];
  DWORD n = GetModuleFileNameW(h, buf, 2048);
  return velq::plat::ToUtf8(std::u16string_view(buf, n));
}

inline void ResetProbes(std::initializer_list<const char*> names) {
  for (const char* n : names) unsetenv(ProbeVariable(n).c_str());
}

// Runs a block with another current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) {
    char buf[4096];
    saved_ = getcwd(buf, sizeof buf) ? buf : "/";
    ok_ = chdir(dir.c_str()) == 0;
  }
  ~CurrentDirectory() {
    if (chdir(saved_.c_str()) != 0) saved_.clear();
  }
  bool ok() const { return ok_; }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace modtest
