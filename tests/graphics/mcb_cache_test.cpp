// The rendering side's model control blocks: which model a PDEV gets, one block per model built
// once, the fields and callbacks of a block, the add-on parts, and the evaluator binding.
#include "graphics/mcb_cache.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "graphics/evaluate_binding.h"
#include "graphics/model_callbacks.h"
#include "model/condition_ops.h"
#include "model/devmode_lifecycle.h"
#include "model/evaluate.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/kernel/sysinfo.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "tests/support/scratch_dir.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using velq::graphics::GetModelDataControlBlock;
using velq::test::GraphicsTest;
using velq::test::ModelSpec;
using velq::test::TestModelTable;

// Zeroes all 32 characters first and copies at most 31, so the field always ends in a null and a
// longer name is cut. The name must not be null, since its first character is read at once.
void SetName(WCHAR (&field)[32], const char16_t* name) {
  std::memset(field, 0, sizeof field);
  for (size_t i = 0; i < 31 && name[i] != 0; ++i) field[i] = name[i];
}

// Adds to the fixture a builder for the settings images that the model lookup is tried with.
class McbCacheTest : public GraphicsTest {
 protected:
  // A whole settings image, or only its public part.
  struct Devmode {
    // Zeroed and always full size, so even a public-only image has memory behind it. Only
    // dmDriverExtra tells the callee how much of it counts.
    _CDEVMODE image{};
    Devmode(bool whole, INT index, const char16_t* privateName, const char16_t* publicName) {
      image.dm.dmSize = CDM_PUBLIC_SIZE;
      // The size of the private part marks the image as whole. With 0 the index and the private
      // name stay zero and must not be used.
      image.dm.dmDriverExtra = whole ? sizeof(_CDEVMODE) - CDM_PUBLIC_SIZE : 0;
      SetName(image.dm.dmDeviceName, publicName);
      if (whole) {
        image.iPrinterIndex = index;
        SetName(image.szDeviceName, privateName);
      }
    }
    // The pointer leads into this object, so the Devmode has to outlive the call it is passed to.
    DEVMODEW* get() { return &image.dm; }
  };
};

