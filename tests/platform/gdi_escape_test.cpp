// Escapes on printer DCs and ICs: the ESCAPE event, the routing to the driver's escape entries,
// the answers from the GDIINFO, and escapes sent from inside document events.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/gdimods/gdi_fixture.h"

namespace {

using velq::test::DcDeleter;
using velq::test::DocInfo;
using velq::test::GdiTest;
using Calls = std::vector<std::string>;

// Sends escapes to the installed Office printer through ExtEscape and Escape and checks both the
// return value and the trace lines left by the event handler and the driver. The trace
// accumulates, so each check clears it after the set-up calls and before the call under test. The
// pdev numbers in the expected lines follow the order in which a test makes its PDEVs, so one more
// DC or IC opened earlier would shift them. The last test also switches the event handler's
// behaviour with Script, which must come before the call that raises the event.
class GdiEscapeTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    ASSERT_TRUE(Install(u"Office"));
  }
};

TEST_F(GdiEscapeTest, EscapesRaiseTheEventFirstAndReachTheirDriverEntry) {
  const DWORD q12 = GETPHYSPAGESIZE, q514 = DOWNLOADFACE, q4116 = ENCAPSULATED_POSTSCRIPT, q15226 = 15226;
  const WORD w15004 = 15004;
  const BYTE data[6] = {1, 2, 3, 4, 5, 6};
  // The rows pin the routing by number: 0x100 to 0x3FE goes to FontManagement, while the
  // neighbours 0xFF and 0x3FF go to Escape. QUERYESCSUPPORT goes to the entry that owns the escape
  // it asks about, so a query for 514 lands in FontManagement and one for 4116 in DrawEscape.
  struct Case {
    const char* name;
    int escape;
    int cjIn;
    const void* in;
    int result;
    const char* driverLine;  // nullptr: answered without the driver
  } cases[] = {
      {"driver escape", 15004, 6, data, 1, "ddi Escape 15004 pdev=1 in=6 out=8 q=-1"},
      {"unsupported", 15999, 0, nullptr, -1, "ddi Escape 15999 pdev=1 in=0 out=8 q=-1"},
      {"first font escape", 0x100, 6, data, 3, "ddi FontManagement 256 pdev=1 in=6 out=8 q=-1"},
      {"last font escape", 0x3FE, 0, nullptr, 3, "ddi FontManagement 1022 pdev=1 in=0 out=8 q=-1"},
      {"below the font range", 0xFF, 0, nullptr, -1, "ddi Escape 255 pdev=1"},
      {"above the font range", 0x3FF, 0, nullptr, -1, "ddi Escape 1023 pdev=1"},
      {"query a font escape", QUERYESCSUPPORT, 4, &q514, 3, "ddi FontManagement 8 pdev=1 in=4 out=8 q=514"},
      {"embedded PostScript", ENCAPSULATED_POSTSCRIPT, 6, data, 2,
       "ddi DrawEscape 4116 pdev=1 rect=4800x6600 clip=0 in=6"},
      {"query embedded PostScript", QUERYESCSUPPORT, 4, &q4116, 2,
       "ddi DrawEscape 8 pdev=1 rect=4800x6600 clip=0 in=4 q=4116"},
      {"query a driver escape", QUERYESCSUPPORT, 4, &q15226, 1, "ddi Escape 8 pdev=1 in=4 out=8 q=15226"},
      {"query with a WORD", QUERYESCSUPPORT, 2, &w15004, 1, "ddi Escape 8 pdev=1 in=2 out=8 q=15004"},
      {"query an answered escape", QUERYESCSUPPORT, 4, &q12, 1, nullptr},
  };
  for (bool ic : {false, true}) {
    HDC hdc = ic ? CreateICW(u"winspool", u"Office", nullptr, nullptr)
                 : CreateDCW(u"winspool", u"Office", nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    // Releases the DC at the end of each pass, also when an ASSERT leaves the test early. The PDEV
    // count still goes on, which is why the IC lines carry pdev=2.
    DcDeleter del{hdc};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ic ? " on an IC" : " on a DC"));
      ClearTrace();
      char out[8] = {};
      EXPECT_EQ(ExtEscape(hdc, c.escape, c.cjIn, static_cast<LPCSTR>(c.in), sizeof out, out), c.result);
      const auto lines = Lines();
      ASSERT_GE(lines.size(), 1u);
      EXPECT_EQ(lines[0], "ev ESCAPE " + std::to_string(c.escape) + " hdc=1 in=" + std::to_string(c.cjIn) + " out=8");
      if (c.driverLine) {
        std::string expected = c.driverLine;  // the IC has the second PDEV of the test
        if (ic) expected.replace(expected.find("pdev=1"), 6, "pdev=2");
        ASSERT_EQ(lines.size(), 2u);
        // Compares only the start of the line, so a row may stop early: the 0xFF row ends at the
        // PDEV and leaves the sizes open.
        EXPECT_EQ(lines[1].rfind(expected, 0), 0u) << lines[1];
      } else {
        EXPECT_EQ(lines.size(), 1u);
      }
    }
  }
}

