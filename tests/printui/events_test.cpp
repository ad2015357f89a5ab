// Velq2t4.DLL's document events on printers of a spool root whose graphics DLL is the recording
// driver: the CREATEDCPRE answer and the DEVMODE handed back, the self-reference of each DC, the
// new DEVMODE of a reset, the escapes answered at once, the EPS forwarding, the page-mark answer,
// and the add-ons' hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/modeldata.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/kernel/memory.h"
#include "printui/dc_queries.h"
#include "printui/doc_events.h"
#include "tests/printui/printui_fixture.h"
#include "tests/support/mcb_builder.h"

namespace {

using velq::test::kUiDll;

// The fixture gives each test an installed and opened printer "Q450", a trace file and ownDm_, a
// DEVMODE the DLL takes as its own. The tests reach the events in two ways: they call the exported
// function with hand-made records to check single answers, or they make real DCs and read in the
// trace what got to the driver.
class EventTest : public velq::test::PrintUiFolderTest {
 protected:
  void SetUp() override {
    PrintUiFolderTest::SetUp();
    trace_ = *scratch_ / "trace.txt";
    setenv("VELQ_GDI_TRACE", trace_.c_str(), 1);
    // With this entry a PDEV gives its DEVMODE back; with an empty script GetDevmodeFromHDC gets
    // nothing. A later setenv replaces the whole string, so a test that needs another entry as
    // well has to repeat this one.
    setenv("VELQ_GDI_SCRIPT", "drv.devmode=keep", 1);
    temp_ = *scratch_ / "tmp";
    setenv("VELQ_TEMP_DIR", temp_.c_str(), 1);
    ASSERT_TRUE(Install(u"Q450", u"TOVAR QN-450 PS", nullptr, true));
    std::u16string name = u"Q450";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    ownDm_ = OwnDevmode();
    ASSERT_FALSE(ownDm_.empty());
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT stopped SetUp halfway, so the handle can still be null
    // here.
    if (printer_ != nullptr) ClosePrinter(printer_);
    unsetenv("VELQ_TEMP_DIR");
    PrintUiFolderTest::TearDown();
  }

  // The module's DrvDocumentEvent, through a reference of the test's own.
  PFN_DRVDOCUMENTEVENT Event() { return ExportOf<PFN_DRVDOCUMENTEVENT>(kUiDll, "DrvDocumentEvent"); }

  // The model-1 default DEVMODE as the DLL lays it out (with the UI add-on's parts), public and
  // document parts: this driver's own.
  std::vector<BYTE> OwnDevmode() {
    velq::test::McbSpec spec;
    spec.modelIndex = 1;
    spec.uiSide = true;
    spec.addOnTables[21] = AddOnTable();
    velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(spec);
    if (mcb == nullptr) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
    // The length is dmSize plus dmDriverExtra, the public part and the driver's part behind it.
    // The bytes are copied so that the tests can change them without touching the block. An empty
    // vector means that no block was built, and SetUp stops on it.
    return std::vector<BYTE>(bytes, bytes + mcb->lpDefaultDM->dm.dmSize + mcb->lpDefaultDM->dm.dmDriverExtra);
  }
  static void SetInt(std::vector<BYTE>& dm, size_t offset, INT value) { std::memcpy(dm.data() + offset, &value, 4); }
  // The pointer goes into the vector's own storage: it holds only while the vector lives and is
  // not resized.
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

