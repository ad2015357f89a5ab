// The PDEV's life cycle through the core's function table: the table itself, what a new PDEV
// holds, where its printer-sticky settings come from, completion, surfaces, reset and disable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/printerdata.h"
#include "model/valueref.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/objects.h"
#include "pscore/actions/evaluator.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/snapshot.h"
#include "pscore/pdev/pdev_fonts.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Makes an engine device whose driver table has no functions, which is enough for the tests that
// complete a PDEV and enable its surface. The caller owns the handle and gives it back with
// DeleteEngineDevice after the surface is disabled.
HDEV NewDevice() {
  DRVENABLEDATA none{DDI_DRIVER_VERSION_NT5, 0, nullptr};
  return velq::plat::CreateEngineDevice(&none);
}

TEST(CoreFuncTableTest, FillsTheSlotsOfThisCoreAndInitialisesOnce) {
  COREFUNCTABLE* first = GetFuncTable(nullptr);
  ASSERT_NE(first, nullptr);
  // A copy, not a reference, so that the checks after the second call compare with the values from
  // before it.
  const CoreModuleState state = CoreState();
  EXPECT_EQ(first->fFirstCall, 0u);
  EXPECT_NE(state.hGlyphSetSemaphore, nullptr);
  ASSERT_NE(state.lpDefaultGlyphSet, nullptr);
  EXPECT_EQ(state.lpDefaultGlyphSet->cGlyphsSupported, 256u);

  // The slots of the PDEV, the document calls, the answers and the evaluator are filled; 31-48
  // and 50-61 have no entry in any core. (The slots of the drawing, font and escape calls are
  // filled as those parts of the core come.)
  for (int slot : {0, 1, 2, 3, 4, 5, 10, 12, 13, 14, 15, 16, 17, 29}) {
    EXPECT_NE(first->apfnSlots[slot], nullptr) << "slot " << slot;
  }
  for (int slot = 31; slot < CORE_FUNC_SLOT_COUNT; ++slot) {
    // CORE_SLOT_CHECKJOBFINISH lies inside the otherwise empty range, so the loop steps over it
    // and makes no claim about it.
    if (slot != CORE_SLOT_CHECKJOBFINISH) {
      EXPECT_EQ(first->apfnSlots[slot], nullptr) << "slot " << slot;
    }
  }
  EXPECT_EQ(reinterpret_cast<PFN_PDLEVALUATEDEPENDENCIES>(first->apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES]),
            &pdlEvaluateDependencies);
  // These slots share one entry that ignores its arguments and answers 1, which is why null
  // pointers will do here.
  for (int slot : {CORE_SLOT_GETGLYPHMODE, CORE_SLOT_STARTBANDING, CORE_SLOT_NEXTBAND}) {
    EXPECT_EQ(reinterpret_cast<PFN_PDLRETURNTRUE>(first->apfnSlots[slot])(nullptr, nullptr), 1u);
  }

  // A second call: the same table, nothing made again, only the module handle stored.
  HMODULE other = reinterpret_cast<HMODULE>(static_cast<intptr_t>(0x1234));
  COREFUNCTABLE* second = GetFuncTable(other);
  EXPECT_EQ(second, first);
  EXPECT_EQ(CoreState().hGlyphSetSemaphore, state.hGlyphSetSemaphore);
  EXPECT_EQ(CoreState().lpDefaultGlyphSet, state.lpDefaultGlyphSet);
  EXPECT_EQ(CoreState().hModule, other);
  // The table and its state outlive this test, so the made-up handle is taken out again before
  // other tests run.
  GetFuncTable(nullptr);
  EXPECT_EQ(CoreState().hModule, nullptr);
}

class PdevLifeTest : public PdevTest {};

