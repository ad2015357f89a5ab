// The UI side's model control blocks, linked into the test over a driver folder of test modules:
// which model a printer gets, the fields, modules and callbacks of a block, the add-on parts, the
// module loader, the release of everything at detach, and the wrappers of the UI core's entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/device_names.h"
#include "model/devmode_lifecycle.h"
#include "model/evaluate.h"
#include "platform/base/errors.h"
#include "printui/dll_state.h"
#include "printui/jobfinish_callback.h"
#include "printui/mcb_ui.h"
#include "printui/ui_wrappers.h"
#include "tests/printui/printui_fixture.h"
#include "tests/support/mcb_builder.h"

namespace {

using velq::printui::GetModelDataControlBlock;
using velq::test::FolderSpec;
using velq::test::kLanguageFile;
using velq::test::kUiAddOnFile;
using velq::test::kUiCoreFile;
using velq::test::kUiDll;

// Clears the whole 32-character field, then copies at most 31 characters, so the last element
// stays zero and the name is terminated even when the source is longer. A null name leaves the
// field empty.
void SetName(WCHAR (&field)[32], const char16_t* name) {
  std::memset(field, 0, sizeof field);
  for (size_t i = 0; i < 31 && name != nullptr && name[i] != 0; ++i) field[i] = name[i];
}

// The DLL's code attached with a module of the folder as its own, so that it loads the folder's
// files; detached at the end.
class McbUiTest : public velq::test::PrintUiFolderTest {
 protected:
  // A derived fixture passes another FolderSpec to choose which modules the folder gets; the
  // default spec serves the tests that need the complete set.
  explicit McbUiTest(FolderSpec spec = {}) : PrintUiFolderTest(spec) {}
  // The base SetUp comes first because Hold takes the module from the folder it prepares. The DLL
  // is attached last, once self_ is known to be valid.
  void SetUp() override {
    PrintUiFolderTest::SetUp();
    self_ = Hold(kUiDll);
    ASSERT_NE(self_, nullptr);
    Attach();
  }
  // Detaches only when an attach is still outstanding: SetUp may have stopped before it, or the
  // test may have detached by itself. The detach precedes the base TearDown so that the cached
  // blocks give up their modules while the folder fixture still stands.
  void TearDown() override {
    if (attached_) velq::printui::DllEntry(self_, DLL_PROCESS_DETACH, nullptr);
    PrintUiFolderTest::TearDown();
  }
  // The flag is set only after a successful attach, so a failed one is not paired with a detach in
  // TearDown. The ASSERT leaves just this helper; the calling test goes on after a failure.
  void Attach() {
    ASSERT_TRUE(velq::printui::DllEntry(self_, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
  }
  // For tests that look at the state after a detach. Clearing attached_ keeps TearDown from
  // detaching a second time; a later Attach sets it again.
  void Detach() {
    ASSERT_TRUE(velq::printui::DllEntry(self_, DLL_PROCESS_DETACH, nullptr));
    attached_ = false;
  }

  HMODULE self_ = nullptr;
  bool attached_ = false;
};

// A DEVMODE of the public part only or of the whole private header.
struct Devmode {
  _CDEVMODE image{};
  // dmDriverExtra tells the reader how much lies behind the public part. With `whole` false it is
  // 0, and index and privateName are ignored; with `whole` true it reaches from CDM_PUBLIC_SIZE up
  // to CDM_A_OFFSET_PS.
  Devmode(bool whole, INT index, const char16_t* privateName, const char16_t* publicName) {
    image.dm.dmSize = CDM_PUBLIC_SIZE;
    image.dm.dmDriverExtra = whole ? CDM_A_OFFSET_PS - CDM_PUBLIC_SIZE : 0;
    SetName(image.dm.dmDeviceName, publicName);
    if (whole) {
      image.iPrinterIndex = index;
      SetName(image.szDeviceName, privateName);
    }
  }
  // The pointer leads into this object. A temporary Devmode passed straight into a call lives
  // until the end of that full expression, which is long enough for the lookup but not for keeping
  // the pointer.
  DEVMODEW* get() { return &image.dm; }
};

TEST_F(McbUiTest, TheModelComesFromTheDevmodeThenThePrinterThenTheDriverName) {
  // A printer whose own DEVMODE is model 2's (its driver name names no model), and one of model 1
  // by its driver name alone.
  const velq::test::McbPtr model2 = velq::test::BuildModelControlBlock(u"TOVAR QN-490 PS");
  ASSERT_NE(model2, nullptr);
  ASSERT_TRUE(Install(u"P490", u"ACME LASER 9", &model2->lpDefaultDM->dm));
  ASSERT_TRUE(Install(u"P450", u"TOVAR QN-450 PS"));
  ASSERT_TRUE(Install(u"Nameless", u"ACME LASER 9"));
  // OpenPrinterW takes a pointer to non-const characters, so the name needs a writable string
  // instead of a literal.
  std::u16string p450 = u"P450";
  HANDLE h450 = nullptr;
  ASSERT_TRUE(OpenPrinterW(p450.data(), &h450, nullptr));

  // One lookup and its expected model. With hasDm false a null DEVMODE is passed and the four
  // fields after it have no effect; index and privateName count only when `whole` is true.
  struct Case {
    const char* what;
    const char16_t* printer;
    bool hasDm, whole;
    INT index;
    const char16_t* privateName;
    const char16_t* publicName;
    HANDLE hPrinter;
    INT model;  // -1: no block
  };
  // The sources disagree on purpose, so the result shows which one won. In the first row printer
  // P490 alone would give model 2, but the DEVMODE gives 1. Index 1 under the name of model 2
  // gives 2, and index 7 with the name of model 0 gives 0. The public name "nowhere" belongs to no
  // printer installed here, so such a row cannot get its model through the printer.
  const Case cases[] = {
      {"the DEVMODE's index and name, whatever the printer", u"P490", true, true, 1, u"TOVAR QN-450 PS", u"P490",
       nullptr, 1},
      {"public part only: the printer's own DEVMODE", nullptr, true, false, 0, nullptr, u"P490", nullptr, 2},
      {"public part only, a printer without one: its driver name", nullptr, true, false, 0, nullptr, u"P450",
       nullptr, 1},
      {"a valid index under another model's name: the name", nullptr, true, true, 1, u"TOVAR QN-490 PS",
       u"nowhere", nullptr, 2},
      {"an index outside the table", nullptr, true, true, 7, u"TOVAR QN-410 PS", u"nowhere", nullptr, 0},
      {"a negative index", nullptr, true, true, -1, u"TOVAR QN-450 PS", u"nowhere", nullptr, 1},
      {"no DEVMODE: the printer", u"P450", false, false, 0, nullptr, nullptr, nullptr, 1},
      {"no DEVMODE: the printer handle", nullptr, false, false, 0, nullptr, nullptr, h450, 1},
      {"an unknown name in the DEVMODE", nullptr, true, true, 2, u"ACME LASER 9", u"nowhere", nullptr, -1},
      {"a printer whose driver names no model", u"Nameless", false, false, 0, nullptr, nullptr, nullptr, -1},
      {"a printer that does not exist", u"nowhere", false, false, 0, nullptr, nullptr, nullptr, -1},
      {"nothing at all", nullptr, false, false, 0, nullptr, nullptr, nullptr, -1},
  };
  for (const Case& c : cases) {
    Devmode dm(c.whole, c.index, c.privateName, c.publicName);
    // Clears what an earlier case left behind, so the error checked below must have been set by
    // this lookup.
    SetLastError(0);
    const _MCB* mcb = GetModelDataControlBlock(c.printer, c.hasDm ? dm.get() : nullptr, c.hPrinter);
    if (c.model < 0) {
      EXPECT_EQ(mcb, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER) << c.what;
      continue;
    }
    ASSERT_NE(mcb, nullptr) << c.what;
    EXPECT_EQ(mcb->iPrinterIndex, c.model) << c.what;
    // Compares addresses: the block points at the row of DeviceNameTable itself, not at a copy of
    // it.
    EXPECT_EQ(mcb->lpDeviceNameEntry, &DeviceNameTable[c.model]) << c.what;
  }
  // A DEVMODE too short for its own size fields is not read: the printer decides.
  Devmode broken(false, 0, nullptr, u"TOVAR QN-410 PS");
  // Ten bytes end inside the device name, well before dmSize itself at offset 68 of a DEVMODEW.
  // The lookup has to fall back to P450, which is model 1.
  broken.image.dm.dmSize = 10;
  const _MCB* viaPrinter = GetModelDataControlBlock(u"P450", broken.get(), nullptr);
  ASSERT_NE(viaPrinter, nullptr);
  EXPECT_EQ(viaPrinter->iPrinterIndex, 1);
  ClosePrinter(h450);

  // One block per model, built once: a second call returns the cached block.
  const puitest::UiCoreLog* core = CoreLog();
  ASSERT_NE(core, nullptr);
  // Eight cases and the short DEVMODE make nine successful lookups, yet they reach only models 0,
  // 1 and 2, hence three tables.
  EXPECT_EQ(core->getTableCalls, 3) << "one UI core table per model's block";
  // The same pointer as before and an unchanged table count together show that the block came from
  // the cache.
  EXPECT_EQ(GetModelDataControlBlock(u"P450", nullptr, nullptr), viaPrinter);
  EXPECT_EQ(core->getTableCalls, 3);
}

TEST_F(McbUiTest, ABlockCarriesTheModelTheUiSideModulesAndCallbacks) {
  const _MCB* mcb = GetModelDataControlBlock(nullptr, Devmode(true, 1, u"TOVAR QN-450 PS", u"x").get(), nullptr);
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(mcb->iRecordKind, MCB_RECORD_KIND);
  EXPECT_EQ(mcb->iRecordSize, static_cast<INT>(sizeof(_MCB)));
  EXPECT_EQ(mcb->iWinVersion, 0x500);
  EXPECT_EQ(mcb->lpModelData, &ModelData1);
  EXPECT_EQ(mcb->iPrinterClass, ModelData1.iPrinterClass);
  EXPECT_EQ(mcb->fStartDocQuery, ModelData1.fStartDocQuery);
  EXPECT_EQ(std::u16string(mcb->szGraphicsDriverName), u"Velq2t.DLL");
  EXPECT_EQ(mcb->hDriverDLL, self_);
  EXPECT_EQ(mcb->hUIModule, Loaded(kUiCoreFile));
  // Needed beside the comparison above: if the file were not loaded, both sides could be null and
  // still compare equal. The language module and the add-on are checked in the same way.
  EXPECT_NE(mcb->hUIModule, nullptr);
  EXPECT_NE(mcb->lpUIFuncTable, nullptr);
  EXPECT_EQ(mcb->hLangRes, Loaded(kLanguageFile));
  EXPECT_NE(mcb->hLangRes, nullptr);
  EXPECT_EQ(mcb->hFontRes, nullptr) << "no font library is shipped";
  // The braced list needs a single element type, hence the casts of the typed handles and pointers
  // to const void*.
  for (const void* renderingOnly : {static_cast<const void*>(mcb->hPDLCore), static_cast<const void*>(mcb->hJobFinishCore),
                                    mcb->lpPDLFuncTable, mcb->lpJobFinishFuncTable,
                                    static_cast<const void*>(mcb->lpJfData)})
    EXPECT_EQ(renderingOnly, nullptr);
  EXPECT_EQ(mcb->pfnModelWriteCallBack, nullptr);
  EXPECT_EQ(mcb->pfnModelOutputBitmap, nullptr);
  EXPECT_EQ(mcb->pfnMiniLibDriverCallBack, nullptr);
  EXPECT_EQ(mcb->pfnModelJobFinishCallBack, &velq::printui::ModelJobFinishCallBack);
  EXPECT_EQ(mcb->pfnModelMergeEnvironment, &ModelMergeEnvironment);
  EXPECT_EQ(mcb->pfnModelDMtoUICB, &ModelDMtoUICB);
  EXPECT_EQ(mcb->pfnModelSyncDuplex, &ModelSyncDuplex);
  EXPECT_NE(mcb->pfnSavePrinterDataToRegistry, nullptr);
  EXPECT_NE(mcb->pfnGetPrinterDataFromRegistry, nullptr);
  // The default DEVMODE starts directly behind the last add-on entry, so its address depends on
  // iNumberOfAddOns.
  EXPECT_EQ(mcb->lpDefaultDM, reinterpret_cast<const _CDEVMODE*>(McbAddOns(mcb) + mcb->iNumberOfAddOns));
  EXPECT_EQ(mcb->lpDefaultDM->iPrinterIndex, 1);
  EXPECT_EQ(std::u16string(mcb->lpDefaultDM->dm.dmDeviceName), u"TOVAR QN-450 PS");
  // The UI side's job-finishing callback: the page mark and the instruction page answer 0.
  for (INT code : {1, 21, 8})
    EXPECT_EQ(mcb->pfnModelJobFinishCallBack(const_cast<_MCB*>(mcb), nullptr, mcb->lpDefaultDM, nullptr, code,
                                             nullptr),
              0)
        << code;
}

// Reads an INT at a byte offset from the start of the DEVMODE. memcpy makes the read valid
// whatever the alignment of the add-on's part.
INT IntAt(const _CDEVMODE* dm, INT offset) {
  INT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + offset, sizeof v);
  return v;
}

TEST_F(McbUiTest, TheUiAddOnsPartsFollowEachPartOfTheModel) {
  const INT doc = 16, printer = 8, state = 12;  // the test add-on's parts
  const _MCB* mcb = GetModelDataControlBlock(nullptr, Devmode(true, 0, u"TOVAR QN-410 PS", u"x").get(), nullptr);
  ASSERT_NE(mcb, nullptr);
  ASSERT_EQ(mcb->iNumberOfAddOns, 1);
  // Each add-on part pushes back everything behind it, so the shifts add up: 16 bytes for
  // iOffsetPS, 16 + 8 = 24 for iOffsetSS and 16 + 8 + 12 = 36 for the complete size.
  EXPECT_EQ(mcb->iOffsetPS, CDM_A_OFFSET_PS + doc);
  EXPECT_EQ(mcb->iOffsetSS, CDM_A_OFFSET_SS + doc + printer);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, CDM_A_COMPLETE_SIZE + doc + printer + state);
  const ADDONENTRY& e = McbAddOns(mcb)[0];
  EXPECT_EQ(e.iRecordKind, ADDONENTRY_RECORD_KIND);
  EXPECT_EQ(e.iRecordSize, static_cast<INT>(sizeof(ADDONENTRY)));
  EXPECT_EQ(e.hAddOn, Loaded(kUiAddOnFile)) << "the odd row after the kind word: the UI add-on";
  EXPECT_NE(e.hAddOn, nullptr);
  EXPECT_EQ(e.lpAddOnFuncTable, AddOnTable());
  EXPECT_EQ(e.iModuleId, ModelData0.lpModules[21].iStringId);
  EXPECT_EQ(e.lpDependency, ModelData0.lpModules[21].lpDep);
  // Each add-on part begins where the model's own part ends. That is the model's plain offset plus
  // the add-on parts already placed: 0, then 16, then 24 bytes.
  EXPECT_EQ(e.iOffsetDS, CDM_A_OFFSET_PS);
  EXPECT_EQ(e.iOffsetPS, CDM_A_OFFSET_SS + doc);
  EXPECT_EQ(e.iOffsetSS, CDM_A_COMPLETE_SIZE + doc + printer);
  // The default DEVMODE holds the add-on's defaults in its parts and says its own sizes.
  EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetDS), 11);
  // Offset 4 is the last INT of the 8-byte printer part, and offset 8 below is the last of the
  // 12-byte state part. The values 11, 22 and 33 differ, so exchanged parts would show.
  EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetPS + 4), 22);
  EXPECT_EQ(IntAt(mcb->lpDefaultDM, e.iOffsetSS + 8), 33);
  // dmDriverExtra covers the private data only up to iOffsetPS, which includes the add-on's 16
  // document bytes. The size with the later parts is kept in iCompleteDevmodeSize.
  EXPECT_EQ(mcb->lpDefaultDM->dm.dmDriverExtra, mcb->iOffsetPS - CDM_PUBLIC_SIZE);
  EXPECT_EQ(mcb->lpDefaultDM->iCompleteDevmodeSize, mcb->iCompleteDevmodeSize);
}