  // Reads the whole trace again at each call, so the counts cover everything since the test began,
  // not just the last step. A prefix that ends in a space matches the whole number: "ddi Escape 33
  // " does not take in an escape 330.
  std::vector<std::string> TraceLines(const std::string& prefix) const {
    std::vector<std::string> out;
    std::istringstream in(velq::test::ReadFileBytes(trace_));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  HDC CreateDc(DEVMODEW* dm = nullptr) { return CreateDCW(nullptr, u"Q450", nullptr, dm); }

  std::string trace_;
  std::string temp_;
  HANDLE printer_ = nullptr;
  std::vector<BYTE> ownDm_;
};

TEST_F(EventTest, CreateDcPreAnswersForTheModelAndHandsTheDevmodeBack) {
  PFN_DRVDOCUMENTEVENT event = Event();
  ASSERT_NE(event, nullptr);
  DEVMODEW publicOnly{};
  publicOnly.dmSize = CDM_PUBLIC_SIZE;
  std::vector<BYTE> foreign(CDM_A_OFFSET_PS, 0);  // the whole size, but not this driver's
  Dm(foreign)->dmSize = CDM_PUBLIC_SIZE;
  Dm(foreign)->dmDriverExtra = CDM_A_OFFSET_PS - CDM_PUBLIC_SIZE;
  // The flag is set to show that a foreign DEVMODE's fields are not believed: here the answer
  // stays 1, while the same flag in the driver's own DEVMODE turns it to 0.
  SetInt(foreign, offsetof(_CDEVMODE, fDownloadingFont), 1);
  std::vector<BYTE> own = ownDm_;
  std::vector<BYTE> downloading = ownDm_;
  SetInt(downloading, offsetof(_CDEVMODE, fDownloadingFont), 1);

  struct Case {
    const char* what;
    DEVMODEW* dm;
    ULONG cbIn, cbOut;
    bool record;
    int result;
    bool handedBack;
  };
  const ULONG full = sizeof(DOCEVENT_CREATEDCPRE);
  // The answer and the handed-back pointer are separate: a 4-byte output still gives 1 but gets no
  // pointer, and a downloading DC gives 0 but does get it. With 8-byte pointers the record's
  // DEVMODE pointer lies at bytes 16 to 23, so a record of 12 bytes ends before it.
  const Case cases[] = {
      {"no DEVMODE", nullptr, full, sizeof(PDEVMODEW), true, 1, true},
      {"a public DEVMODE", &publicOnly, full, sizeof(PDEVMODEW), true, 1, true},
      {"a foreign DEVMODE: its settings count as 0", Dm(foreign), full, sizeof(PDEVMODEW), true, 1, true},
      {"the driver's own DEVMODE", Dm(own), full, sizeof(PDEVMODEW), true, 1, true},
      {"an output too small for a pointer", Dm(own), full, 4, true, 1, false},
      {"downloading a font: no further events", Dm(downloading), full, sizeof(PDEVMODEW), true, 0, true},
      {"a record too short for its DEVMODE", Dm(own), 12, sizeof(PDEVMODEW), true, 0, false},
      {"no record", Dm(own), full, sizeof(PDEVMODEW), false, 0, false},
  };
  char16_t driver[] = u"winspool", device[] = u"Q450";
  for (const Case& c : cases) {
    DOCEVENT_CREATEDCPRE pre{driver, device, c.dm, FALSE};
    PDEVMODEW out = nullptr;
    EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, c.cbIn, c.record ? &pre : nullptr, c.cbOut, &out),
              c.result)
        << c.what;
    // Compares addresses: the caller's own DEVMODE pointer has to come back, not a copy. As out
    // starts as null, an output that was left alone shows as null.
    EXPECT_EQ(out, c.handedBack ? c.dm : nullptr) << c.what;
    // Ends each case, so that a module reference taken at CREATEDCPRE does not carry over into the
    // next one.
    event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr, 0, nullptr);  // the DC was not made
  }
  // An unknown printer model: no block, nothing handled.
  ASSERT_TRUE(Install(u"Other", u"ACME LASER 9", nullptr, true));
  std::u16string other = u"Other";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(other.data(), &h, nullptr));
  DOCEVENT_CREATEDCPRE pre{driver, device, nullptr, FALSE};
  PDEVMODEW out = nullptr;
  EXPECT_EQ(event(h, nullptr, DOCUMENTEVENT_CREATEDCPRE, full, &pre, sizeof out, &out), 0);
  EXPECT_EQ(out, nullptr);
  ClosePrinter(h);

  // The same DEVMODEs on harness DCs: each DC is made and deleted.
  for (DEVMODEW* dm : {static_cast<DEVMODEW*>(nullptr), &publicOnly, Dm(foreign), Dm(own), Dm(downloading)}) {
    // An answer of 0 at CREATEDCPRE does not prevent the DC: the downloading DEVMODE got 0 above
    // and must still give a DC here.
    HDC hdc = CreateDc(dm);
    EXPECT_NE(hdc, nullptr);
    if (hdc != nullptr) {
      EXPECT_TRUE(DeleteDC(hdc));
    }
  }
}

