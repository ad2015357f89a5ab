// The family-B language library as the langres suites open it: a data load of the built file in
// the family-B driver directory (no code runs), kept for the test program's life.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/kernel/module.h"
#include "tests/langres/velq2t1_library.h"

namespace velq::langres::test {

inline const std::string& FamilyBLibraryPath() {
  static const std::string path = std::string(VELQ_DRIVER_DIR_B) + "/Velq5t1.DLL";
  return path;
}

inline HMODULE FamilyBLibrary() {
  static HMODULE module = [] {
    std::u16string path = Wide(FamilyBLibraryPath());
    return LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return module;
}

}  // namespace velq::langres::test