TEST_F(GdiEscapeTest, PageSizeAndOffsetComeFromTheGdiInfo) {
  HDC hdc = CreateICW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  // Creating the IC already made driver calls. Without this clear the check below for no "ddi "
  // line would fail.
  ClearTrace();
  POINT size{}, offset{};
  EXPECT_EQ(ExtEscape(hdc, GETPHYSPAGESIZE, 0, nullptr, sizeof size, reinterpret_cast<LPSTR>(&size)), 1);
  EXPECT_EQ(Escape(hdc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(size.x, 5100);
  EXPECT_EQ(size.y, 7014);
  // The offsets are half of what the page has beyond the 4800x6600 drawing area: (5100 - 4800) / 2
  // = 150 and (7014 - 6600) / 2 = 207.
  EXPECT_EQ(offset.x, 150);
  EXPECT_EQ(offset.y, 207);
  EXPECT_FALSE(Has("ddi "));
  // A buffer that cannot hold the point is not written.
  POINT untouched{-1, -1};
  EXPECT_EQ(ExtEscape(hdc, GETPHYSPAGESIZE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&untouched)), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(untouched.x, -1);

  // The old call passes no output size to the driver.
  ClearTrace();
  char buf[4];
  EXPECT_EQ(Escape(hdc, 15004, 0, nullptr, buf), 1);
  EXPECT_TRUE(Has("ddi Escape 15004 pdev=1 in=0 out=0"));
}

TEST_F(GdiEscapeTest, SizesWithoutBuffersAndNegativeSizesAreRefusedBeforeAnyone) {
  HDC hdc = CreateDCW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  char buf[4] = {};
  ClearTrace();
  // Each of the four calls has one defect. The negative sizes come with a real buffer and the
  // missing buffers with a positive size, so neither check can hide behind the other.
  EXPECT_EQ(ExtEscape(hdc, 15004, -1, buf, 0, nullptr), SP_ERROR);
  EXPECT_EQ(ExtEscape(hdc, 15004, 0, nullptr, -4, buf), SP_ERROR);
  EXPECT_EQ(ExtEscape(hdc, 15004, 4, nullptr, 0, nullptr), SP_ERROR);
  EXPECT_EQ(ExtEscape(hdc, 15004, 0, nullptr, 4, nullptr), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Lines().empty());
  // The sizes are zero and need no buffers, so the null DC is the only reason to refuse, and the
  // error code differs from the one above.
  EXPECT_EQ(ExtEscape(nullptr, 15004, 0, nullptr, 0, nullptr), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(GdiEscapeTest, EventHandlersEscapeOnTheirDcWithoutRaisingEventsOfTheirOwn) {
  HDC hdc = CreateDCW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  DocInfo doc(u"Report", Path("escapes.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);

  // STARTPAGE asks the driver for the page number before DrvStartPage.
  Script("ui.startpage=escape");
  ClearTrace();
  ASSERT_GT(StartPage(hdc), 0);
  // The whole trace is compared, so an "ev ESCAPE" line raised by the handler's own escape would
  // fail the test.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ev STARTPAGE hdc=1", "ddi Escape 15004 pdev=1 in=0 out=0 q=-1",
                                               "ev STARTPAGE escape15004=1", "ddi StartPage pdev=1"}));
  ASSERT_GT(EndPage(hdc), 0);

  // The ESCAPE handler sends EPSPRINTING on as 32801; then the escape itself reaches the driver.
  Script("ui.escape=forward");
  ClearTrace();
  const WORD on = 1;
  // 32801 is 33 + 0x8000. The forwarded escape is answered with 1 and the original with -1, so the
  // result shows that the caller gets the driver's answer to 33 and not the handler's.
  EXPECT_EQ(ExtEscape(hdc, EPSPRINTING, sizeof on, reinterpret_cast<LPCSTR>(&on), 0, nullptr), -1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ev ESCAPE 33 hdc=1 in=2 out=0",
                                               "ddi Escape 32801 pdev=1 in=2 out=0 q=-1", "ev ESCAPE forwarded=1",
                                               "ddi Escape 33 pdev=1 in=2 out=0 q=-1"}));
  ASSERT_GT(EndDoc(hdc), 0);
}

}  // namespace