// The test counts module references, so it loads the DLL itself and does not use Event(), whose
// reference would keep the DLL loaded and hide the count.
TEST_F(EventTest, EachDcHoldsOneSelfReferenceUntilItGoes) {
  const std::u16string path = Path(kUiDll);
  // Taken at CREATEDCPRE (once for the DC, however often it comes), released when no DC was made.
  HMODULE mine = LoadLibraryW(path.c_str());
  ASSERT_NE(mine, nullptr);
  auto event = reinterpret_cast<PFN_DRVDOCUMENTEVENT>(reinterpret_cast<void (*)()>(GetProcAddress(mine, "DrvDocumentEvent")));
  ASSERT_NE(event, nullptr);
  char16_t driver[] = u"winspool", device[] = u"Q450";
  DOCEVENT_CREATEDCPRE pre{driver, device, nullptr, FALSE};
  PDEVMODEW out = nullptr;
  ASSERT_EQ(event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out), 1);
  ASSERT_EQ(event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof out, &out), 1);
  // The count so far is 2: the test's load and one for the DC, as the second CREATEDCPRE added
  // none. Freeing the test's own leaves 1, and the function pointer in event stays usable.
  FreeLibrary(mine);
  EXPECT_NE(Loaded(kUiDll), nullptr) << "the self-reference keeps the DLL";
  // Loaded again, to a count of 2, so that the DLL stays in place while CREATEDCPOST drops its
  // reference. The first call leaves 1 and the second must leave it at 1; the FreeLibrary below
  // then brings it to 0.
  mine = LoadLibraryW(path.c_str());
  event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr, 0, nullptr);
  event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr, 0, nullptr);  // nothing more to release
  FreeLibrary(mine);
  EXPECT_EQ(Loaded(kUiDll), nullptr) << "released once";

  // Many DCs, some of which fail after CREATEDCPRE: with the test's reference alone left, the DLL
  // is still loaded, and freeing that reference unloads it.
  mine = LoadLibraryW(path.c_str());
  std::vector<HDC> dcs;
  for (int i = 0; i < 6; ++i) dcs.push_back(CreateDc());
  DeleteDC(dcs[1]);
  DeleteDC(dcs[4]);
  // Makes the creation fail at the driver, after CREATEDCPRE has taken its reference, so that
  // CREATEDCPOST without a DC has to give it back.
  setenv("VELQ_GDI_SCRIPT", "drv.enablepdev=fail", 1);
  EXPECT_EQ(CreateDc(), nullptr);
  EXPECT_EQ(CreateDc(), nullptr);
  setenv("VELQ_GDI_SCRIPT", "drv.devmode=keep", 1);
  dcs.push_back(CreateDc());
  for (HDC hdc : dcs) EXPECT_NE(hdc, nullptr);
  // The DCs still alive: 1 and 4 are gone, and 6 is the one made after the failures. In all 9
  // references were taken, by 7 DCs and 2 failed attempts, and after this loop 9 are returned,
  // which leaves the test's own.
  for (size_t i : {0u, 2u, 3u, 5u, 6u}) EXPECT_TRUE(DeleteDC(dcs[i]));
  EXPECT_NE(Loaded(kUiDll), nullptr) << "a reference was released twice";
  FreeLibrary(mine);
  EXPECT_EQ(Loaded(kUiDll), nullptr) << "a reference was kept";
}

TEST_F(EventTest, ResetDcPreHandsTheNewDevmodeBack) {
  PFN_DRVDOCUMENTEVENT event = Event();
  ASSERT_NE(event, nullptr);
  DEVMODEW next{};
  next.dmSize = CDM_PUBLIC_SIZE;
  struct Case {
    ULONG cbIn, cbOut;
    int result;
    bool handedBack;
  };
  // Input and output must each hold a pointer. Unlike CREATEDCPRE, which still answers 1 when the
  // output is too small, this event then answers 0.
  for (const Case& c : {Case{sizeof(PDEVMODEW), sizeof(PDEVMODEW), 1, true}, Case{4, sizeof(PDEVMODEW), 0, false},
                        Case{sizeof(PDEVMODEW), 4, 0, false}}) {
    PDEVMODEW in = &next, out = nullptr;
    EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, c.cbIn, &in, c.cbOut, &out), c.result) << c.cbIn;
    EXPECT_EQ(out, c.handedBack ? &next : nullptr) << c.cbIn << " " << c.cbOut;
  }
  // On a harness DC the new PDEV gets the new DEVMODE.
  HDC hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  std::vector<BYTE> renamed = ownDm_;
  // The name is the only difference from the first DEVMODE, so the trace can tell the two apart.
  // The copy takes in the terminating zero, 12 bytes in all, which ends the name whatever stood
  // behind it.
  std::memcpy(Dm(renamed)->dmDeviceName, u"RESET", sizeof(u"RESET"));
  EXPECT_NE(ResetDCW(hdc, Dm(renamed)), nullptr);
  const std::vector<std::string> enables = TraceLines("ddi EnablePDEV");
  // One line comes from CreateDc and one from ResetDCW; the direct event calls above make no PDEV.
  // The second line is therefore the one that must carry the new name.
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_NE(enables[1].find("dm=RESET"), std::string::npos) << enables[1];
  DeleteDC(hdc);
}

