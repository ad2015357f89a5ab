// Played jobs on the real family-A driver, judged by Ghostscript: borders of a 4-up side at the
// cell boundaries, 2-up sheets turned to landscape, and the manual-duplex pause with its marker
// line in the stream, its message box and one-sided printing throughout.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/base/internal/text.h"
#include "platform/spooler/spooler.h"
#include "platform/windowing/message_box.h"
#include "player/player.h"
#include "tests/graphics/job_checks.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/family_a_root.h"
#include "tests/support/ghostscript.h"
#include "tests/support/journal_builder.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::JJobFinish;
using velq::test::Raster;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

class RealOutputTest : public velq::test::FamilyARootTest {
 protected:
  RealOutputTest() : FamilyARootTest("playerout") {}
  void SetUp() override {
    FamilyARootTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
  }

  // Plays a job of empty A4 pages on the printer in this process; the error code, and the stream.
  // duplex: the job's DEVMODE asks for two-sided printing (long edge).
  int32_t Play(const JJobFinish& jf, int pages, std::string* stream, velq::player::PlayerGlobals& g,
               bool duplex = false) {
    const std::string out = *scratch_ / "job.ps";
    velq::test::JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(out);
    doc.document = u"Sheets";
    doc.devmode = velq::test::MarkedJobDevmode(kModel, "A4");
    if (duplex && doc.devmode.size() >= sizeof(DEVMODEW)) {
      auto* pub = reinterpret_cast<DEVMODEW*>(doc.devmode.data());
      pub->dmFields |= DM_DUPLEX;
      pub->dmDuplex = DMDUP_VERTICAL;
    }
    velq::test::JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    for (int i = 0; i < pages; ++i) {
      b.BeginPage();
      b.EndPage();
    }
    const velq::test::ByteVec bytes = b.Build();
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(velq::test::WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    velq::test::DebugCapture capture;
    g.lpszJournal = journal.c_str();
    g.hJournal = velq::player::jfOpenFile(&g, journal.c_str(), FALSE);
    if (g.iError == 0) velq::player::CheckJournalTrailer(&g);
    if (g.iError == 0) velq::player::LoadJournal(&g);
    while (g.iError == 0 && velq::player::PlayerDone(&g) == 0) velq::player::PlayTheNextRecord(&g);
    if (g.iError != 0) velq::player::jfReportError(&g, g.iError);
    velq::player::CleanUp(&g);
    debug_ = capture.text();
    *stream = velq::test::ReadFileBytes(out);
    return g.iError;
  }
  int32_t Play(const JJobFinish& jf, int pages, std::string* stream, bool duplex = false) {
    velq::player::PlayerGlobals g;
    return Play(jf, pages, stream, g, duplex);
  }

  std::string debug_;
};

JJobFinish NUp(uint16_t columns, uint16_t rows) {
  JJobFinish jf;
  jf.wLayoutType = 3;
  jf.wNupColumns = columns;
  jf.wNupRows = rows;
  jf.wJobFinishFlags = 0x40;
  return jf;
}

// The centres of the dark runs along a row (horizontal) or a column of a page.
std::vector<double> DarkRuns(const Raster& r, bool alongRow, int at) {
  std::vector<double> out;
  const int n = alongRow ? r.width : r.height;
  int start = -1;
  for (int i = 0; i <= n; ++i) {
    const bool dark = i < n && (alongRow ? r.Grey(i, at) : r.Grey(at, i)) < 128;
    if (dark && start < 0) start = i;
    if (!dark && start >= 0) {
      out.push_back((start + i - 1) / 2.0);
      start = -1;
    }
  }
  return out;
}

// The printable area of the printer's A4 page in device units: offset and size each way.
struct Printable {
  int offX = 0, offY = 0, width = 0, height = 0, dpi = 0;
};
Printable A4Printable() {
  const std::vector<uint8_t> dm = velq::test::MarkedJobDevmode(kModel, "A4");
  HDC ic = CreateICW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  EXPECT_NE(ic, nullptr);
  Printable p;
  if (ic == nullptr) return p;
  p = {GetDeviceCaps(ic, PHYSICALOFFSETX), GetDeviceCaps(ic, PHYSICALOFFSETY), GetDeviceCaps(ic, HORZRES),
       GetDeviceCaps(ic, VERTRES), GetDeviceCaps(ic, LOGPIXELSX)};
  DeleteDC(ic);
  return p;
}

JJobFinish WithBorders(JJobFinish jf, uint16_t kind, uint16_t width) {
  jf.wJobFinishFlags |= 0x80;
  jf.wBorderKind = kind;
  jf.wBorderMarks = 21;
  jf.wLineStyle = 2;
  jf.wLineWidth = width;
  return jf;
}

TEST_F(RealOutputTest, FourUpBordersLieOnTheCellBoundariesAndLeaveTheCellsWhite) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  constexpr int kDpi = 36;
  const Printable a4 = A4Printable();
  ASSERT_GT(a4.dpi, 0);
  struct Case {
    const char* name;
    uint16_t kind, width;
    int lines;  // lines each way
  };
  // 100-unit lines around every cell; one-unit inner lines only.
  const Case kCases[] = {{"single lines of 100 units", 0x0101, 100, 3}, {"inner lines only", 0x0401, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string stream;
    ASSERT_EQ(Play(WithBorders(NUp(2, 2), c.kind, c.width), 4, &stream), 0) << debug_;
    velq::test::JobExpectation e;
    velq::test::ExpectJob(stream, e, c.name);
    const velq::test::RenderResult r = velq::test::RenderPostScript(stream, kDpi);
    ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
    ASSERT_EQ(r.pages.size(), 1u);
    const Raster& page = r.pages[0];
    // The grid's lines take w1 x 3 each way for framed cells, nothing for inner lines; the lines are
    // centred half a width in from each cell's edge.
    const int w1 = c.width, framed = c.lines == 3 ? 1 : 0;
    const int cellW = (a4.width - framed * 3 * w1) / 2, cellH = (a4.height - framed * 3 * w1) / 2;
    auto px = [&](int offset, int units) { return (offset + units) * double{kDpi} / a4.dpi; };
    std::vector<double> xs, ys;
    for (int i = 1 - framed; i <= 1 + framed; ++i) {
      xs.push_back(px(a4.offX, w1 / 2 + i * cellW));
      ys.push_back(px(a4.offY, w1 / 2 + i * cellH));
    }
    for (int quarter : {1, 3}) {
      const std::vector<double> across = DarkRuns(page, true, page.height * quarter / 4);
      const std::vector<double> down = DarkRuns(page, false, page.width * quarter / 4);
      ASSERT_EQ(across.size(), xs.size()) << quarter;
      ASSERT_EQ(down.size(), ys.size()) << quarter;
      for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(across[i], xs[i], 1.5) << i;
        EXPECT_NEAR(down[i], ys[i], 1.5) << i;
      }
    }
    // Nothing but the lines: the middle of each cell is white.
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row)
        EXPECT_EQ(page.Grey(static_cast<int>(px(a4.offX, cellW * col + cellW / 2)),
                            static_cast<int>(px(a4.offY, cellH * row + cellH / 2))),
                  255)
            << col << "," << row;
  }
}