// Fixes the order of the sources: an index whose table entry bears the DEVMODE's private name
// wins, then the device name passed in, then the name in the DEVMODE. A name that is in no entry
// is refused.
TEST_F(McbCacheTest, TheModelComesFromTheDevmodesIndexOnlyWhenItsNameAgrees) {
  struct Case {
    const char* what;
    bool whole;
    INT index;
    const char16_t* privateName;
    const char16_t* publicName;
    const char16_t* device;
    INT model;  // -1: refused
  };
  // The table holds TEST JF at 0, TEST ABSENT JF at 1 and TEST PLAIN at 2. In the first row index
  // 1 agrees with its private name, so model 1 wins although the device name says 2. In the second
  // row the name at index 1 differs, so the index is dropped and the device name gives 2.
  const Case cases[] = {
      {"index and name agree", true, 1, u"TEST ABSENT JF", u"x", u"TEST PLAIN", 1},
      {"index with another name", true, 1, u"SOMETHING ELSE", u"x", u"TEST PLAIN", 2},
      {"no device name: the DEVMODE's name", true, 1, u"TEST JF", u"x", nullptr, 0},
      {"an index outside the table", true, 7, u"TEST JF", u"x", u"TEST JF", 0},
      {"a negative index", true, -1, u"TEST PLAIN", u"x", u"TEST ABSENT JF", 1},
      {"public part only", false, 0, nullptr, u"TEST ABSENT JF", u"TEST PLAIN", 2},
      {"public part only, no device name", false, 0, nullptr, u"TEST ABSENT JF", nullptr, 1},
      {"an unknown device name", true, 5, u"NOBODY", u"x", u"ACME LASER 9", -1},
      {"an unknown DEVMODE name and none passed", false, 0, nullptr, u"ACME LASER 9", nullptr, -1},
  };
  // Every assertion carries the row's text, since the line number alone would not tell which row
  // failed.
  for (const Case& c : cases) {
    Devmode dm(c.whole, c.index, c.privateName, c.publicName);
    // Cleared for each row, so that an error code left by an earlier refusal cannot satisfy the
    // check below.
    SetLastError(0);
    const _MCB* mcb = GetModelDataControlBlock(c.device, dm.get(), nullptr);
    if (c.model < 0) {
      EXPECT_EQ(mcb, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER) << c.what;
      continue;
    }
    ASSERT_NE(mcb, nullptr) << c.what;
    EXPECT_EQ(mcb->iPrinterIndex, c.model) << c.what;
    // Compares addresses: the block has to point into the installed table, not at a copy of the
    // entry.
    EXPECT_EQ(mcb->lpDeviceNameEntry, &models_.table()[c.model]) << c.what;
  }
  SetLastError(0);
  // TEST JFX begins with the known name TEST JF, so this shows that a name must match to its end.
  // It also covers a call without a DEVMODE.
  EXPECT_EQ(GetModelDataControlBlock(u"TEST JFX", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  // An unknown name never reaches DrvEnablePDEV's core.
  ClearLogs();
  EXPECT_EQ(Enable(u"ACME LASER 9"), nullptr);
  // The refusal comes before any slot of the core is called, so the log cleared above stays empty.
  EXPECT_EQ(core_->count, 0);
}

// Eight threads ask for the same model at once and must all get the same block, with the core's
// GetFuncTable called a single time.
TEST_F(McbCacheTest, OneBlockPerModelBuiltOnceEvenUnderConcurrentCalls) {
  ClearLogs();
  // Counts the threads that have started and serves as the starting gate.
  std::atomic<int> go{0};
  const _MCB* seen[8] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Each thread reports in and then spins until all eight have done so, which makes the
      // lookups overlap. Without the gate the first thread could finish before the last one
      // starts.
      go.fetch_add(1);
      while (go.load() < 8) std::this_thread::yield();
      // Each thread writes its own element and the array is read only after the joins, so it needs
      // no lock.
      seen[i] = GetModelDataControlBlock(u"TEST PLAIN", nullptr, nullptr);
    });
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const _MCB* m : seen) EXPECT_EQ(m, seen[0]);
  // The log was cleared at the start of the test, so the one entry belongs to these eight lookups.
  EXPECT_EQ(CallsOf(core_, velq::test::kGetFuncTableCall).size(), 1u) << "the core was bound once";
  // Two PDEVs of the model share it; another model has its own, with its own default settings.
  DHPDEV a = Enable(u"TEST PLAIN");
  DHPDEV b = Enable(u"TEST PLAIN");
  DHPDEV c = Enable(u"TEST JF");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Header(a)->lpMCB, seen[0]);
  EXPECT_EQ(Header(b)->lpMCB, seen[0]);
  EXPECT_NE(Header(c)->lpMCB, seen[0]);
  // The default settings name their own model, which shows that the blocks do not share one
  // settings image.
  EXPECT_EQ(std::u16string(seen[0]->lpDefaultDM->dm.dmDeviceName), u"TEST PLAIN");
  EXPECT_EQ(std::u16string(Header(c)->lpMCB->lpDefaultDM->dm.dmDeviceName), u"TEST JF");
}