TEST_F(McbUiTest, LibLoadImageLoadsFromTheDllsOwnFolderWithinTheLengthLimit) {
  EXPECT_EQ(velq::printui::LibLoadImage(nullptr), nullptr);
  EXPECT_EQ(velq::printui::LibLoadImage(u""), nullptr);
  EXPECT_EQ(velq::printui::LibLoadImage(u"NoSuchFile.DLL"), nullptr);
  // The folder with its separator and the name: 258 characters load, 259 do not.
  const size_t folder = Path(u"").size();
  // Keeps the unsigned subtractions below from wrapping and leaves room for the extension. With a
  // folder of 100 characters the names get 154 and 155 letters plus ".DLL", which makes paths of
  // 258 and 259.
  ASSERT_LT(folder, 240u);
  const std::string fits = std::string(258 - folder - 4, 'a') + ".DLL";
  const std::string tooLong = std::string(259 - folder - 4, 'b') + ".DLL";
  Copy(VELQ_TEST_MODULE_DIR "/PuiTestAddOn.DLL", fits);
  // The file with the long name really exists, so its failure to load comes from the length and
  // not from a missing file.
  Copy(VELQ_TEST_MODULE_DIR "/PuiTestAddOn.DLL", tooLong);
  HMODULE loaded = velq::printui::LibLoadImage(velq::plat::FromUtf8(fits).c_str());
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) FreeLibrary(loaded);
  EXPECT_EQ(velq::printui::LibLoadImage(velq::plat::FromUtf8(tooLong).c_str()), nullptr);
  HMODULE core = velq::printui::LibLoadImage(u"Velq2t3.DLL");
  EXPECT_NE(core, nullptr);
  EXPECT_EQ(core, Loaded(kUiCoreFile));
  // Gives back only the reference this load took; the module may be held elsewhere as well.
  if (core != nullptr) FreeLibrary(core);
}

