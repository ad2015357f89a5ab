// PDEVs of the test program's core with the core's resources and the language library as data
// modules, and the escape slots called as GDI calls them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/kernel/module.h"
#include "pscore/escapes/escapes.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {

inline HMODULE DataModule(const std::string& path) {
  const std::u16string wide(path.begin(), path.end());
  return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// A WORD count and the bytes, as the pass-through escapes take them.
inline std::vector<BYTE> Counted(const std::string& data) {
  std::vector<BYTE> v(2 + data.size());
  const WORD n = static_cast<WORD>(data.size());
  std::memcpy(v.data(), &n, 2);
  std::memcpy(v.data() + 2, data.data(), data.size());
  return v;
}

class EscapeTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    core = DataModule(std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL");
    lang = DataModule(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(lang, nullptr);
    GetFuncTable(core);
    velq::test::McbSpec spec;
    spec.langRes = lang;
    UseModel(spec);
  }
  void TearDown() override {
    PdevTest::TearDown();
    GetFuncTable(nullptr);
    FreeLibrary(lang);
    FreeLibrary(core);
  }
  // A PDEV with its document started; pass-through allowed unless told otherwise.
  PDEV* Start(INT passThrough = 1) {
    PDEV* p = Enable();
    if (p == nullptr) return nullptr;
    p->counters.iPassThroughAllowed = passThrough;
    so.dhpdev = reinterpret_cast<DHPDEV>(p);
    EXPECT_TRUE(pdlStartDoc(&so, const_cast<LPWSTR>(u"Escapes"), 1));
    return p;
  }
  ULONG Esc(ULONG iEsc, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    return pdlEscape(&so, iEsc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  ULONG Esc(ULONG iEsc, const std::vector<BYTE>& in) { return Esc(iEsc, in.data(), static_cast<ULONG>(in.size())); }
  ULONG EscDword(ULONG iEsc, DWORD a) { return Esc(iEsc, &a, sizeof a); }
  ULONG EscPair(ULONG iEsc, DWORD a, DWORD b) {
    const DWORD v[2] = {a, b};
    return Esc(iEsc, v, sizeof v);
  }
  ULONG EscWord(ULONG iEsc, WORD a) { return Esc(iEsc, &a, sizeof a); }

  HMODULE core = nullptr;
  HMODULE lang = nullptr;
  SURFOBJ so{};
};

}  // namespace velq::pscore::test
