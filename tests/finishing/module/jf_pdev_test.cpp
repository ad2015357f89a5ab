// Velq2tJ.DLL in the family-A driver folder: its table, the job decision at DrvEnablePDEV, the
// recording PDEV (merged table, capabilities, printer name, surface), StartDoc without a journal
// name, and DrvResetPDEV between PDEVs of the same and of different job modes.
#include "tests/finishing/module/jf_harness.h"

#include "model/setting_ids.h"
#include "platform/engine/objects.h"
#include "platform/kernel/module.h"

namespace {

using velq::test::JfHarness;
namespace setting = velq::model::setting;

// The module's table as GetFuncTable hands it out.
struct JfTableView {
  // The finishing core's table has 30 slots, 0 to 29. The merged table of a recording PDEV also
  // has a slot 30, which is filled from slot 29 of this one.
  PFN slots[30];
  DWORD fFirstCall;
};

// Gives null when the module cannot be loaded. Each successful call takes a reference that the
// caller gives back with FreeLibrary.
HMODULE LoadJf() {
  const std::u16string path = velq::plat::FromUtf8(VELQ_DRIVER_DIR_A "/Velq2tJ.DLL");
  return LoadLibraryW(path.c_str());
}

// A name the module does not export gives null, which passes through both casts, so callers can
// compare the result with nullptr.
template <typename F>
F Export(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

class JfPdevTest : public JfHarness {};

TEST_F(JfPdevTest, TheModuleHandsOutOneTableAndAWriteEntryThatWritesNothing) {
  HMODULE h = LoadJf();
  ASSERT_NE(h, nullptr);
  const auto get = Export<JfTableView* (*)()>(h, "GetFuncTable");
  const auto write = Export<DWORD (*)(void*, DWORD, const void*, DWORD)>(h, "jfWriteDev");
  ASSERT_NE(get, nullptr);
  ASSERT_NE(write, nullptr);
  JfTableView* t = get();
  // The table is shared: a second call returns the same address and not a fresh copy.
  EXPECT_EQ(get(), t);
  EXPECT_EQ(t->fFirstCall, 0u);
  for (int s = 0; s < 30; ++s) EXPECT_NE(t->slots[s], nullptr) << s;
  EXPECT_EQ(t->slots[16], t->slots[17]) << "one function serves StartBanding and NextBand";
  const char data[5] = {1, 2, 3, 4, 5};
  // Reports all 5 bytes as written although there is no device, so a caller that checks the count
  // sees success.
  EXPECT_EQ(write(nullptr, 0, data, 5), 5u);
  // This call and the two after it pass null for every pointer, so these slots have to answer
  // without reading their arguments.
  EXPECT_EQ(reinterpret_cast<ULONG (*)(DHPDEV, void*)>(t->slots[10])(nullptr, nullptr), 1u);
  EXPECT_EQ(reinterpret_cast<ULONG (*)(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID)>(t->slots[19])(
                nullptr, 0, nullptr, nullptr, 0, nullptr),
            static_cast<ULONG>(-1));
  EXPECT_FALSE(reinterpret_cast<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(t->slots[25])(
      nullptr, nullptr, nullptr, nullptr, 0));
  FreeLibrary(h);
}

TEST_F(JfPdevTest, AJobWithoutFinishingKeepsThePostScriptCore) {
  DHPDEV p = Enable(Devmode({}));
  ASSERT_NE(p, nullptr);
  PDEVHEADER* h = Header(p);
  EXPECT_NE(h->lpMCB->hJobFinishCore, nullptr) << "the model binds the job-finishing core";
  // Without finishing, the PDEV points straight at the model's core table; there is no merged copy
  // and no state to hold one.
  EXPECT_EQ(h->lpFuncTable, h->lpMCB->lpPDLFuncTable);
  EXPECT_EQ(h->iJobFinishType, JOBFINISH_NONE);
  EXPECT_EQ(h->lpJobFinishState, nullptr);
  EXPECT_EQ(Setting(p, setting::iJobFinishType), 0);
  EXPECT_EQ(gdi_.flTextCaps, 0x19F7u) << "the PostScript core's capabilities";
}

TEST_F(JfPdevTest, ARecordingPdevGetsTheMergedTable) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  PDEVHEADER* h = Header(p);
  ASSERT_EQ(h->iJobFinishType, JOBFINISH_RECORDED);
  ASSERT_NE(h->lpJobFinishState, nullptr);
  // The merged table is the first member of the state, so both pointers hold one address and the
  // table lives exactly as long as the state.
  EXPECT_EQ(static_cast<const void*>(h->lpFuncTable), h->lpJobFinishState) << "the table is the state's start";
  EXPECT_EQ(Setting(p, setting::iJobFinishType), 1);
  const auto* jf = static_cast<const JfTableView*>(h->lpMCB->lpJobFinishFuncTable);
  const auto* pdl = static_cast<const COREFUNCTABLE*>(h->lpMCB->lpPDLFuncTable);
  for (int s = 0; s < CORE_FUNC_SLOT_COUNT; ++s) {
    // Slots 1 to 6 and 12 to 28 come from the finishing core, and slot 30 from its slot 29. The
    // rest, such as 0, 7 to 11 and 29, stay with the PostScript core.
    const bool own = (s >= 1 && s <= 6) || (s >= 12 && s <= 28);
    const PFN expected = own ? jf->slots[s] : s == 30 ? jf->slots[29] : pdl->apfnSlots[s];
    EXPECT_EQ(h->lpFuncTable->apfnSlots[s], expected) << "slot " << s;
  }
  EXPECT_NE(h->lpFuncTable->apfnSlots[29], nullptr) << "the PostScript core's evaluator";
  // Model and add-on code that write raw output write into nothing.
  ASSERT_NE(h->pfnWriteDev, nullptr);
  EXPECT_TRUE(h->pfnWriteDev(h, 0, "abc", 3));
}

TEST_F(JfPdevTest, TheCapabilitiesOfARecordingPdevAreAdjustedWithinTheCallersSizes) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  // One bit more, 0x400, than the 0x19F7 of a job without finishing.
  EXPECT_EQ(gdi_.flTextCaps, 0x1DF7u);
  EXPECT_EQ(devinfo_.flGraphicsCaps2, 0u);
  // The bits 0x420 are masked out, so the check holds whether they are set or not.
  EXPECT_EQ(devinfo_.flGraphicsCaps & ~0x420u, 0x211Fu);