// Checks a block without add-ons field by field, so the offsets are the plain family constants.
TEST_F(McbCacheTest, ABlockCarriesTheModelTheCoresAndTheGraphicsCallbacks) {
  const _MCB* mcb = GetModelDataControlBlock(u"TEST JF", nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(mcb->iRecordKind, MCB_RECORD_KIND);
  EXPECT_EQ(mcb->iRecordSize, static_cast<INT>(sizeof(_MCB)));
  EXPECT_EQ(mcb->iWinVersion, 0x500);
  EXPECT_EQ(mcb->lpModelData, models_.table()[0].lpModelData);
  EXPECT_EQ(mcb->iPrinterClass, ModelData0.iPrinterClass);
  EXPECT_EQ(std::u16string(mcb->szGraphicsDriverName), u"Velq2t.DLL");
  EXPECT_EQ(mcb->hDriverDLL, velq::graphics::State().hInstance);
  EXPECT_EQ(mcb->iOffsetPS, CDM_A_OFFSET_PS);
  EXPECT_EQ(mcb->iOffsetSS, CDM_A_OFFSET_SS);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, CDM_A_COMPLETE_SIZE);
  // The default settings lie directly behind the add-on entries in the same block. The pointer
  // therefore depends on iNumberOfAddOns and moves by one ADDONENTRY for each add-on.
  EXPECT_EQ(mcb->lpDefaultDM, reinterpret_cast<const _CDEVMODE*>(McbAddOns(mcb) + mcb->iNumberOfAddOns));
  EXPECT_NE(mcb->hPDLCore, nullptr);
  EXPECT_NE(mcb->lpPDLFuncTable, nullptr);
  EXPECT_EQ(mcb->hLangRes, nullptr) << "the test folder has no language library";
  EXPECT_EQ(mcb->hFontRes, nullptr) << "no font library is shipped";
  EXPECT_EQ(mcb->pfnModelJobFinishCallBack, &ModelJobFinishCallBack);
  EXPECT_EQ(mcb->pfnModelOutputBitmap, &ModelOutputBitmap);
  // The write callback of action-list opcode 12: an id it does not know comes back unchanged.
  ASSERT_NE(mcb->pfnModelWriteCallBack, nullptr);
  EXPECT_EQ(mcb->pfnModelWriteCallBack(const_cast<_MCB*>(mcb), nullptr, mcb->lpDefaultDM, 4711, 5, 1), 4711);
  EXPECT_EQ(mcb->pfnModelMergeEnvironment, &ModelMergeEnvironment);
  EXPECT_EQ(mcb->pfnModelDMtoUICB, &ModelDMtoUICB);
  EXPECT_EQ(mcb->pfnModelGetOffsetUICB, &ModelGetOffsetUICB);
  EXPECT_NE(mcb->pfnSavePrinterDataToRegistry, nullptr);
  EXPECT_NE(mcb->pfnGetPrinterDataFromRegistry, nullptr);
  EXPECT_EQ(mcb->hUIModule, nullptr);
  EXPECT_EQ(mcb->lpUIFuncTable, nullptr);
  EXPECT_EQ(mcb->lpDefaultDM->iPrinterIndex, 0);

  // Before platform version 5 the block says 0x400.
  velq::graphics::SetModelTableForTesting(models_.table(), models_.count());
  // The block looked up earlier says 0x500, so 0x400 can only come from one built after the table
  // was installed again and under this version.
  VelqSetVersionForTesting(4, 0);
  const _MCB* old = GetModelDataControlBlock(u"TEST JF", nullptr, nullptr);
  // Done before the assertion, because a failing ASSERT leaves the test at once and version 4.0
  // would stay in force for later tests.
  VelqSetVersionForTesting(0, 0);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->iWinVersion, 0x400);
}

TEST_F(McbCacheTest, TheModelLayersConditionsRunOnTheBlocksCore) {
  const _MCB* mcb = GetModelDataControlBlock(u"TEST PLAIN", nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  namespace cond = velq::model::cond;
  // Conditions are written in postfix order: both operands, then the operator, then the end mark.
  // This one compares 3 with 3.
  const INT equal[] = {3, 3, cond::kEq, cond::kEnd};
  const INT unequal[] = {3, 4, cond::kEq, cond::kEnd};
  // Goes through the model layer's entry, which has to find the evaluator in the block's core
  // table. The test core puts the PostScript core's real evaluator there, so the 1 and the 0 are
  // computed results.
  EXPECT_EQ(EvaluateDependencies(mcb, equal, mcb->lpDefaultDM, nullptr, 0), 1);
  EXPECT_EQ(EvaluateDependencies(mcb, unequal, mcb->lpDefaultDM, nullptr, 0), 0);
  // Without a core table nothing is true.
  _MCB bare{};
  // The list is the one that gave 1 above, so the 0 is due to the missing table alone. A null
  // block is answered in the same way.
  EXPECT_EQ(velq::graphics::EvaluateDependencies(&bare, equal, nullptr, nullptr, 0), 0);
  EXPECT_EQ(velq::graphics::EvaluateDependencies(nullptr, equal, nullptr, nullptr, 0), 0);
}

// Add-on parts: with the add-on, with the reserved row 7 named too, and with the file missing.
class AddOnTest : public GraphicsTest {
 protected:
  // The three models share a core and differ only in their add-on files. The third names a file
  // that cannot be loaded, which must leave an empty entry and not make the model fail.
  AddOnTest()
      : GraphicsTest({ModelSpec{u"ADDON", velq::test::kTestCore, nullptr, false, velq::test::kTestAddOn},
                      ModelSpec{u"ADDON RESERVED", velq::test::kTestCore, nullptr, false, velq::test::kTestAddOn,
                                u"GfxReserved.DLL"},
                      ModelSpec{u"ADDON MISSING", velq::test::kTestCore, nullptr, false, u"GfxNoAddOn.DLL"}}) {}
};

// Reads an INT at a byte offset into the settings. The copy keeps the read valid for any alignment
// and for parts that have no declared field.
INT IntAt(const _CDEVMODE* dm, INT offset) {
  INT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, sizeof v);
  return v;
}