TEST_F(RealOutputTest, TwoUpTurnsEverySheetAndPutsTheCellsSideBySideAcrossIt) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  std::string stream;
  // Five pages on sheets of two cells, each cell framed: three sheets.
  ASSERT_EQ(Play(WithBorders(NUp(1, 2), 0x0101, 100), 5, &stream), 0) << debug_;
  velq::test::JobExpectation e;
  e.pages = 3;
  e.landscape = true;
  velq::test::ExpectJob(stream, e, "2-up");
  // Every page is laid out landscape on the portrait media.
  size_t pages = 0;
  for (size_t at = stream.find(" set_sm\n", stream.find("%%Page:1 1")); at != std::string::npos;
       at = stream.find(" set_sm\n", at + 1)) {
    const size_t line = stream.rfind('\n', at) + 1;
    std::istringstream fields(stream.substr(line, at - line));
    int position = 0, scale = 0, rotation = 0, mirror = 0, landscape = 0;
    fields >> position >> scale >> rotation >> mirror >> landscape;
    EXPECT_EQ(landscape, 1) << stream.substr(line, at - line);
    ++pages;
  }
  EXPECT_EQ(pages, 3u);
  const velq::test::RenderResult r = velq::test::RenderPostScript(stream, 36);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 3u);
  for (const Raster& page : r.pages) {
    // The landscape sheet's two columns of cells lie along the portrait media's length: three lines
    // cross it down the page and two across.
    EXPECT_EQ(DarkRuns(page, false, page.width / 4).size(), 3u);
    EXPECT_EQ(DarkRuns(page, true, page.height / 4).size(), 2u);
    EXPECT_EQ(DarkRuns(page, true, page.height * 3 / 4).size(), 2u);
  }
}