  // A GDIINFO that ends before flTextCaps and a DEVINFO that ends before flGraphicsCaps2.
  EnableArgs small = Defaults();
  // The sizes end exactly where the adjusted fields begin, so writing either field would go past
  // what the caller offered. The buffers behind them are full-sized, which makes such a write
  // visible.
  small.cjCaps = offsetof(GDIINFO, flTextCaps);
  small.cjDevInfo = offsetof(DEVINFO, flGraphicsCaps2);
  DHPDEV q = Enable(RecordingDevmode(), small);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(Header(q)->iJobFinishType, JOBFINISH_RECORDED);
  // 0xA5 in every byte is the fill from before the call; finding it unchanged shows that the field
  // was not touched.
  EXPECT_EQ(gdi_.flTextCaps, 0xA5A5A5A5u) << "nothing written beyond cjCaps";
  EXPECT_EQ(devinfo_.flGraphicsCaps2, 0xA5A5A5A5u) << "nothing written beyond cjDevInfo";
}

TEST_F(JfPdevTest, ThePrinterNameComesFromTheSpoolerElseFromTheAddressOrTheDeviceName) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetName(p, 15227), velq::test::kJfModel);

  // Without a printer handle the log address wins when the device name is empty or is the
  // beginning of the address: "TOVAR" gives way to "TOVAR QN-410 PS on port". Otherwise, or with
  // no address, the device name is used.
  struct Case {
    const char* what;
    const char16_t* deviceName;
    const char16_t* logAddress;
    std::u16string expected;
  } cases[] = {
      {"an empty device name", u"", u"\\\\server\\queue", u"\\\\server\\queue"},
      {"a device name that begins the address", u"TOVAR", u"TOVAR QN-410 PS on port", u"TOVAR QN-410 PS on port"},
      {"another device name", u"My printer", u"\\\\server\\queue", u"My printer"},
      {"no address", u"My printer", nullptr, u"My printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = RecordingDevmode();
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    // Clearing the whole array first leaves the terminator in place, since the copy below writes
    // only the name's characters.
    std::memset(pub->dmDeviceName, 0, sizeof pub->dmDeviceName);
    std::u16string name = c.deviceName;
    std::copy(name.begin(), name.end(), pub->dmDeviceName);
    EnableArgs a = Defaults();
    // With a printer handle the spooler's name would be used and the cases would never be reached.
    a.withPrinter = false;
    a.logAddress = c.logAddress;
    DHPDEV q = Enable(dm, a);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(Header(q)->iJobFinishType, JOBFINISH_RECORDED);
    EXPECT_EQ(GetName(q, 15227), c.expected);
  }
}

