// A driver folder of the printer interface DLL for the tests: a copy of Velq2t4.DLL and of the
// language library, the test UI core under the UI core's file name, the test add-on under the UI
// add-on's file name, and the recording graphics DLL; a spool root and a registry of their own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/devmode.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler.h"
#include "tests/printui/modules/test_modules.h"
#include "tests/support/scratch_dir.h"

namespace velq::test {

inline constexpr char16_t kUiDll[] = u"Velq2t4.DLL";
inline constexpr char16_t kUiCoreFile[] = u"Velq2t3.DLL";
inline constexpr char16_t kLanguageFile[] = u"Velq2t1.DLL";
inline constexpr char16_t kUiAddOnFile[] = u"Velq2tZU.DLL";
inline constexpr char16_t kTraceDriverFile[] = u"TraceDrv.DLL";

struct FolderSpec {
  bool uiCore = true;
  bool addOn = true;
};

class PrintUiFolderTest : public ::testing::Test {
 protected:
  explicit PrintUiFolderTest(FolderSpec spec = {}) : spec_(spec) {}

  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("printui");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    unsetenv("VELQ_GDI_SCRIPT");
    unsetenv("VELQ_GDI_TRACE");
    dir_ = *scratch_ / "driver";
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    Copy(VELQ_DRIVER_DIR_A "/Velq2t4.DLL", "Velq2t4.DLL");
    Copy(VELQ_DRIVER_DIR_A "/Velq2t1.DLL", "Velq2t1.DLL");
    Copy(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", "TraceDrv.DLL");
    if (spec_.uiCore) Copy(VELQ_TEST_MODULE_DIR "/PuiTestCore.DLL", "Velq2t3.DLL");
    if (spec_.addOn) Copy(VELQ_TEST_MODULE_DIR "/PuiTestAddOn.DLL", "Velq2tZU.DLL");
  }
  void TearDown() override {
    for (HMODULE m : held_) FreeLibrary(m);
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_GDI_SCRIPT", "VELQ_GDI_TRACE"}) unsetenv(v);
  }

  void Copy(const std::string& from, const std::string& name) {
    std::error_code ec;
    std::filesystem::copy_file(from, dir_ + "/" + name, ec);
    ASSERT_FALSE(ec) << "copy " << from << ": " << ec.message();
  }

  // The full path of a file of the folder.
  std::u16string Path(const std::u16string& name) const { return plat::FromUtf8(dir_ + "/") + name; }
  // The module of the folder's file when it is loaded, else NULL (no reference is taken).
  HMODULE Loaded(const std::u16string& name) const { return GetModuleHandleW(Path(name).c_str()); }
  // A reference of the test's own on a module of the folder, freed at the end of the test.
  HMODULE Hold(const std::u16string& name) {
    HMODULE m = LoadLibraryW(Path(name).c_str());
    if (m != nullptr) held_.push_back(m);
    return m;
  }
  template <typename F>
  F ExportOf(const std::u16string& name, const char* exportName) {
    HMODULE m = Hold(name);
    return m != nullptr ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, exportName))) : nullptr;
  }
  puitest::UiCoreLog* CoreLog() {
    auto f = ExportOf<puitest::PFN_UICORELOG>(kUiCoreFile, "TestUiCoreLog");
    return f != nullptr ? f() : nullptr;
  }
  puitest::AddOnLog* AddOnLog() {
    auto f = ExportOf<puitest::PFN_ADDONLOG>(kUiAddOnFile, "TestAddOnLog");
    return f != nullptr ? f() : nullptr;
  }
  const ADDONFUNCTABLE* AddOnTable() {
    auto f = ExportOf<const void* (*)()>(kUiAddOnFile, "GetFuncTable");
    return f != nullptr ? static_cast<const ADDONFUNCTABLE*>(f()) : nullptr;
  }

  // A printer of the folder: the recording graphics DLL, the printer interface DLL when asked.
  BOOL Install(const std::u16string& name, const std::u16string& model, const DEVMODEW* dm = nullptr,
               bool withUi = false) {
    const std::u16string dir = plat::FromUtf8(dir_);
    return VelqInstallPrinter(name.c_str(), model.c_str(), dir.c_str(), kTraceDriverFile, withUi ? kUiDll : nullptr,
                              nullptr, nullptr, dm);
  }

  FolderSpec spec_;
  std::unique_ptr<ScratchDir> scratch_;
  std::string dir_;
  std::vector<HMODULE> held_;
};

}  // namespace velq::test