TEST_F(EventTest, PassThroughEscapesAnswerAtOnceAndEpsIsForwardedOnce) {
  PFN_DRVDOCUMENTEVENT event = Event();
  ASSERT_NE(event, nullptr);
  struct Case {
    int escape;
    int result;
  };
  // The numbers just outside the answered ones, 20, 4114 and 4119, must give 0, which pins the
  // limits of the range 4115 to 4118. Adding 0x8000 does not change the answer: 32787 counts as 19
  // and 36886 as 4118.
  const Case cases[] = {{19, 1},   {33, 1},   {37, 1},   {4115, 1},          {4116, 1},          {4117, 1},
                        {4118, 1}, {20, 0},   {4114, 0}, {4119, 0},          {0x8000 + 19, 1},   {0x8000 + 4118, 1},
                        {8, 0},    {15212, 0}};
  for (const Case& c : cases) {
    DOCEVENT_ESCAPE esc{c.escape, 0, nullptr};
    EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof esc, &esc, 0, nullptr), c.result) << c.escape;
  }
  DOCEVENT_ESCAPE shortRecord{19, 0, nullptr};
  // Escape 19 would be answered, so the 0 here comes from the record alone: first it is too short,
  // then it is missing although a full size is given.
  EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_ESCAPE, 4, &shortRecord, 0, nullptr), 0);
  EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof shortRecord, nullptr, 0, nullptr), 0);

  HDC hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  const char data[] = "%!PS-Adobe-3.0 EPSF-3.0";
  char out[8] = {};
  ExtEscape(hdc, EPSPRINTING, sizeof data, data, sizeof out, out);
  // 32801 is 0x8000 + 33, the EPS escape with the high bit added. It must appear once, with the
  // caller's sizes unchanged: 24 bytes in, counting the text's terminating zero, and 8 out.
  const std::vector<std::string> forwarded = TraceLines("ddi Escape 32801 ");
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_NE(forwarded[0].find("in=" + std::to_string(sizeof data) + " out=8"), std::string::npos) << forwarded[0];
  EXPECT_EQ(TraceLines("ddi Escape 33 ").size(), 1u) << "the escape itself still reaches the driver";
  DeleteDC(hdc);
}

TEST_F(EventTest, ThePageMarkAnswerGoesIntoTheOutputBufferOnly) {
  HDC hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  DWORD canary = 0x11223344;
  struct Case {
    const char* what;
    int cbIn, cbOut;
    WORD code;
    bool answered;
  };
  // An answer needs all three: code 21 at byte 4, equal sizes, and at least 12 bytes, since the
  // answer takes up bytes 8 to 11.
  const Case cases[] = {
      {"code 21", 16, 16, 21, true},
      {"exactly 12 bytes", 12, 12, 21, true},
      {"shorter than 12 bytes", 11, 11, 21, false},
      {"input and output of different sizes", 16, 12, 21, false},
      {"another code", 16, 16, 8, false},
  };
  for (const Case& c : cases) {
    BYTE in[16] = {};
    std::memcpy(in + 4, &c.code, sizeof c.code);
    DWORD* aim = &canary;  // an address in the input is never followed
    std::memcpy(in + 8, &aim, sizeof aim);
    BYTE before[16];
    std::memcpy(before, in, sizeof in);
    BYTE out[16];
    // The answer is four zero bytes, so the buffer is filled with something else; otherwise a
    // written answer would look like an untouched one.
    std::memset(out, 0xAB, sizeof out);
    ExtEscape(hdc, JFESC_PAGEMARK_EVENT, c.cbIn, reinterpret_cast<LPCSTR>(in), c.cbOut, reinterpret_cast<LPSTR>(out));
    for (int i = 0; i < 16; ++i) {
      const bool answer = c.answered && i >= 8 && i < 12;
      EXPECT_EQ(out[i], answer ? 0 : 0xAB) << c.what << " byte " << i;
    }
    EXPECT_EQ(std::memcmp(in, before, sizeof in), 0) << c.what;
    EXPECT_EQ(canary, 0x11223344u) << c.what;
  }
  DeleteDC(hdc);
  // The event's own answer: the UI side's callback answers 0, so the page mark is not handled.
  PFN_DRVDOCUMENTEVENT event = Event();
  BYTE in[12] = {}, out[12] = {};
  const WORD code = 21;
  std::memcpy(in + 4, &code, sizeof code);
  DOCEVENT_ESCAPE esc{JFESC_PAGEMARK_EVENT, sizeof in, in};
  EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof esc, &esc, sizeof out, out), 0);
}

