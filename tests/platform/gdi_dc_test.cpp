// Printer DCs and ICs: the binding of the graphics DLL, the DEVMODE the PDEV gets, the CREATEDC
// answers, and the device capabilities.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/platform/gdimods/gdi_fixture.h"

namespace {

using velq::test::DcDeleter;
using velq::test::DocInfo;
using velq::test::GdiTest;
using Calls = std::vector<std::string>;

// Creates printer DCs and ICs through the GDI entry points and checks the result by return value,
// last error and the trace that the driver ("ddi" lines) and the event handler ("ev" lines) leave
// behind. A test installs its printers first, then uses Script where the handler or the driver has
// to give a special answer. Trace counts cover everything since the last ClearTrace, so that call
// has to stand directly before the step being measured. Sequence compares the order of calls,
// while LinesOf and Has look at single lines and their values.
TEST_F(GdiTest, GraphicsDllIsEnabledOncePerProcessForEveryDcOfItsPrinters) {
  ASSERT_TRUE(Install(u"First"));
  ASSERT_TRUE(Install(u"Second"));
  std::vector<HDC> dcs = {CreateDCW(u"winspool", u"First", nullptr, nullptr),
                          CreateICW(u"winspool", u"First", nullptr, nullptr),
                          CreateDCW(nullptr, u"Second", nullptr, nullptr)};
  for (HDC hdc : dcs) EXPECT_NE(hdc, nullptr);
  for (HDC hdc : dcs) EXPECT_TRUE(DeleteDC(hdc));
  HDC again = CreateDCW(u"winspool", u"second", nullptr, nullptr);  // printer names ignore case
  EXPECT_NE(again, nullptr);
  EXPECT_TRUE(DeleteDC(again));

  // The first three contexts were all deleted before the fourth was made. One EnableDriver line
  // for four PDEVs therefore shows that the DLL stays enabled even while no DC is left.
  const auto enables = LinesOf("ddi EnableDriver");
  ASSERT_EQ(enables.size(), 1u);
  EXPECT_EQ(enables[0], "ddi EnableDriver version=0x30000 cj=" + std::to_string(sizeof(DRVENABLEDATA)));
  EXPECT_EQ(LinesOf("ddi EnablePDEV").size(), 4u);
  EXPECT_EQ(LinesOf("ddi DisablePDEV").size(), 4u);
  EXPECT_TRUE(Has("ev CREATEDCPRE hdc=0 driver=winspool device=First dm=NULL ic=1"));
  // A null driver name reaches the handler as an empty string and does not fail the call.
  EXPECT_TRUE(Has("ev CREATEDCPRE hdc=0 driver= device=Second dm=NULL ic=0"));
}

// The DEVMODE of DrvEnablePDEV: the handler's from CREATEDCPRE, else the caller's, else the
// printer's default, else none. CREATEDCPRE sees the one the DC would use without it.
TEST_F(GdiTest, PdevGetsTheHandlersElseTheCallersElseTheDefaultDevmode) {
  const DEVMODEW byDefault = Devmode(u"Default");
  ASSERT_TRUE(Install(u"WithDefault", velq::test::kTraceUi, &byDefault));
  ASSERT_TRUE(Install(u"NoDefault"));
  const DEVMODEW caller = Devmode(u"Caller");
  // The name seen and the name used differ only when the handler replaces the DEVMODE. In the
  // fifth row the handler is shown "Caller", yet the PDEV and CREATEDCPOST both get "FromUi".
  struct Case {
    const char16_t* printer;
    const DEVMODEW* given;
    bool replace;
    const char* seen;  // by CREATEDCPRE
    const char* used;  // by DrvEnablePDEV and CREATEDCPOST
  } cases[] = {
      {u"WithDefault", &caller, false, "Caller", "Caller"},
      {u"WithDefault", nullptr, false, "Default", "Default"},
      {u"NoDefault", &caller, false, "Caller", "Caller"},
      {u"NoDefault", nullptr, false, "NULL", "NULL"},
      {u"WithDefault", &caller, true, "Caller", "FromUi"},
      {u"NoDefault", nullptr, true, "NULL", "FromUi"},
  };
  for (const Case& c : cases) {
    for (bool ic : {false, true}) {
      SCOPED_TRACE(velq::plat::ToUtf8(c.printer) + " given=" + (c.given ? "yes" : "no") +
                   " replace=" + std::to_string(c.replace) + " ic=" + std::to_string(ic));
      // The script outlasts one round, so rows without a replacement set it back to empty;
      // otherwise the result would depend on the order of the rows.
      Script(c.replace ? "ui.createdcpre=replace" : "");
      ClearTrace();
      HDC hdc = ic ? CreateICW(u"winspool", c.printer, nullptr, c.given)
                   : CreateDCW(u"winspool", c.printer, nullptr, c.given);
      ASSERT_NE(hdc, nullptr);
      DeleteDC(hdc);
      const auto pre = LinesOf("ev CREATEDCPRE");
      const auto enable = LinesOf("ddi EnablePDEV");
      const auto post = LinesOf("ev CREATEDCPOST");
      ASSERT_EQ(pre.size(), 1u);
      ASSERT_EQ(enable.size(), 1u);
      ASSERT_EQ(post.size(), 1u);
      // The text after the name is part of the search, so a longer name that merely begins the
      // same way does not match.
      EXPECT_NE(pre[0].find(std::string(" dm=") + c.seen + " ic=" + std::to_string(ic)), std::string::npos) << pre[0];
      EXPECT_NE(enable[0].find(std::string(" dm=") + c.used + " "), std::string::npos) << enable[0];
      EXPECT_EQ(post[0], std::string("ev CREATEDCPOST hdc=1 dm=") + c.used);
    }
  }
}

TEST_F(GdiTest, CreateDcPreAnswersStopTheEventsOrFailTheCall) {
  ASSERT_TRUE(Install(u"Office"));

  // 0: the DC is made and prints, but hears no further events.
  Script("ui.createdcpre=0");
  ClearTrace();
  HDC hdc = CreateDCW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DocInfo doc(u"Report", Path("quiet.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  // The escape must still return 2 with the events off, and it must not add an "ev " line to the
  // count below.
  EXPECT_EQ(ExtEscape(hdc, 15004, 0, nullptr, 0, nullptr), 2);
  ASSERT_TRUE(DeleteDC(hdc));
  // Counted after DeleteDC, so the one permitted line, CREATEDCPRE, also rules out events from the
  // job, the escape and the deletion.
  EXPECT_EQ(LinesOf("ev ").size(), 1u);
  EXPECT_TRUE(Has("ev CREATEDCPRE"));
  EXPECT_EQ(velq::test::ReadFileBytes(Path("quiet.prn")), "startdoc Report pdev 1\npage 1 pdev 1\nenddoc\n");

  // -1: no DC, no PDEV and no CREATEDCPOST (the handler took nothing to give back).
  Script("ui.createdcpre=-1");
  ClearTrace();
  EXPECT_EQ(CreateDCW(u"winspool", u"Office", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);  // the handler's reason
  // The whole sequence is compared, so an EnablePDEV call after the refusal would fail here.
  EXPECT_EQ(Sequence(), (Calls{"ev CREATEDCPRE"}));
}

TEST_F(GdiTest, FailedCreationSendsCreateDcPostWithoutADc) {
  ASSERT_TRUE(Install(u"Office"));
  Script("drv.enablepdev=fail");
  ClearTrace();
  EXPECT_EQ(CreateICW(u"winspool", u"Office", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);  // the driver's reason
  Calls expected = {"ev CREATEDCPRE", "ddi EnablePDEV", "ev CREATEDCPOST"};
  Calls seen = Sequence();
  // EnableDriver comes once per process, so it leads the list only if the DLL was not yet enabled.
  // Dropping it keeps the test independent of what ran before.
  if (!seen.empty() && seen[0] == "ddi EnableDriver") seen.erase(seen.begin());
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(Has("ev CREATEDCPOST hdc=0 dm=NULL"));
}

TEST_F(GdiTest, BadArgumentsAndUnknownPrintersMakeNoDc) {
  ASSERT_TRUE(Install(u"Office"));
  EXPECT_EQ(CreateDCW(u"winspool", u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(CreateDCW(u"winspool", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DEVMODEW tiny = Devmode(u"Tiny");
  tiny.dmSize = 10;  // cannot even hold its size fields
  EXPECT_EQ(CreateDCW(u"winspool", u"Office", nullptr, &tiny), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Checked after all three refusals: the arguments and the printer name are tested before the
  // handler is asked, so it has nothing to undo.
  EXPECT_FALSE(Has("ev "));

  // An IC answers and escapes but prints nothing.
  HDC ic = CreateICW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  DcDeleter del{ic};
  DocInfo doc(u"Report", Path("ic.prn"));
  EXPECT_EQ(StartDocW(ic, doc.get()), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 4800);
  // A handle value that none of the calls here returned; it must be refused as invalid.
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7FFFFFF0))));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(GdiTest, DeviceCapsComeFromThePdevsGdiInfo) {
  ASSERT_TRUE(Install(u"Office"));
  HDC hdc = CreateDCW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  // The values have to agree with each other. Across, 150 + 4800 + 150 gives the physical width
  // 5100; down, 207 + 6600 + 207 gives 7014. A negative size is in micrometres, so -203200 becomes
  // 203 mm. The resolutions 600 and 601 differ so that swapped axes show up, and the unknown index
  // 12345 yields 0.
  const struct {
    int index;
    int value;
  } cases[] = {
      {DRIVERVERSION, 0x400}, {TECHNOLOGY, DT_RASPRINTER}, {HORZSIZE, 203},  // -203200 micrometres
      {VERTSIZE, 279},        {HORZRES, 4800},             {VERTRES, 6600},   {BITSPIXEL, 24},
      {PLANES, 1},            {NUMCOLORS, 8},              {NUMFONTS, 3},    {RASTERCAPS, 1},
      {TEXTCAPS, 0x19F7},     {ASPECTX, 600},              {ASPECTXY, 848},   {LOGPIXELSX, 600},
      {LOGPIXELSY, 601},      {PHYSICALWIDTH, 5100},       {PHYSICALHEIGHT, 7014},
      {PHYSICALOFFSETX, 150}, {PHYSICALOFFSETY, 207},      {SCALINGFACTORX, 0}, {12345, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDeviceCaps(hdc, c.index), c.value) << "index " << c.index;
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}

}  // namespace
