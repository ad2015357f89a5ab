// The family-A language library as the langres suites open it: a data load of the built file
// (no code runs), kept for the test program's life.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/kernel/module.h"

namespace velq::langres::test {

inline const std::string& LibraryPath() {
  static const std::string path = std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL";
  return path;
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline LPCWSTR W(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

inline HMODULE Library() {
  static HMODULE module = [] {
    std::u16string path = Wide(LibraryPath());
    return LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return module;
}

}  // namespace velq::langres::test