TEST_F(EventTest, AddOnHooksRunWhenTheirConditionHoldsOnTheDcsDevmode) {
  ASSERT_NE(Hold(kUiDll), nullptr);  // the DLL's condition programs stay readable after the DCs
  puitest::UiCoreLog* core = CoreLog();
  puitest::AddOnLog* addOn = AddOnLog();
  ASSERT_TRUE(core != nullptr && addOn != nullptr);
  core->copyBufferA = 1;
  struct Case {
    const char* what;
    int condition;
    bool downloading;
    std::vector<int> events;
  };
  // CREATEDCPRE is not in the list because there is no DC yet at that point; the hooks see the DC
  // made, its one escape and its deletion.
  const Case cases[] = {
      {"the condition holds", 1, false, {DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_DELETEDC}},
      {"the condition fails", 0, false, {}},
      {"a DC that downloads a font gets no events", 1, true, {}},
  };
  for (const Case& c : cases) {
    // The logs are shared by all cases and have to be reset before CreateDc, which already raises
    // the first event.
    core->evaluateAnswer = c.condition;
    core->count = 0;
    addOn->count = 0;
    std::vector<BYTE> dm = ownDm_;
    if (c.downloading) SetInt(dm, offsetof(_CDEVMODE, fDownloadingFont), 1);
    HDC hdc = CreateDc(Dm(dm));
    ASSERT_NE(hdc, nullptr) << c.what;
    // This query is an escape too and raises the ESCAPE event expected between the DC's creation
    // and its deletion.
    DWORD query = 15226;
    ExtEscape(hdc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), 0, nullptr);
    DeleteDC(hdc);
    std::vector<int> seen;
    for (int i = 0; i < addOn->count; ++i) {
      seen.push_back(addOn->events[i].iEsc);
      EXPECT_EQ(addOn->events[i].hdc, hdc) << c.what;
      EXPECT_NE(addOn->events[i].mcb, nullptr) << c.what;
      EXPECT_NE(addOn->events[i].hPrinter, nullptr) << c.what;
    }
    EXPECT_EQ(seen, c.events) << c.what;
    // The add-on row's condition was evaluated once per event with a DC, each time on a copy of
    // the DC's DEVMODE (the model rules evaluate conditions of their own too).
    const INT* expected = ModelData1.lpModules[21].lpDep;
    ASSERT_NE(expected, nullptr);
    int evaluated = 0;
    for (int i = 0; i < core->count; ++i) {
      const puitest::UiCall& call = core->calls[i];
      const INT* program = static_cast<const INT*>(call.args[0]);
      // Programs are matched by their first three INTs, not by address, and the null check must
      // come before these are read.
      if (call.entry != 13 || program == nullptr || !std::equal(expected, expected + 3, program)) continue;
      ++evaluated;
      ASSERT_NE(call.args[1], nullptr) << c.what;
      EXPECT_EQ(std::memcmp(call.headA, ownDm_.data(), sizeof call.headA), 0) << c.what;
      EXPECT_EQ(call.args[2], nullptr) << c.what;
    }
    // The condition is asked anew at each of the three events, even when it fails and no hook
    // runs. For a DC that downloads a font it is not asked at all.
    EXPECT_EQ(evaluated, c.downloading ? 0 : 3) << c.what;
  }
}

