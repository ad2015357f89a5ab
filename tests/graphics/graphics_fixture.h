// The graphics DLL's code linked into the test, over made-up models whose module tables name the
// test-only cores of tests/graphics/modules (found in the test module folder), and the driver
// enabled as GDI enables it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/dispatch_table.h"
#include "graphics/driver_state.h"
#include "model/modeldata.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "pscore/pdev/pdev_header.h"
#include "tests/graphics/modules/test_cores.h"

namespace velq::test {

inline constexpr char16_t kTestCore[] = u"GfxTestCore.DLL";
inline constexpr char16_t kTestJf[] = u"GfxTestJf.DLL";
inline constexpr char16_t kTestAddOn[] = u"GfxTestAddOn.DLL";

// What a made-up model's module table names.
struct ModelSpec {
  const char16_t* name = u"TEST MODEL";
  const char16_t* core = kTestCore;    // row 5
  const char16_t* jf = nullptr;        // row 8
  bool jfDescriptor = true;            // aMarlipData[index] set
  const char16_t* addOn = nullptr;     // row 20 (nullptr: none)
  const char16_t* reserved = nullptr;  // row 7
  bool overlay = false;                // the model data carry an overlay descriptor
};

// A device-name table of up to three made-up models: each a copy of the first family-A record
// with a module table of its own.
class TestModelTable {
 public:
  explicit TestModelTable(const std::vector<ModelSpec>& specs) : count_(static_cast<INT>(specs.size())) {
    for (INT m = 0; m < count_; ++m) {
      const ModelSpec& s = specs[static_cast<size_t>(m)];
      for (INT r = 0; r < kRows; ++r)
        modules_[m][r] = r < ModelData0.iNumModules ? ModelData0.lpModules[r] : MODULEENTRY{};
      modules_[m][1].pszFileName = nullptr;  // the test folder has no language library
      modules_[m][5].pszFileName = s.core;
      modules_[m][7] = {s.reserved, nullptr, 7, -1, nullptr};
      modules_[m][8] = {s.jf, descriptors_, 8, 768, nullptr};
      modules_[m][20].pszFileName = s.addOn;
      modules_[m][21].pszFileName = nullptr;
      descriptors_[m] = s.jfDescriptor ? reinterpret_cast<const JFDATA*>(&descriptorData_[m]) : nullptr;
      models_[m] = ModelData0;
      models_[m].lpModules = modules_[m];
      models_[m].iNumModules = kRows;
      if (s.overlay) models_[m].lpOverlayDescriptor = &descriptorData_[m];
      table_[m] = {};
      for (size_t i = 0; i < 31 && s.name[i] != 0; ++i) table_[m].szDeviceName[i] = s.name[i];
      table_[m].lpModelData = &models_[m];
    }
  }
  const DEVICENAMEENTRY* table() const { return table_; }
  INT count() const { return count_; }

 private:
  static constexpr INT kRows = 22;
  INT count_;
  MODULEENTRY modules_[3][kRows];
  MODELDATA models_[3];
  DEVICENAMEENTRY table_[3];
  const JFDATA* descriptors_[3] = {};
  alignas(8) unsigned char descriptorData_[3][16] = {};
};

// The three models most suites use: with a job-finishing core, with one whose file is missing,
// and without one.
inline std::vector<ModelSpec> StandardModels() {
  ModelSpec jf{u"TEST JF", kTestCore, kTestJf};
  ModelSpec absent{u"TEST ABSENT JF", kTestCore, u"GfxMissingJf.DLL"};
  ModelSpec plain{u"TEST PLAIN", kTestCore, nullptr, false};
  return {jf, absent, plain};
}

inline CoreLog* LogOf(const char16_t* module, const char* exportName) {
  const std::u16string path = plat::FromUtf8(VELQ_TEST_MODULE_DIR "/") + module;
  HMODULE h = LoadLibraryW(path.c_str());  // the same module the driver loaded: a reference more
  if (h == nullptr) return nullptr;
  auto log = reinterpret_cast<PFN_TESTCORELOG>(reinterpret_cast<void (*)()>(GetProcAddress(h, exportName)));
  return log != nullptr ? log() : nullptr;
}

class GraphicsTest : public ::testing::Test {
 protected:
  explicit GraphicsTest(std::vector<ModelSpec> specs = StandardModels()) : models_(specs) {}

  void SetUp() override {
    // The slots the test core fills, for the whole test (every GetFuncTable reads them).
    if (coreSlots_ != nullptr)
      setenv("VELQ_TEST_CORE_SLOTS", coreSlots_, 1);
    else
      unsetenv("VELQ_TEST_CORE_SLOTS");
    ASSERT_TRUE(graphics::SetDriverDirectory(plat::FromUtf8(VELQ_TEST_MODULE_DIR).c_str()));
    graphics::SetModelTableForTesting(models_.table(), models_.count());
    ASSERT_TRUE(graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &ded_));
    core_ = LogOf(kTestCore, kTestCoreLogExport);
    jf_ = LogOf(kTestJf, kTestJfLogExport);
    ASSERT_NE(core_, nullptr);
    ASSERT_NE(jf_, nullptr);
    ClearLogs();
  }
  void TearDown() override {
    for (DHPDEV p : live_) Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(p);
    graphics::SetModelTableForTesting(nullptr, 0);
    unsetenv("VELQ_TEST_CORE_SLOTS");
  }

  void ClearLogs() {
    std::memset(core_, 0, sizeof *core_);
    std::memset(jf_, 0, sizeof *jf_);
  }

  // The hook GDI was handed for a DDI function, or NULL.
  PFN Hook(ULONG index) const {
    for (ULONG i = 0; i < ded_.c; ++i)
      if (ded_.pdrvfn[i].iFunc == index) return ded_.pdrvfn[i].pfn;
    return nullptr;
  }
  template <typename F>
  F Fn(ULONG index) const {
    return reinterpret_cast<F>(Hook(index));
  }

  // A PDEV made through the DrvEnablePDEV hook (disabled at the end of the test).
  DHPDEV Enable(const char16_t* device, DEVMODEW* pdm = nullptr) {
    using Enable = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
    std::u16string name = device != nullptr ? device : u"";
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV p = Fn<Enable>(INDEX_DrvEnablePDEV)(pdm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                                               sizeof devinfo, &devinfo, nullptr,
                                               device != nullptr ? name.data() : nullptr, nullptr);
    if (p != nullptr) live_.push_back(p);
    return p;
  }
  void Disable(DHPDEV p) {
    Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(p);
    std::erase(live_, p);
  }

  static PDEVHEADER* Header(DHPDEV p) { return reinterpret_cast<PDEVHEADER*>(p); }
  // The PDEV's settings copy.
  static _CDEVMODE* Settings(DHPDEV p) {
    return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(p) + Header(p)->iDevmodeOffset);
  }

  // The core calls recorded for a slot.
  static std::vector<CoreCall> CallsOf(const CoreLog* log, int slot) {
    std::vector<CoreCall> out;
    for (int i = 0; i < log->count; ++i)
      if (log->calls[i].slot == slot) out.push_back(log->calls[i]);
    return out;
  }

  const char* coreSlots_ = nullptr;
  TestModelTable models_;
  DRVENABLEDATA ded_{};
  CoreLog* core_ = nullptr;
  CoreLog* jf_ = nullptr;
  std::vector<DHPDEV> live_;
};

}  // namespace velq::test