// Each add-on part sits right behind the model's part of the same kind and pushes back what
// follows. The printer part moves by 16, the state part by 16 + 8 = 24, and the whole image grows
// by 16 + 8 + 12 = 36 bytes.
TEST_F(AddOnTest, AddOnPartsFollowEachPartOfTheModel) {
  const INT doc = 16, printer = 8, state = 12;  // the test add-on's parts
  for (const char16_t* name : {u"ADDON", u"ADDON RESERVED"}) {
    const _MCB* mcb = GetModelDataControlBlock(name, nullptr, nullptr);
    ASSERT_NE(mcb, nullptr);
    const bool reserved = std::u16string(name) == u"ADDON RESERVED";
    // A reserved row still takes an entry, which also moves the default settings behind the
    // entries, but it adds no bytes to the three parts.
    EXPECT_EQ(mcb->iNumberOfAddOns, reserved ? 2 : 1);
    EXPECT_EQ(mcb->iOffsetPS, CDM_A_OFFSET_PS + doc);
    EXPECT_EQ(mcb->iOffsetSS, CDM_A_OFFSET_SS + doc + printer);
    EXPECT_EQ(mcb->iCompleteDevmodeSize, CDM_A_COMPLETE_SIZE + doc + printer + state);
    const ADDONENTRY& e = McbAddOns(mcb)[0];
    EXPECT_EQ(e.iRecordKind, ADDONENTRY_RECORD_KIND);
    EXPECT_EQ(e.iRecordSize, static_cast<INT>(sizeof(ADDONENTRY)));
    EXPECT_NE(e.hAddOn, nullptr);
    ASSERT_NE(e.lpAddOnFuncTable, nullptr);
    EXPECT_EQ(e.iModuleId, ModelData0.lpModules[20].iStringId);
    EXPECT_EQ(e.lpDependency, ModelData0.lpModules[20].lpDep);
    // The add-on's document part starts where the model's printer part would start without
    // add-ons.
    EXPECT_EQ(e.iOffsetDS, CDM_A_OFFSET_PS);
    EXPECT_EQ(e.iOffsetPS, CDM_A_OFFSET_SS + doc);
    EXPECT_EQ(e.iOffsetSS, CDM_A_COMPLETE_SIZE + doc + printer);
    if (reserved) {
      EXPECT_EQ(McbAddOns(mcb)[1].lpAddOnFuncTable, nullptr) << "the reserved slot loads nothing";
    }
    // The default settings hold the add-on's defaults in its parts.
    EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetDS), 11);
    // Four bytes in is the second INT of the printer defaults {21, 22}. The next check reads eight
    // bytes in, the third of {31, 32, 33}, so whole parts and not just their first values must
    // have been copied.
    EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetPS + 4), 22);
    EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetSS + 8), 33);
    // dmDriverExtra ends with the document parts, the add-on's 16 bytes included. The printer and
    // state parts lie beyond the size that the DEVMODE states.
    EXPECT_EQ(mcb->lpDefaultDM->dm.dmDriverExtra, mcb->iOffsetPS - CDM_PUBLIC_SIZE);
  }
  const _MCB* missing = GetModelDataControlBlock(u"ADDON MISSING", nullptr, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->iCompleteDevmodeSize, CDM_A_COMPLETE_SIZE);
  EXPECT_EQ(missing->iOffsetPS, CDM_A_OFFSET_PS);
  const ADDONENTRY& e = McbAddOns(missing)[0];
  EXPECT_EQ(e.hAddOn, nullptr);
  EXPECT_EQ(e.lpAddOnFuncTable, nullptr);
  // With nothing loaded the parts have size zero, so the entry's offsets fall on the unshifted
  // borders of the model's own parts.
  EXPECT_EQ(e.iOffsetPS, CDM_A_OFFSET_SS);
  EXPECT_EQ(e.iOffsetSS, CDM_A_COMPLETE_SIZE);
}

}  // namespace

