// The deliverable Velq2t.DLL as GDI loads it from the family's driver folder: its exports, its
// entry (which finds the PostScript core beside it), and the hooks of exactly the core's filled
// slots.
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/dispatch_table.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "pscore/pdev/functable.h"

namespace {

using velq::plat::FromUtf8;

template <typename F>
F Export(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

HMODULE Load(const char* file) { return LoadLibraryW(FromUtf8(std::string(VELQ_DRIVER_DIR_A "/") + file).c_str()); }

TEST(GraphicsModule, HandsOutAHookForEveryFilledSlotOfTheCoreBesideIt) {
  HMODULE dll = Load("Velq2t.DLL");
  ASSERT_NE(dll, nullptr) << GetLastError();
  auto enable = Export<BOOL (*)(ULONG, ULONG, DRVENABLEDATA*)>(dll, "DrvEnableDriver");
  auto disable = Export<void (*)()>(dll, "DrvDisableDriver");
  auto query = Export<BOOL (*)(DWORD, PVOID, DWORD, PDWORD)>(dll, "DrvQueryDriverInfo");
  ASSERT_TRUE(enable && disable && query);

  // The core as the DLL sees it: the file of row 5 in the same folder.
  HMODULE core = Load("Velq2t5.DLL");
  ASSERT_NE(core, nullptr);
  auto getFuncTable = Export<COREFUNCTABLE* (*)(HMODULE)>(core, "GetFuncTable");
  ASSERT_NE(getFuncTable, nullptr);

  DRVENABLEDATA ded{};
  ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded)) << GetLastError();
  const COREFUNCTABLE* table = getFuncTable(core);
  std::vector<ULONG> expected;
  for (const auto& row : velq::graphics::entire_fn_table)
    if (table->apfnSlots[row.dwCoreSlot] != nullptr) expected.push_back(row.dwDdiIndex);
  std::vector<ULONG> got;
  for (ULONG i = 0; i < ded.c; ++i) got.push_back(ded.pdrvfn[i].iFunc);
  EXPECT_EQ(got, expected);
  // With the escapes in the core every slot GDI hooks is filled: exactly 30 hooks, in the table's order.
  EXPECT_EQ(got.size(), 30u);
  // Text, the path and brush entries, the device-font queries and the font escapes of the core.
  for (ULONG index : {INDEX_DrvTextOut, INDEX_DrvRealizeBrush, INDEX_DrvDitherColor, INDEX_DrvPaint, INDEX_DrvStrokePath,
                      INDEX_DrvFillPath, INDEX_DrvStrokeAndFillPath, INDEX_DrvQueryFont, INDEX_DrvQueryFontTree,
                      INDEX_DrvQueryFontData, INDEX_DrvQueryAdvanceWidths, INDEX_DrvFontManagement,
                      INDEX_DrvEscape, INDEX_DrvDrawEscape}) {
    EXPECT_NE(std::find(got.begin(), got.end(), index), got.end()) << "hook " << index;
  }
  EXPECT_EQ(ded.iDriverVersion, 0x20000u);

  DWORD needed = 0, mode = 0;
  EXPECT_TRUE(query(DRVQUERY_USERMODE, &mode, sizeof mode, &needed));
  EXPECT_EQ(mode, 1u);
  SetLastError(0);
  EXPECT_FALSE(enable(0x10000, sizeof ded, &ded));
  EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
  disable();
  FreeLibrary(core);
}

}  // namespace