TEST_F(McbUiTest, DetachFreesEveryModuleOfEveryCachedBlockOnce) {
  ASSERT_NE(GetModelDataControlBlock(nullptr, Devmode(true, 0, u"TOVAR QN-410 PS", u"x").get(), nullptr), nullptr);
  ASSERT_NE(GetModelDataControlBlock(nullptr, Devmode(true, 2, u"TOVAR QN-490 PS", u"x").get(), nullptr), nullptr);
  // The test's own reference on each module the two blocks share: after the detach each is still
  // loaded through that reference alone, so the blocks freed theirs, and each exactly once.
  const std::u16string files[] = {kUiCoreFile, kLanguageFile, kUiAddOnFile};
  HMODULE mine[3];
  for (int i = 0; i < 3; ++i) {
    // Must happen before the detach, while the blocks still hold the modules; LoadLibraryW then
    // adds a reference to the loaded module.
    mine[i] = LoadLibraryW(Path(files[i]).c_str());
    ASSERT_NE(mine[i], nullptr);
  }
  Detach();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(Loaded(files[i]), nullptr) << "freed more than once";
    // This should drop the last reference. If a block had kept one, the module would still be
    // found by the next check.
    FreeLibrary(mine[i]);
    EXPECT_EQ(Loaded(files[i]), nullptr) << "not freed";
  }
  // Detached, the DLL finds no blocks; attached again it builds them anew.
  EXPECT_EQ(GetModelDataControlBlock(u"x", Devmode(true, 0, u"TOVAR QN-410 PS", u"x").get(), nullptr), nullptr);
  // The test still holds self_ after the detach, so the same module can be attached again. This
  // also sets attached_, and TearDown then releases the new block.
  Attach();
  EXPECT_NE(GetModelDataControlBlock(nullptr, Devmode(true, 0, u"TOVAR QN-410 PS", u"x").get(), nullptr), nullptr);
}