int AnswerOk(HWND, LPCWSTR, LPCWSTR, UINT, void*) { return IDOK; }

TEST_F(RealOutputTest, ManualDuplexMarksThePauseInTheStreamAndPrintsOneSidedThroughout) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  VelqClearMessageBoxRecords();
  VelqClearMessageBoxHandlers();
  ASSERT_TRUE(VelqAddMessageBoxHandler(nullptr, u"Sheets", &AnswerOk, nullptr));
  JJobFinish jf;
  jf.wLayoutType = 1;
  jf.wNupColumns = jf.wNupRows = 1;
  jf.wJobFinishFlags = 0x12;
  const std::u16string text = u"Turn the %d sheets over (%s, %5d, 100%%)";
  for (char16_t ch : text) {
    jf.messageText.push_back(static_cast<uint8_t>(ch));
    jf.messageText.push_back(static_cast<uint8_t>(ch >> 8));
  }
  jf.messageText.push_back(0);
  jf.messageText.push_back(0);
  std::string stream;
  // The same job without manual duplex prints two-sided as its DEVMODE asks.
  JJobFinish plain = jf;
  plain.wJobFinishFlags = 0;
  plain.messageText.clear();
  ASSERT_EQ(Play(plain, 4, &stream, true), 0) << debug_;
  EXPECT_NE(stream.find("<</Duplex true"), std::string::npos);
  velq::player::PlayerGlobals g;
  ASSERT_EQ(Play(jf, 4, &stream, g, true), 0) << debug_;
  // Nothing on the real stack answers a page-mark request: the first was the last.
  EXPECT_NE(g.dwPageFlags & velq::player::kPageNoMoreMarks, 0u);
  velq::test::JobExpectation e;
  e.pages = 4;
  velq::test::ExpectJob(stream, e, "manual duplex");
  EXPECT_EQ(stream.find("Duplex true"), std::string::npos);
  // The marker line comes once, between the odd pages and the even ones.
  const std::string marker = "\r\n%" + std::string(123, ' ') + "\n\n";
  const size_t at = stream.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(stream.find(marker, at + 1), std::string::npos);
  EXPECT_LT(stream.find("%%Page:2 2"), at);
  EXPECT_GT(stream.find("%%Page:3 3"), at);
  ASSERT_EQ(VelqMessageBoxCount(), 1u);
  VELQ_MESSAGEBOX_RECORD box{};
  ASSERT_TRUE(VelqGetMessageBoxRecord(0, &box));
  EXPECT_EQ(std::u16string(box.szText), u"Turn the 2 sheets over (%s, %5d, 100%)");
  EXPECT_EQ(std::u16string(box.szCaption), u"Sheets");
  VelqClearMessageBoxHandlers();
  VelqClearMessageBoxRecords();
}

}  // namespace