TEST_F(PdevLifeTest, ANewPdevHoldsItsHeaderAndBothCopies) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const PDEVHEADER& h = pdev->header;
  EXPECT_EQ(h.dwSignature, PDEV_SIGNATURE);
  EXPECT_EQ(pdev->dwSignatureEnd, PDEV_SIGNATURE);
  EXPECT_EQ(h.lpMCB, mcb.get());
  EXPECT_EQ(h.lpFuncTable, table);
  EXPECT_EQ(h.iDevmodeSize, mcb->iCompleteDevmodeSize);
  // The PDEV and both DEVMODE copies form one block: the structure, then the job copy, then the
  // shadow copy directly behind it. The sticky offset points into the job copy, so a change to one
  // size moves all that follows.
  EXPECT_GE(h.iDevmodeOffset, static_cast<INT>(sizeof(PDEV)));
  EXPECT_EQ(h.iShadowDevmodeOffset, h.iDevmodeOffset + h.iDevmodeSize);
  EXPECT_EQ(h.iPrtStickyOffset, h.iDevmodeOffset + mcb->iOffsetPS);
  EXPECT_EQ(reinterpret_cast<BYTE*>(h.lpDevmode), reinterpret_cast<BYTE*>(pdev) + h.iDevmodeOffset);
  EXPECT_EQ(h.hPrinter, printer->handle());
  EXPECT_EQ(h.iPageCount, 0);
  const BYTE* shadow = reinterpret_cast<const BYTE*>(ShadowCopy(pdev));
  // The shadow copy starts as 0xFF bytes rather than as a copy of the job, so a condition that
  // compares the two sees ordinary settings as changed before the first page.
  for (INT i = 0; i < h.iDevmodeSize; ++i) ASSERT_EQ(shadow[i], 0xFF) << "shadow byte " << i;

  // The job copy: the defaults, the printer handle as setting 3113, the counters of a new job.
  const CoreSettings& s = Settings(pdev);
  // 64 bytes are the whole device name field, 32 characters of two bytes.
  EXPECT_EQ(std::memcmp(JobCopy(pdev)->dm.dmDeviceName, mcb->lpDefaultDM->dm.dmDeviceName, 64), 0);
  EXPECT_EQ(JobCopy(pdev)->dm.dmPaperSize, mcb->lpDefaultDM->dm.dmPaperSize);
  EXPECT_EQ(JobCopy(pdev)->iOffsetSS, mcb->iOffsetSS);
  // Settings are INTs, so the expected value is the handle cut down to 32 bits in the same way.
  EXPECT_EQ(GetRawSetting(s, setting::hPrinter), static_cast<INT>(reinterpret_cast<intptr_t>(printer->handle())));
  EXPECT_EQ(GetRawSetting(s, setting::iPhysicalPageNumber), 1);
  EXPECT_EQ(GetRawSetting(s, setting::iJobPageNumber), 1);
  EXPECT_EQ(GetRawSetting(s, setting::iCopyNumber), 1);
  EXPECT_EQ(pdev->jobCounters.iSavedJobPage, -1);
  EXPECT_EQ(pdev->iCopies, 999);  // the model's copy limit
  EXPECT_EQ(pdev->cbFontBudget, 16u * 1024 * 1024);
  EXPECT_EQ(pdev->cFontRecordsMax, 128);
  EXPECT_EQ(pdev->iFontLowerLimit, -1);
  EXPECT_TRUE(pdev->fCopyShadowAtPageStart);
  EXPECT_TRUE(pdev->out.plugIn.fProbe);
  EXPECT_EQ(pdev->out.lpFilterTop != nullptr, true);
  // No job-finishing callback: the model answers "one logical page per sheet".
  EXPECT_TRUE(pdev->fNupByModel);
}

TEST_F(PdevLifeTest, ModelOutputGoesThroughTheWriteEntryOfTheHeader) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const char text[] = "%!PS model text\n";
  // The length leaves out the terminating zero, which would otherwise land in the PostScript
  // stream.
  EXPECT_TRUE(pdev->header.pfnWriteDev(&pdev->header, 0, text, sizeof text - 1));
  // The second argument has no influence on the bytes: 0 above and 7 here both append to the same
  // stream.
  EXPECT_TRUE(pdlWriteDev(&pdev->header, 7, "more\n", 5));
  EXPECT_EQ(Output(pdev), "%!PS model text\nmore\n");
  EXPECT_FALSE(pdlWriteDev(nullptr, 0, "x", 1));
}