TEST_F(JfPdevTest, TheSurfaceIsADeviceSurfaceOfThePageWithTheSevenHooks) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  HSURF hsurf = Fn<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface)(p);
  ASSERT_NE(hsurf, nullptr);
  SURFOBJ* so = velq::plat::EngineSurfaceObject(hsurf);
  ASSERT_NE(so, nullptr);
  // The surface's handle is the PDEV pointer itself, which is how a drawing call that gets only a
  // SURFOBJ finds its PDEV.
  EXPECT_EQ(reinterpret_cast<DHPDEV>(so->dhsurf), p) << "the surface names the PDEV";
  EXPECT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(so->sizlBitmap.cx, Header(p)->szlPageDevice.cx);
  EXPECT_EQ(so->sizlBitmap.cy, Header(p)->szlPageDevice.cy);
  EXPECT_GT(so->sizlBitmap.cx, 0);
  // 0x4EB has seven bits set, one for each hook.
  EXPECT_EQ(velq::plat::EngineSurfaceHooks(hsurf), 0x4EBu);
  Fn<void (*)(DHPDEV)>(INDEX_DrvDisableSurface)(p);
}

TEST_F(JfPdevTest, StartDocWithoutAJournalNameCancelsThePdevsJob) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  // Cleared so that the error checked below can only come from this StartDoc.
  SetLastError(0);
  EXPECT_FALSE(StartDoc(p));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  // Every later document call fails; so does a second StartDoc that now has a name.
  EXPECT_FALSE(Fn<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage)(Surface(p)));
  EXPECT_FALSE(Fn<BOOL (*)(SURFOBJ*)>(INDEX_DrvSendPage)(Surface(p)));
  // The escape returns the name's length in bytes: 13 characters of two bytes are 26. The name is
  // accepted, yet the PDEV stays cancelled and the next StartDoc fails all the same.
  EXPECT_EQ(SetJournalName(p, u"/tmp/ZMT1.TMP"), 26u);
  EXPECT_FALSE(StartDoc(p));
  EXPECT_FALSE(Fn<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(Surface(p), 0));
}

// With a journal name StartDoc starts the document and writes nothing; from then to the end of
// the document the name stays. A document without pages ends with nothing written.
TEST_F(JfPdevTest, StartDocWithANameFixesItUntilTheDocumentEnds) {
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  const std::u16string journal = u"/tmp/ZMT5.TMP";
  ASSERT_EQ(SetJournalName(p, u"/tmp/first.TMP"), 28u);
  ASSERT_EQ(SetJournalName(p, journal), 26u) << "the last name before StartDoc counts";
  ASSERT_TRUE(StartDoc(p)) << GetLastError();
  // The counters stand at 1 as soon as the document starts, before any page has been started.
  EXPECT_EQ(Header(p)->iPageCount, 1);
  EXPECT_EQ(Setting(p, setting::iJobPageNumber), 1);
  EXPECT_EQ(Setting(p, setting::iPhysicalPageNumber), 1);
  EXPECT_EQ(Setting(p, setting::iRepeatNumber), 1);
  // 0 means refused: while a document is open its journal name cannot change, as the read on the
  // next line confirms.
  EXPECT_EQ(SetJournalName(p, u"/tmp/other.TMP"), 0u);
  EXPECT_EQ(GetName(p, 15220), journal);
  EXPECT_TRUE(StartDoc(p)) << "a second StartDoc of the document";

  PDEVHEADER* h = Header(p);
  ASSERT_TRUE(Fn<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(Surface(p), 0)) << GetLastError();
  // The shadow copy of the settings lies in the PDEV's own block, at a byte offset from its
  // header.
  const BYTE* shadow = reinterpret_cast<const BYTE*>(h) + h->iShadowDevmodeOffset;
  EXPECT_TRUE(std::all_of(shadow, shadow + h->lpMCB->iCompleteDevmodeSize, [](BYTE b) { return b == 0xFF; }))
      << "every setting counts as changed";
  EXPECT_EQ(SetJournalName(p, u"/tmp/next.TMP"), 26u) << "the next document takes a name again";
}

