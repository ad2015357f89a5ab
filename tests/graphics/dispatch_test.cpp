// DrvEnableDriver and the dispatch table: exactly the pairs of the rows whose slot the core fills,
// in row order; the refusals; DrvQueryDriverInfo; a second enable keeps the cache and its lock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/kernel/sync.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using velq::graphics::entire_fn_table;
using velq::test::GraphicsTest;

// Flattens the pairs to their indexes in table order, so one vector comparison catches a missing,
// an extra and a misplaced pair alike.
std::vector<ULONG> Indexes(const DRVENABLEDATA& ded) {
  std::vector<ULONG> out;
  for (ULONG i = 0; i < ded.c; ++i) out.push_back(ded.pdrvfn[i].iFunc);
  return out;
}

class DispatchTest : public GraphicsTest {
 protected:
  // The pairs handed out for a core that fills the slots of `spec`.
  DRVENABLEDATA EnableWith(const char* spec) {
    // The last argument overwrites an earlier spec, which lets a test call this once per case. It
    // has to be set before EnableDriver runs, since the spec decides which slots the core fills.
    setenv("VELQ_TEST_CORE_SLOTS", spec, 1);
    DRVENABLEDATA ded{};
    EXPECT_TRUE(velq::graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
    // The copy carries the pdrvfn pointer and not the pairs themselves, so each test reads a
    // record before it enables again.
    return ded;
  }
};

// Slots 0-30 are 31 and slot 49 makes 32. Slots 29 and 49 have no DDI function, which leaves
// thirty pairs.
TEST_F(DispatchTest, TheCoresSlots0To30And49GiveThirtyHooksInRowOrder) {
  const DRVENABLEDATA ded = EnableWith("0-30,49");
  // The record starts zeroed, so this value can only have been written by the enable.
  EXPECT_EQ(ded.iDriverVersion, 0x20000u);
  const std::vector<ULONG> expected = {INDEX_DrvEnablePDEV,
                                       INDEX_DrvResetPDEV,
                                       INDEX_DrvCompletePDEV,
                                       INDEX_DrvDisablePDEV,
                                       INDEX_DrvEnableSurface,
                                       INDEX_DrvDisableSurface,
                                       INDEX_DrvTextOut,
                                       INDEX_DrvQueryFont,
                                       INDEX_DrvQueryFontTree,
                                       INDEX_DrvQueryFontData,
                                       INDEX_DrvGetGlyphMode,
                                       INDEX_DrvQueryAdvanceWidths,
                                       INDEX_DrvStartPage,
                                       INDEX_DrvStartDoc,
                                       INDEX_DrvEndDoc,
                                       INDEX_DrvSendPage,
                                       INDEX_DrvStartBanding,
                                       INDEX_DrvNextBand,
                                       INDEX_DrvRealizeBrush,
                                       INDEX_DrvDitherColor,
                                       INDEX_DrvEscape,
                                       INDEX_DrvDrawEscape,
                                       INDEX_DrvBitBlt,
                                       INDEX_DrvStretchBlt,
                                       INDEX_DrvCopyBits,
                                       INDEX_DrvPaint,
                                       INDEX_DrvStrokePath,
                                       INDEX_DrvFillPath,
                                       INDEX_DrvStrokeAndFillPath,
                                       INDEX_DrvFontManagement};
  EXPECT_EQ(Indexes(ded), expected);
  // Every pair's hook is its row's.
  for (ULONG i = 0; i < ded.c; ++i) {
    bool found = false;
    // The row is searched by index because pair i need not be row i: rows with an unfilled slot
    // are skipped and later pairs move up.
    for (const auto& row : entire_fn_table)
      if (row.dwDdiIndex == ded.pdrvfn[i].iFunc) found = found || row.pfnHook == ded.pdrvfn[i].pfn;
    EXPECT_TRUE(found) << "pair " << i;
  }
}

TEST_F(DispatchTest, OnlyTheFilledSlotsAreHandedOut) {
  struct Case {
    const char* slots;
    std::vector<ULONG> indexes;
  };
  const Case cases[] = {
      {"0-5",
       {INDEX_DrvEnablePDEV, INDEX_DrvResetPDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface,
        INDEX_DrvDisableSurface}},
      // Slot 29 (the evaluator) and 49 have no DDI function.
      {"0,29,49", {INDEX_DrvEnablePDEV}},
      // The unfilled rows are handed out as soon as a core fills their slots.
      {"0,12,13,31,50,51,60",
       {INDEX_DrvEnablePDEV, INDEX_DrvStartPage, INDEX_DrvStartDoc, INDEX_DrvQuerySpoolType, INDEX_DrvAlphaBlend,
        INDEX_DrvDisableDriver, INDEX_DrvTransparentBlt}},
      {"0,31,50-61",
       {INDEX_DrvEnablePDEV, INDEX_DrvQuerySpoolType, INDEX_DrvAlphaBlend, INDEX_DrvDisableDriver,
        INDEX_DrvGradientFill, INDEX_DrvIcmCheckBitmapBits, INDEX_DrvIcmCreateColorTransform,
        INDEX_DrvIcmDeleteColorTransform, INDEX_DrvPlgBlt, INDEX_DrvQueryDeviceSupport, INDEX_DrvQueryPerBandInfo,
        INDEX_DrvStretchBltROP, INDEX_DrvTransparentBlt}},
  };
  for (const Case& c : cases) {
    const DRVENABLEDATA ded = EnableWith(c.slots);
    EXPECT_EQ(Indexes(ded), c.indexes) << c.slots;
  }
  // The thirty pairs of 0-30 and 49, plus the twelve that the last case adds to DrvEnablePDEV with
  // 31 and 50-61, make 42; slots 32-48 therefore add none.
  EXPECT_EQ(EnableWith("0-61").c, 42u);
}

TEST_F(DispatchTest, RefusesOldEnginesAndShortRecords) {
  struct Case {
    ULONG version;
    ULONG cj;
    bool withRecord;
    DWORD error;
  };
  // 0x1FFFF and sizeof - 1 each lie one below the least accepted value. Every row breaks a single
  // condition, so the expected error belongs to that condition alone.
  const Case cases[] = {
      {0x1FFFF, sizeof(DRVENABLEDATA), true, ERROR_BAD_DRIVER_LEVEL},
      {0, sizeof(DRVENABLEDATA), true, ERROR_BAD_DRIVER_LEVEL},
      {0x20000, sizeof(DRVENABLEDATA) - 1, true, ERROR_INVALID_PARAMETER},
      {0x20000, 12, true, ERROR_INVALID_PARAMETER},
      {0x20000, sizeof(DRVENABLEDATA), false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    DRVENABLEDATA ded{};
    // Clearing the last error first shows that the code read below was set by this call and not
    // left by the previous case.
    SetLastError(0);
    EXPECT_FALSE(velq::graphics::EnableDriver(c.version, c.cj, c.withRecord ? &ded : nullptr));
    EXPECT_EQ(GetLastError(), c.error) << c.version << " " << c.cj;
    EXPECT_EQ(ded.c, 0u);
  }
  DRVENABLEDATA ded{};
  // The accepting side of both boundaries: exactly 0x20000 with exactly the full record size.
  EXPECT_TRUE(velq::graphics::EnableDriver(0x20000, sizeof ded, &ded));
  EXPECT_EQ(ded.c, 30u);
}

TEST_F(DispatchTest, QueryDriverInfoAnswersUserModeOnly) {
  struct Case {
    DWORD mode;
    DWORD cb;
    BOOL ok;
    DWORD error;
    DWORD needed;
  };
  // The needed size is reported on success and on a short buffer alike, but an unknown mode is
  // refused before it is written, so 0xEEEE survives there.
  const Case cases[] = {
      {DRVQUERY_USERMODE, 4, TRUE, 0, 4},
      {DRVQUERY_USERMODE, 8, TRUE, 0, 4},
      {DRVQUERY_USERMODE, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {DRVQUERY_USERMODE, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {2, 4, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
      {0, 4, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
  };
  for (const Case& c : cases) {
    // Two DWORDs, so that with cb 8 the second one shows whether more than the four-byte answer
    // was written.
    DWORD buffer[2] = {0xAAAA, 0xAAAA};
    DWORD needed = 0xEEEE;
    SetLastError(0);
    EXPECT_EQ(velq::graphics::QueryDriverInfo(c.mode, buffer, c.cb, &needed), c.ok) << c.mode << " " << c.cb;
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(buffer[0], c.ok ? 1u : 0xAAAAu);
    EXPECT_EQ(buffer[1], 0xAAAAu);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

TEST_F(DispatchTest, ACoreThatCannotBeHadFailsTheEnable) {
  struct Case {
    const char16_t* core;
    DWORD error;
  };
  // The two ways to fail: the core DLL is not found at all, or it is there but lacks the export
  // that is looked up. The error must tell them apart.
  const Case cases[] = {{u"GfxNoSuchCore.DLL", ERROR_MOD_NOT_FOUND}, {u"GfxNoTable.DLL", ERROR_PROC_NOT_FOUND}};
  for (const Case& c : cases) {
    velq::test::ModelSpec spec{u"TEST BROKEN", c.core};
    velq::test::TestModelTable broken({spec});
    // The model table belongs to `broken`, which dies at the end of each pass, so no model may be
    // looked up between the loop and the restore below it. The checks in the loop are EXPECT and
    // not ASSERT, so a failure still reaches that restore.
    velq::graphics::SetModelTableForTesting(broken.table(), broken.count());
    DRVENABLEDATA ded{};
    SetLastError(0);
    EXPECT_FALSE(velq::graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(ded.c, 0u);
    // Nor can a PDEV of the model be made: the block needs the core.
    SetLastError(0);
    EXPECT_EQ(velq::graphics::GetModelDataControlBlock(u"TEST BROKEN", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  velq::graphics::SetModelTableForTesting(models_.table(), models_.count());
}

TEST_F(DispatchTest, ASecondEnableKeepsTheBlocksAndTheirLock) {
  // Fetched before the second enable to have an address to compare with at the end; a block
  // rebuilt elsewhere would differ.
  _MCB* before = velq::graphics::GetModelDataControlBlock(u"TEST PLAIN", nullptr, nullptr);
  ASSERT_NE(before, nullptr);
  // Another thread holds csMCBList while the driver is enabled again: the lock must stay held
  // (a second initialisation would reset it).
  LPCRITICAL_SECTION lock = velq::graphics::McbListLock();
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The holder must be another thread: a critical section is recursive, so TryEnterCriticalSection
  // on the owning thread would succeed and prove nothing.
  std::thread holder([&] {
    EnterCriticalSection(lock);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    LeaveCriticalSection(lock);
  });
  // Without this wait the enable could run before the lock is taken, and the test would pass or
  // fail by timing.
  WaitForSingleObject(held, INFINITE);
  DRVENABLEDATA ded{};
  // This runs while the lock is held and `release` is set only afterwards, so an enable that
  // waited for the lock would hang here.
  EXPECT_TRUE(velq::graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
  EXPECT_FALSE(TryEnterCriticalSection(lock));
  // The order matters: the holder leaves only after `release` is set, so joining first would
  // deadlock, and the handles are closed only once the thread that waits on them has ended.
  SetEvent(release);
  holder.join();
  CloseHandle(held);
  CloseHandle(release);
  EXPECT_EQ(velq::graphics::GetModelDataControlBlock(u"TEST PLAIN", nullptr, nullptr), before);
}

}  // namespace