TEST_F(PdevLifeTest, EnableCompleteAndDisableLeaveThePoolWhereItWas) {
  // Colour matters to the pool because only a colour surface gets a colour buffer, so both ways of
  // building and releasing are measured.
  for (SHORT colour : {DMCOLOR_MONOCHROME, DMCOLOR_COLOR}) {
    std::vector<BYTE> image = DefaultImage();
    AsDevmode(image)->dmColor = colour;
    AsDevmode(image)->dmFields |= DM_COLOR;
    for (int round = 0; round < 3; ++round) {
      // The level is taken anew in each round, so a leak is reported in the round that caused it,
      // and the repeats catch blocks that only a later PDEV would leave behind.
      const size_t before = PoolBytesInUse();
      PDEV* pdev = Enable(AsDevmode(image));
      ASSERT_NE(pdev, nullptr);
      EXPECT_GT(PoolBytesInUse(), before);
      HDEV hdev = NewDevice();
      // Completion hands the PDEV its engine device, and it comes before the surface is enabled.
      reinterpret_cast<PFN_PDLCOMPLETEPDEV>(table->apfnSlots[CORE_SLOT_COMPLETEPDEV])(reinterpret_cast<DHPDEV>(pdev),
                                                                                     hdev);
      EXPECT_EQ(pdev->hdev, hdev);
      HSURF hsurf = reinterpret_cast<PFN_PDLENABLESURFACE>(table->apfnSlots[CORE_SLOT_ENABLESURFACE])(
          reinterpret_cast<DHPDEV>(pdev));
      ASSERT_NE(hsurf, nullptr);
      EXPECT_EQ(pdev->lpSurfaceInfo->lpColourBuffer != nullptr, colour == DMCOLOR_COLOR);
      reinterpret_cast<PFN_PDLDISABLESURFACE>(table->apfnSlots[CORE_SLOT_DISABLESURFACE])(
          reinterpret_cast<DHPDEV>(pdev));
      // Disabling the surface already frees the colour buffer and clears both pointers, so the
      // Disable that follows has nothing left to free a second time.
      EXPECT_EQ(pdev->lpSurfaceInfo->lpColourBuffer, nullptr);
      EXPECT_EQ(pdev->hsurf, nullptr);
      Disable(pdev);
      velq::plat::DeleteEngineDevice(hdev);
      // The count is read after the surface, the PDEV and the engine device are all gone; earlier,
      // their blocks could still be in it.
      EXPECT_EQ(PoolBytesInUse(), before) << "colour " << colour << " round " << round;
    }
  }
}

TEST_F(PdevLifeTest, TheSurfaceCoversTheImageableAreaAndHooksTheCoresDrawingCalls) {
  std::vector<BYTE> image = DefaultImage();
  AsDevmode(image)->dmPaperSize = 1;  // Letter at 600 dpi
  AsDevmode(image)->dmFields |= DM_PAPERSIZE;
  PDEV* pdev = Enable(AsDevmode(image));
  ASSERT_NE(pdev, nullptr);
  HDEV hdev = NewDevice();
  pdlCompletePDEV(reinterpret_cast<DHPDEV>(pdev), hdev);
  HSURF hsurf = pdlEnableSurface(reinterpret_cast<DHPDEV>(pdev));
  ASSERT_NE(hsurf, nullptr);
  SURFOBJ* so = velq::plat::EngineSurfaceObject(hsurf);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
  // The surface carries the PDEV as its device handle, which is how a drawing call that gets only
  // the surface finds its PDEV again.
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(pdev));
  // 2440 x 3190 units of 1/300 inch at 600 dpi, through 24.8 points (truncated twice).
  EXPECT_EQ(so->sizlBitmap.cx, 4879);
  EXPECT_EQ(so->sizlBitmap.cy, 6379);
  EXPECT_EQ(velq::plat::EngineSurfaceHooks(hsurf), 0x4EBu);
  pdlDisableSurface(reinterpret_cast<DHPDEV>(pdev));
  velq::plat::DeleteEngineDevice(hdev);
}