TEST_F(JfPdevTest, AResetNeedsTheSameJobModeAndCarriesTheNamesGivenBeforeStartDoc) {
  using ResetFn = BOOL (*)(DHPDEV, DHPDEV);
  const auto reset = Fn<ResetFn>(INDEX_DrvResetPDEV);
  DHPDEV plain = Enable(Devmode({}));
  DHPDEV recording = Enable(RecordingDevmode());
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(recording, nullptr);
  // Modes that differ are refused in both directions, before any name is moved.
  SetLastError(0);
  EXPECT_FALSE(reset(plain, recording));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(reset(recording, plain));

  // Plain to plain reaches the PostScript core.
  DHPDEV plain2 = Enable(Devmode({}));
  ASSERT_NE(plain2, nullptr);
  EXPECT_TRUE(reset(plain, plain2));

  const std::u16string journal = u"/tmp/ZMT42.TMP";
  ASSERT_EQ(SetJournalName(recording, journal), journal.size() * 2);
  const std::u16string doc = u"Report";
  // The document name is set with escape 15225 and read back with 15224. The result is again a
  // count of bytes, here 12 for six characters.
  ASSERT_EQ(Escape(recording, 15225, static_cast<ULONG>(doc.size() * 2), doc.data()), doc.size() * 2);
  BYTE fonts[140] = {};
  fonts[0] = 'A';
  fonts[70] = 'B';
  ASSERT_EQ(Escape(recording, 15010, sizeof fonts, fonts), 1u);
  // These settings also give a recording job; what a reset compares is the job mode.
  DHPDEV next = Enable(Devmode({{"iMultiImage", "2"}, {"iOrientation", "1"}}));
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(Header(next)->iJobFinishType, JOBFINISH_RECORDED);
  ASSERT_TRUE(reset(recording, next)) << GetLastError();
  EXPECT_EQ(GetName(next, 15220), journal);
  EXPECT_EQ(GetName(next, 15224), doc);
  // The names are moved, not copied: the PDEV that was reset is left with an empty one.
  EXPECT_EQ(GetName(recording, 15220), u"");
  // A name fixed by StartDoc stays fixed in the PDEV it moves to.
  ASSERT_TRUE(StartDoc(next));
  DHPDEV third = Enable(RecordingDevmode());
  ASSERT_NE(third, nullptr);
  // This time a document is open, and it moves along with its name. The new PDEV refuses another
  // name with 0, while the old one is free again and accepts 26 bytes.
  ASSERT_TRUE(reset(next, third)) << GetLastError();
  EXPECT_EQ(SetJournalName(third, u"/tmp/late.TMP"), 0u);
  EXPECT_EQ(GetName(third, 15220), journal);
  EXPECT_EQ(SetJournalName(next, u"/tmp/late.TMP"), 26u) << "the old PDEV has no document";
  // Each PDEV keeps its own state and its own table.
  EXPECT_EQ(static_cast<const void*>(Header(next)->lpFuncTable), Header(next)->lpJobFinishState);
  // The table lies inside the state, so a reset that moved the whole state would leave two PDEVs
  // with one table. Both older PDEVs must still point at their own.
  EXPECT_EQ(static_cast<const void*>(Header(recording)->lpFuncTable), Header(recording)->lpJobFinishState);
}

TEST_F(JfPdevTest, AResetOfTwoReplayPdevsReachesThePostScriptCore) {
  // The journal player's mark in the public part.
  std::vector<BYTE> dm = Devmode({});
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  // Sets the bits that declare dmDisplayFlags and dmDisplayFrequency valid, the two fields filled
  // in below.
  pub->dmFields |= 0x600000;
  pub->dmDisplayFlags = 0x205A5651u;
  pub->dmDisplayFrequency = 0x4C505344u;
  // Both PDEVs come from the same bytes, so their job modes agree and the reset is not refused for
  // a difference.
  DHPDEV a = Enable(dm);
  DHPDEV b = Enable(dm);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(Header(a)->iJobFinishType, JOBFINISH_REPLAY);
  EXPECT_TRUE(Fn<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV)(a, b)) << GetLastError();
}

}  // namespace