TEST_F(McbUiTest, TheWrappersForwardToTheUiCoresEntries) {
  _MCB* mcb = GetModelDataControlBlock(nullptr, Devmode(true, 1, u"TOVAR QN-450 PS", u"x").get(), nullptr);
  ASSERT_NE(mcb, nullptr);
  puitest::UiCoreLog* core = CoreLog();
  ASSERT_NE(core, nullptr);
  // Building the block may already have been logged; from here the wrappers' calls start at index
  // 0.
  core->count = 0;
  core->evaluateAnswer = 4;
  const INT program[] = {1, 2, 3};
  int a = 0, b = 0, info = 0, page = 0, pairs = 0;
  EXPECT_EQ(velq::printui::EvaluateDependencies(mcb, program, &a, &b, 9), 4);
  // The swapped pointers and the other last argument, 6 instead of 9, tell this call apart from
  // the one above in the log.
  EXPECT_EQ(EvaluateDependencies(mcb, program, &b, &a, 6), 4) << "the model layer's evaluator is the UI core's";
  EXPECT_EQ(velq::printui::QueryPrintEx(mcb, &info), 7);
  EXPECT_EQ(velq::printui::EnumPageWindowHandles(mcb, &page, &pairs), 5);
  EXPECT_EQ(velq::printui::QueryPrintEx(nullptr, &info), TRUE);
  // A logged call as the test core should have received it. Arguments are compared by address, and
  // positions an entry does not use are expected to be null. Entry 28 is expected without a block,
  // although its wrapper is given one.
  struct Expected {
    int entry;
    const void* mcb;
    const void* args[3];
    int extra;
  };
  const Expected expected[] = {
      {13, mcb, {program, &a, &b}, 9},
      {13, mcb, {program, &b, &a}, 6},
      {1, mcb, {&info, nullptr, nullptr}, 0},
      {28, nullptr, {&page, &pairs, nullptr}, 0},
  };
  // Five wrapper calls were made and four may be logged. The ASSERT stops the test before the loop
  // would read records that were not written by these calls.
  ASSERT_EQ(core->count, 4) << "a NULL block calls nothing";
  for (int i = 0; i < 4; ++i) {
    const puitest::UiCall& call = core->calls[i];
    EXPECT_EQ(call.entry, expected[i].entry) << i;
    EXPECT_EQ(call.mcb, expected[i].mcb) << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(call.args[k], expected[i].args[k]) << i << " argument " << k;
    EXPECT_EQ(call.extra, expected[i].extra) << i;
  }
}