// Where the printer-sticky part of a new PDEV comes from, by what the printer stores.
TEST_F(PdevLifeTest, PrinterStickySettingsComeFromStoredDataOfTheRightSizeElseTheDefaults) {
  const DWORD partSize = static_cast<DWORD>(mcb->iOffsetSS - mcb->iOffsetPS);
  const BYTE* defaults = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
  // The stored part equals the defaults except for a job timeout of 33, so the timeout alone tells
  // which source the PDEV used.
  std::vector<BYTE> stored(defaults + mcb->iOffsetPS, defaults + mcb->iOffsetSS);
  const INT jobTimeout = FieldOffset("iJobTimeout") - mcb->iOffsetPS;
  const INT memory = 33;
  std::memcpy(stored.data() + jobTimeout, &memory, 4);
  struct Case {
    const char* name;
    DWORD size;  // 0: nothing stored
    INT expectedTimeout;
  };
  const Case cases[] = {
      {"nothing stored", 0, 0},
      {"a whole part", partSize, memory},
      {"a shorter value", partSize - 4, 0},
      {"a longer value", partSize + 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The printer keeps its data between rounds, so what the previous case stored is taken away
    // first; otherwise a case would start from its predecessor's value.
    DeletePrinterDataW(printer->handle(), const_cast<LPWSTR>(u"PrinterDataSize"));
    if (c.size != 0) {
      std::vector<BYTE> value = stored;
      // resize cuts the end off or pads it with zeros. The longer value still holds the 33 at the
      // right offset, so a timeout of 0 shows that a wrong size rejects the value as a whole
      // instead of using the part that fits.
      value.resize(c.size, 0);
      ASSERT_TRUE(SavePrinterDataToRegistry(printer->handle(), value.data(), c.size));
    }
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    const CoreSettings& s = Settings(pdev);
    EXPECT_EQ(GetRawSetting(s, setting::iJobTimeout), c.expectedTimeout);
    // The rest of the part is the model's: memory, halftone record, Ctrl-D.
    EXPECT_EQ(GetRawSetting(s, setting::iPrinterMemory), 16);
    EXPECT_EQ(GetRawSetting(s, setting::iCtrlD), 1);
    EXPECT_EQ(std::memcmp(GetSettingAddress(s, setting::DevHTInfo),
                          defaults + velq::model::kLayout.FindSetting(setting::DevHTInfo)->offset, 132),
              0);
    Disable(pdev);
  }
}

TEST_F(PdevLifeTest, ABlockWithoutAUsableLayoutGetsNoPdev) {
  const INT complete = mcb->iCompleteDevmodeSize;
  // The sticky part would now have a length of -4. Enable has to refuse this before it computes
  // sizes or copies from it.
  mcb->iOffsetSS = mcb->iOffsetPS - 4;
  SetLastError(0);
  EXPECT_EQ(Enable(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  mcb->iOffsetSS = mcb->iOffsetPS;
  // 100 bytes are less than a DEVMODEW alone takes, so the two copies could not hold even their
  // public part.
  mcb->iCompleteDevmodeSize = 100;
  EXPECT_EQ(Enable(), nullptr);
  mcb->iCompleteDevmodeSize = complete;
  // The slot is called directly to pass a null control block, which must also answer NULL.
  EXPECT_EQ(EnableSlot(table)(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                              nullptr),
            nullptr);
}

TEST_F(PdevLifeTest, PatternHandlesOfTheCallerAreCleared) {
  HSURF patterns[6];
  // A recognisable value in all six entries shows which of them the call wrote.
  for (auto& p : patterns) p = reinterpret_cast<HSURF>(static_cast<intptr_t>(0x77));
  GDIINFO g{};
  DEVINFO d{};
  DHPDEV p = EnableSlot(table)(mcb.get(), nullptr, nullptr, 5, patterns, sizeof g, reinterpret_cast<ULONG*>(&g),
                               sizeof d, &d, nullptr, nullptr, printer->handle());
  ASSERT_NE(p, nullptr);
  // The PDEV came from the slot itself and not from the fixture's Enable, so it is entered in the
  // fixture's list by hand.
  live.push_back(p);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(patterns[i], nullptr) << i;
  // The count passed was 5, so the sixth entry is a guard against clearing one too many.
  EXPECT_NE(patterns[5], nullptr);
}

// The model's answer to the N-up question (code 4 of its job-finishing callback).
INT gNupAnswer = -1;
// The answer goes into the second DWORD of the block. For other codes, and while gNupAnswer is
// negative, the block stays as the caller prepared it, and the TRUE returned does not by itself
// mean that an answer was given.
BOOL AnswerNup(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  if (code == 4 && gNupAnswer >= 0) static_cast<DWORD*>(data)[1] = static_cast<DWORD>(gNupAnswer);
  return TRUE;
}

TEST_F(PdevLifeTest, TheModelDecidesWhetherItLaysOutNupItself) {
  // Set before the first Enable, because the PDEV takes over the answer while it is being made.
  mcb->pfnModelJobFinishCallBack = AnswerNup;
  struct Case {
    INT answer;  // -1: the callback leaves the block as it is
    BOOL nupByModel;
  };
  for (const Case c : {Case{-1, TRUE}, Case{0, FALSE}, Case{1, TRUE}}) {
    gNupAnswer = c.answer;
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->fNupByModel, c.nupByModel) << c.answer;
    // Asking directly must agree with what the PDEV stored. A callback that leaves the block alone
    // counts as 1, the same result as for a model without a callback.
    EXPECT_EQ(QueryJobFinishOption(mcb.get(), nullptr, JobCopy(pdev)), c.answer < 0 ? 1 : c.answer);
    Disable(pdev);
  }
}

TEST_F(PdevLifeTest, ConditionsSeeTheShadowCopyAndThePageCount) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // The condition names a setting by its offset in the DEVMODE, not by its ID, so the ID is
  // translated first.
  const INT duplex = ModelGetOffsetUICB(setting::iDuplex);
  const INT pageIsTwo[] = {-31, 2, -1, -10};
  const INT duplexChanged[] = {-11, duplex, -12, duplex, -2, -10};
  // A new PDEV has a page count of 0, so the condition fails; the next steps change only the count
  // to 2, and the same condition holds.
  EXPECT_EQ(EvaluateOnPDEV(pdev, pageIsTwo, JobCopy(pdev)), 0);
  pdev->header.iPageCount = 2;
  EXPECT_EQ(EvaluateOnPDEV(pdev, pageIsTwo, JobCopy(pdev)), 1);
  EXPECT_EQ(EvaluateOnPDEV(pdev, duplexChanged, JobCopy(pdev)), 1) << "against a shadow copy of 0xFF bytes";
  // With the shadow copy made equal to the job copy the duplex setting no longer differs, and the
  // condition falls back from 1 to 0.
  std::memcpy(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize));
  EXPECT_EQ(EvaluateOnPDEV(pdev, duplexChanged, JobCopy(pdev)), 0);
}