// Each document on a DC gets the list once, at STARTDOCPOST: whole 70-byte entries, one at least for
// every TrueType family the DC lists, the first naming one of them. The DC answers the recording
// probe but names no journal back, so the journal the DLL made is not played and does not stay.
TEST_F(EventTest, EachDocumentSendsTheResidentTrueTypeListOnce) {
  // Set before the DC is made. The second entry adds the "ddi EscapeData" lines, which give the
  // sent bytes in hex and are read below.
  setenv("VELQ_GDI_SCRIPT", "drv.devmode=keep;drv.escapedata=1", 1);
  HDC hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  std::vector<std::string> families;
  EnumFontFamiliesW(
      hdc, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
        if (type == TRUETYPE_FONTTYPE)
          reinterpret_cast<std::vector<std::string>*>(p)->push_back(velq::plat::ToUtf8(lf->lfFaceName));
        return 1;
      },
      reinterpret_cast<LPARAM>(&families));
  ASSERT_FALSE(families.empty());
  const std::string output = *scratch_ / "out.prn";
  const std::u16string out = velq::plat::FromUtf8(output);
  for (int document = 1; document <= 2; ++document) {
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Fonts";
    di.lpszOutput = out.c_str();
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    const std::vector<std::string> sent = TraceLines("ddi Escape 15010 ");
    // The trace keeps growing, so the total is 1 after the first document and 2 after the second.
    // A list sent once per DC would stay at 1, and one sent per page event could exceed it.
    ASSERT_EQ(sent.size(), static_cast<size_t>(document));
    const size_t at = sent.back().find(" in=");
    ASSERT_NE(at, std::string::npos);
    const unsigned long bytes = std::stoul(sent.back().substr(at + 4));
    EXPECT_EQ(bytes % 70, 0u);
    EXPECT_GE(bytes / 70, families.size());
    const std::vector<std::string> data = TraceLines("ddi EscapeData 15010 ");
    ASSERT_EQ(data.size(), static_cast<size_t>(document));
    // The first entry's name: UTF-16 in the first 64 bytes.
    const std::string hex = data.back().substr(std::strlen("ddi EscapeData 15010 "));
    std::string first;
    // Four hex digits make one UTF-16 unit, low byte first: "4100" gives 0x41 | 0x00 << 8, the
    // letter A. A zero unit ends the name before its field is full.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
      const int c = std::stoi(hex.substr(i, 2), nullptr, 16) | std::stoi(hex.substr(i + 2, 2), nullptr, 16) << 8;
      if (c == 0) break;
      first.push_back(static_cast<char>(c));
    }
    EXPECT_NE(std::find(families.begin(), families.end(), first), families.end()) << first;
  }
  DeleteDC(hdc);
  std::error_code ec;
  // is_empty gives false on an error, so the directory has to exist as well as be empty.
  EXPECT_TRUE(std::filesystem::is_empty(temp_, ec)) << "a journal of the DLL's own stayed behind";
}

TEST_F(EventTest, TheDcsDevmodeAndTheRecordingProbe) {
  HDC hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  DWORD size = 1;
  void* copy = velq::printui::GetDevmodeFromHDC(hdc, &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, ownDm_.size());
  EXPECT_EQ(std::memcmp(copy, ownDm_.data(), ownDm_.size()), 0);
  // The copy belongs to the caller, who releases it with GlobalFree.
  GlobalFree(copy);
  EXPECT_TRUE(velq::printui::IsJobFinishingAvailable(hdc)) << "the recording driver announces every escape from 15000";
  DeleteDC(hdc);
  // A PDEV that answers no size gives no copy.
  setenv("VELQ_GDI_SCRIPT", "", 1);
  hdc = CreateDc(Dm(ownDm_));
  ASSERT_NE(hdc, nullptr);
  // Set to 1 again so that the 0 expected below can only come from the call, which clears the size
  // when it has no copy to give.
  size = 1;
  EXPECT_EQ(velq::printui::GetDevmodeFromHDC(hdc, &size), nullptr);
  EXPECT_EQ(size, 0u);
  DeleteDC(hdc);
  // Without a DC the call gives null, and the size pointer may be null too.
  EXPECT_EQ(velq::printui::GetDevmodeFromHDC(nullptr, nullptr), nullptr);
  EXPECT_FALSE(velq::printui::IsJobFinishingAvailable(nullptr));
}

}  // namespace