// A folder without the UI core: the block has no table and the wrappers answer their failure
// values without calling anything.
class NoUiCoreTest : public McbUiTest {
 protected:
  // With both flags off the folder lacks the UI core and also the add-on, as the null handles in
  // the test below show.
  NoUiCoreTest() : McbUiTest(FolderSpec{false, false}) {}
};

TEST_F(NoUiCoreTest, WithoutAUiCoreTheWrappersAnswerTheirFailureValues) {
  _MCB* mcb = GetModelDataControlBlock(nullptr, Devmode(true, 1, u"TOVAR QN-450 PS", u"x").get(), nullptr);
  ASSERT_NE(mcb, nullptr) << "a missing UI core is tolerated";
  EXPECT_EQ(mcb->hUIModule, nullptr);
  EXPECT_EQ(mcb->lpUIFuncTable, nullptr);
  const INT program[] = {1};
  int x = 0;
  EXPECT_EQ(velq::printui::EvaluateDependencies(mcb, program, &x, nullptr, 0), 0);
  EXPECT_EQ(EvaluateDependencies(mcb, program, &x, nullptr, 0), 0);
  // TRUE is the answer without a core, just as for a null block, while the other wrappers answer
  // 0. A caller cannot tell from this value alone that nothing was called.
  EXPECT_EQ(velq::printui::QueryPrintEx(mcb, &x), TRUE);
  EXPECT_EQ(velq::printui::EnumPageWindowHandles(mcb, &x, &x), 0);
  // Without the add-on file its record keeps its offsets and adds no parts.
  ASSERT_EQ(mcb->iNumberOfAddOns, 1);
  // The record stays in the count with a null handle, so the number of entries does not depend on
  // whether the file loads. Its parts have length 0 here: iOffsetPS is plain CDM_A_OFFSET_SS,
  // where the loaded test add-on gives 16 more, and the complete size lacks that add-on's 36
  // bytes.
  EXPECT_EQ(McbAddOns(mcb)[0].hAddOn, nullptr);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, CDM_A_COMPLETE_SIZE);
  EXPECT_EQ(McbAddOns(mcb)[0].iOffsetPS, CDM_A_OFFSET_SS);
  EXPECT_EQ(McbAddOns(mcb)[0].iOffsetSS, CDM_A_COMPLETE_SIZE);
}

}  // namespace
