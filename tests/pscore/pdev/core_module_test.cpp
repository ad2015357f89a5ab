// The PostScript core as the graphics DLL meets it: the module file loaded by name, its two
// exports, its table, a PDEV made inside the module and model output through its write export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/resource/resource.h"
#include "pscore/pdev/functable.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/mcb_builder.h"

namespace velq::pscore::test {
namespace {

using GetFuncTableFn = COREFUNCTABLE* (*)(HMODULE);
using WriteDevFn = BOOL (*)(PDEVHEADER*, DWORD, const void*, DWORD);

class CoreModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(u"" VELQ_DRIVER_DIR_A "/Velq2t5.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    getFuncTable = reinterpret_cast<GetFuncTableFn>(reinterpret_cast<PFN>(GetProcAddress(module, "GetFuncTable")));
    writeDev = reinterpret_cast<WriteDevFn>(reinterpret_cast<PFN>(GetProcAddress(module, "pdlWriteDev")));
  }
  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }
  HMODULE module = nullptr;
  GetFuncTableFn getFuncTable = nullptr;
  WriteDevFn writeDev = nullptr;
};

TEST_F(CoreModuleTest, ExportsOneTableThatItInitialisesOnce) {
  ASSERT_NE(getFuncTable, nullptr);
  ASSERT_NE(writeDev, nullptr);
  EXPECT_GE(reinterpret_cast<uintptr_t>(module), 32u);
  COREFUNCTABLE* table = getFuncTable(module);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->fFirstCall, 0u);
  EXPECT_EQ(getFuncTable(module), table);
  EXPECT_NE(table, GetFuncTable(nullptr)) << "the module has a table of its own, not the test program's";
  for (int slot : {CORE_SLOT_ENABLEPDEV, CORE_SLOT_DISABLEPDEV, CORE_SLOT_EVALUATEDEPENDENCIES}) {
    EXPECT_NE(table->apfnSlots[slot], nullptr) << slot;
  }
  // The core carries its own PostScript resources.
  ULONG size = 0;
  const char* procset = static_cast<const char*>(EngFindResource(module, 1, 259, &size));
  ASSERT_NE(procset, nullptr);
  EXPECT_EQ(std::string(procset + 2, 35), "%%BeginResource: procset QVZ_PS_97\n");
}

TEST_F(CoreModuleTest, APdevOfTheModuleTakesModelOutputThroughTheWriteExport) {
  ASSERT_NE(getFuncTable, nullptr);
  COREFUNCTABLE* table = getFuncTable(module);
  CapturePrinter printer("pscore-module-write");
  velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
  ASSERT_NE(mcb, nullptr);
  GDIINFO gdi{};
  DEVINFO dev{};
  DHPDEV pdev = reinterpret_cast<PFN_PDLENABLEPDEV>(table->apfnSlots[CORE_SLOT_ENABLEPDEV])(
      mcb.get(), nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr,
      nullptr, printer.handle());
  ASSERT_NE(pdev, nullptr);
  auto* header = reinterpret_cast<PDEVHEADER*>(pdev);
  EXPECT_EQ(header->dwSignature, PDEV_SIGNATURE);
  EXPECT_EQ(header->lpMCB, mcb.get());
  EXPECT_GT(gdi.ulHorzRes, 0u);
  // More than the sink holds, so that its first buffer reaches the printer.
  std::string text;
  while (text.size() < 5000) text += "% model comment line\n";
  EXPECT_TRUE(writeDev(header, 0, text.data(), static_cast<DWORD>(text.size())));
  // The PDEV names the module's exported output entry itself.
  EXPECT_EQ(reinterpret_cast<void*>(header->pfnWriteDev), reinterpret_cast<void*>(writeDev));
  EXPECT_TRUE(header->pfnWriteDev(header, 0, "x", 1));
  const std::string stream = printer.Stream();
  EXPECT_EQ(stream, text.substr(0, 4096));
  reinterpret_cast<PFN_PDLDISABLEPDEV>(table->apfnSlots[CORE_SLOT_DISABLEPDEV])(pdev);
}

// What the first GetFuncTable made lives for the process: the module keeps itself loaded, and a
// later load finds the same table, already initialised.
TEST_F(CoreModuleTest, TheModuleStaysLoadedOnceItHandedOutItsTable) {
  ASSERT_NE(getFuncTable, nullptr);
  COREFUNCTABLE* table = getFuncTable(module);
  FreeLibrary(module);
  module = nullptr;
  EXPECT_NE(GetModuleHandleW(u"" VELQ_DRIVER_DIR_A "/Velq2t5.DLL"), nullptr);
  HMODULE again = LoadLibraryW(u"" VELQ_DRIVER_DIR_A "/Velq2t5.DLL");
  ASSERT_NE(again, nullptr);
  auto get = reinterpret_cast<GetFuncTableFn>(reinterpret_cast<PFN>(GetProcAddress(again, "GetFuncTable")));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get(again), table);
  EXPECT_EQ(table->fFirstCall, 0u);
  module = again;
}

}  // namespace
}  // namespace velq::pscore::test