// The overlay hook at PDEV creation: only for a model with an overlay descriptor and a DEVMODE of
// the block's layout, it clears the EMF setting when an overlay is asked for or the file the
// printer names cannot be loaded.
class OverlayTest : public GraphicsTest {
 protected:
  // The last argument gives the first model its overlay descriptor; the second model lacks one and
  // must be left alone.
  OverlayTest()
      : GraphicsTest({ModelSpec{u"OVERLAY", velq::test::kTestCore, nullptr, false, nullptr, nullptr, true},
                      ModelSpec{u"NO OVERLAY", velq::test::kTestCore}}) {}
  void SetUp() override {
    GraphicsTest::SetUp();
    scratch_ = std::make_unique<velq::test::ScratchDir>("overlay");
    // Both roots have to point into the scratch folder before the printer is installed, or the
    // install would write to the default places.
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    const std::u16string dir = velq::plat::FromUtf8(VELQ_TEST_MODULE_DIR);
    ASSERT_TRUE(VelqInstallPrinter(u"Overlays", u"OVERLAY", dir.c_str(), velq::test::kTestCore, nullptr, nullptr,
                                   nullptr, nullptr));
    std::u16string name = u"Overlays";
    // Full access is asked for because the tests write printer data through this handle.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &admin));
  }
  void TearDown() override {
    // Closed while the two roots still point to the scratch folder where the printer lives.
    ClosePrinter(printer_);
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
    GraphicsTest::TearDown();
  }
  // Stores the path as the printer's overlay file. The byte count includes the terminating null at
  // two bytes a character, so a path of 10 characters is stored as 22 bytes.
  void NameOverlayFile(const std::string& path) {
    std::u16string value = velq::plat::FromUtf8(path);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"MacroCreateName"), REG_SZ,
                              reinterpret_cast<LPBYTE>(value.data()), static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  std::unique_ptr<velq::test::ScratchDir> scratch_;
  HANDLE printer_ = nullptr;
};

// Without a printer, a mode or an id other than zero clears the setting. With one, the named file
// decides: a loadable file keeps EMF even with mode 1 and id 4, and a missing file clears it even
// with both at zero.
TEST_F(OverlayTest, EmfIsClearedOnlyWhenTheOverlayCannotBeHad) {
  enum Printer { kNone, kLoadable, kMissing };
  struct Case {
    const char* what;
    const char16_t* model;
    Printer printer;
    INT mode, id;
    WORD extraDelta;  // added to the block's dmDriverExtra
    BOOL emfAfter;
  };
  // The value a row stores in the printer stays there for later rows. That does no harm, as kNone
  // rows pass no printer and the others write their own path first.
  const Case cases[] = {
      {"nothing asked", u"OVERLAY", kNone, 0, 0, 0, TRUE},
      {"overlay mode 1", u"OVERLAY", kNone, 1, 0, 0, FALSE},
      {"an overlay id", u"OVERLAY", kNone, 0, 4, 0, FALSE},
      {"another layout", u"OVERLAY", kNone, 1, 4, 8, TRUE},
      {"a model without overlays", u"NO OVERLAY", kNone, 1, 4, 0, TRUE},
      {"the named file loads", u"OVERLAY", kLoadable, 1, 4, 0, TRUE},
      {"the named file is missing", u"OVERLAY", kMissing, 0, 0, 0, FALSE},
  };
  for (const Case& c : cases) {
    _MCB* mcb = GetModelDataControlBlock(c.model, nullptr, nullptr);
    ASSERT_NE(mcb, nullptr) << c.what;
    // Works on a copy, since the default settings belong to the shared block and a change would
    // leak into the next rows.
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    auto* dm = reinterpret_cast<_CDEVMODE*>(image.data());
    // Set in advance, so that FALSE afterwards can only come from the call.
    dm->fEMFEnabled = TRUE;
    dm->iMacroMode = c.mode;
    dm->iMacroID = c.id;
    // A delta of 8 makes the size differ from the block's, so the image counts as another layout
    // and its fields must not be touched.
    dm->dm.dmDriverExtra = static_cast<WORD>(dm->dm.dmDriverExtra + c.extraDelta);
    // The add-on library stands in as the overlay file here, since this case only needs a file
    // that can be loaded.
    if (c.printer == kLoadable) NameOverlayFile(VELQ_TEST_MODULE_DIR "/GfxTestAddOn.DLL");
    if (c.printer == kMissing) NameOverlayFile(*scratch_ / "no-such-overlay.dat");
    velq::graphics::MacroEnablePDEV(mcb, &dm->dm, c.printer == kNone ? nullptr : printer_);
    EXPECT_EQ(dm->fEMFEnabled, c.emfAfter) << c.what;
  }
}