TEST_F(PdevLifeTest, AResetCarriesTheEpsBitAndTheJobModeAcross) {
  PDEV* oldPdev = Enable();
  PDEV* newPdev = Enable();
  ASSERT_NE(oldPdev, nullptr);
  ASSERT_NE(newPdev, nullptr);
  auto reset = reinterpret_cast<PFN_PDLRESETPDEV>(table->apfnSlots[CORE_SLOT_RESETPDEV]);
  oldPdev->out.dwJobFlags |= kJobEpsPrinting;
  // These pointers lead into the job copies themselves, so writing through them changes the
  // setting that the reset reads.
  INT* oldMode = reinterpret_cast<INT*>(GetSettingAddress(Settings(oldPdev), setting::iJobFinishType));
  INT* newMode = reinterpret_cast<INT*>(GetSettingAddress(Settings(newPdev), setting::iJobFinishType));
  *oldMode = JOBFINISH_REPLAY;
  EXPECT_TRUE(reset(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_NE(newPdev->out.dwJobFlags & kJobEpsPrinting, 0u);
  EXPECT_EQ(*newMode, JOBFINISH_REPLAY);
  // The second reset shows that the bit is copied both ways: a cleared bit in the old PDEV also
  // clears the one the new PDEV got from the first reset.
  oldPdev->out.dwJobFlags &= ~kJobEpsPrinting;
  EXPECT_TRUE(reset(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_EQ(newPdev->out.dwJobFlags & kJobEpsPrinting, 0u);

  // Within a started document the job mode may not change; the old output goes out first.
  oldPdev->out.dwJobFlags |= kJobStartDocCalled;
  // The same two PDEVs passed twice before the document was started. Now the new one asks for
  // another job mode, and the reset must refuse it.
  newPdev->header.iJobFinishType = JOBFINISH_RECORDED;
  *newMode = 0;
  // This text is still held in the old PDEV's filter stack, so finding it at the printer
  // afterwards proves that the reset flushed before it refused.
  WriteString(oldPdev->out, "pending\n", kModePostScript);
  SetLastError(0);
  EXPECT_FALSE(reset(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The old PDEV still holds JOBFINISH_REPLAY, so an exchange made before the refusal would
  // replace this 0.
  EXPECT_EQ(*newMode, 0) << "nothing exchanged";
  EXPECT_EQ(printer->Stream(), "pending\n");
  EXPECT_FALSE(reset(nullptr, reinterpret_cast<DHPDEV>(newPdev)));
}

// A hand-over during a document moves what the document holds (the filter stack, the font records
// with their buffers, the supplied fonts) and copies the snapshots; disabling both PDEVs then
// gives every pool block back once.
TEST_F(PdevLifeTest, AHandOverMovesTheDocumentsBlocksAndLeavesNoneBehind) {
  PDEV* oldPdev = Enable();
  PDEV* newPdev = Enable();
  ASSERT_NE(oldPdev, nullptr);
  ASSERT_NE(newPdev, nullptr);
  auto reset = reinterpret_cast<PFN_PDLRESETPDEV>(table->apfnSlots[CORE_SLOT_RESETPDEV]);
  // The started document is what makes this reset a hand-over; the blocks below have to be in
  // place before the call.
  oldPdev->out.dwJobFlags |= kJobStartDocCalled;
  ASSERT_TRUE(AddSuppliedFont(oldPdev, "SentFont"));
  ASSERT_TRUE(PushSnapshot(oldPdev, JobCopy(oldPdev)));
  FontRecord& sent = oldPdev->lpFontRecords[0];
  // The glyph buffer comes from the core pool because the PDEV that owns the record frees it
  // there. If reset copied the record without emptying the old one, both PDEVs would free this
  // buffer.
  sent.lpGlyphs = static_cast<ULONG*>(CoreHeapAlloc(4 * sizeof(ULONG)));
  ASSERT_NE(sent.lpGlyphs, nullptr);
  sent.iTTUniq = 77;
  // The record was filled in directly, so the count is raised by hand; the record counts as in use
  // only through it.
  oldPdev->cFontRecords = 1;
  oldPdev->cbFontsUsed = 5000;
  // The address is remembered because the test has to tell a moved stack from a new one with the
  // same contents.
  FilterNode* stack = oldPdev->out.lpFilterTop;

  ASSERT_TRUE(reset(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_EQ(newPdev->out.lpFilterTop, stack) << "the stream goes on in the new PDEV";
  EXPECT_NE(oldPdev->out.lpFilterTop, stack);
  EXPECT_NE(newPdev->out.dwJobFlags & kJobContinued, 0u);
  ASSERT_EQ(newPdev->cFontRecords, 1);
  EXPECT_EQ(newPdev->lpFontRecords[0].iTTUniq, 77u);
  EXPECT_EQ(newPdev->cbFontsUsed, 5000u);
  // Clearing the old count and, below, the old list of supplied fonts is the other half of the
  // move: it keeps the old PDEV from freeing what now belongs to the new one.
  EXPECT_EQ(oldPdev->cFontRecords, 0);
  ASSERT_NE(newPdev->lpSuppliedFonts, nullptr);
  EXPECT_STREQ(newPdev->lpSuppliedFonts->szName, "SentFont");
  EXPECT_EQ(oldPdev->lpSuppliedFonts, nullptr);
  ASSERT_EQ(newPdev->snapshots.iCount, 1);
  // Snapshots are the exception to the move: the addresses must differ and the bytes must be
  // equal, so each PDEV can free its own.
  EXPECT_NE(GetSnapshot(newPdev, 1), GetSnapshot(oldPdev, 1)) << "the new PDEV has snapshots of its own";
  const size_t size = static_cast<size_t>(newPdev->header.iDevmodeSize);
  EXPECT_EQ(std::memcmp(GetSnapshot(newPdev, 1), GetSnapshot(oldPdev, 1), size), 0);
  // A PDEV cannot hand its document to itself.
  SetLastError(0);
  // Source and target would be the same blocks here, so the call is refused before anything is
  // moved.
  EXPECT_FALSE(reset(reinterpret_cast<DHPDEV>(newPdev), reinterpret_cast<DHPDEV>(newPdev)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The old PDEV goes first, while the new one still holds the moved blocks; a block left shared
  // would be freed under it and then once more.
  Disable(oldPdev);
  Disable(newPdev);
}

TEST_F(PdevLifeTest, ADisabledPdevSendsNothingMore) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // The text is far shorter than the 4096 bytes the sink gathers before it writes, so it is still
  // waiting when the PDEV is disabled.
  WriteString(pdev->out, "kept in the sink\n", kModePostScript);
  Disable(pdev);
  // Disable drops the waiting bytes instead of flushing them, unlike a reset within a document,
  // which sends the old output first. Whoever needs the output has to flush it before disabling.
  EXPECT_EQ(printer->Stream(), "") << "a PDEV being disabled sends nothing more";
}

}  // namespace
}  // namespace velq::pscore::test
