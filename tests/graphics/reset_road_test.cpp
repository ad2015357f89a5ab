// ResetDCW between the pages of a document, through the whole road (GDI client, graphics DLL,
// PostScript core of the real family-A driver): a duplex job that turns landscape before page 2
// and leaves duplex before page 3 is one stream that Ghostscript renders as three pages, with its
// page numbers going on, its whole-job compression decoded once to its end (or page-level
// compression on every page), and a font used before and after the resets sent once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text.h"
#include "platform/spooler/spooler.h"
#include "tests/support/family_a_root.h"
#include "tests/support/ghostscript.h"
#include "tests/support/job_devmode.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::ReadFileBytes;

constexpr const char16_t* kModel = u"TOVAR QN-410 PS";

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The lines of the stream after its "%%Trailer".
std::vector<std::string> TrailerLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t at = s.rfind("%%Trailer");
  while (at != std::string::npos && at < s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    std::string line = s.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = nl + 1;
  }
  return lines;
}

class ResetRoadTest : public velq::test::FamilyARootTest {
 protected:
  ResetRoadTest() : FamilyARootTest("resetroad") {}
  void SetUp() override {
    FamilyARootTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr, nullptr,
                                   nullptr, nullptr))
        << GetLastError();
  }
  static std::vector<BYTE> Devmode(const velq::print::JobSettings& s) {
    return velq::test::ModelJobDevmode(kModel, s);
  }

  struct Printed {
    std::string stream;
    std::vector<int> pageNumbers;  // escape 15004 at each page start
  };
  // Three pages with a reset before pages 2 and 3; a text line on pages 1 and 3.
  Printed PrintWithResets(const std::vector<velq::print::Assignment>& options, const char* secondPaper = "") {
    velq::print::JobSettings first;
    first.duplex = "long";
    first.document = options;
    velq::print::JobSettings second = first;
    second.orientation = "landscape";
    second.paper = secondPaper;
    velq::print::JobSettings third = first;
    third.duplex = "none";
    const std::vector<std::vector<BYTE>> devmodes = {Devmode(first), Devmode(second), Devmode(third)};
    Printed printed;
    HDC hdc = CreateDCW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(devmodes[0].data()));
    EXPECT_NE(hdc, nullptr) << GetLastError();
    if (hdc == nullptr) return printed;
    const std::string file = *scratch_ / "reset.ps";
    const std::u16string out = FromUtf8(file);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Reset job";
    di.lpszOutput = out.c_str();
    EXPECT_GT(StartDocW(hdc, &di), 0) << GetLastError();
    for (int page = 0; page < 3; ++page) {
      if (page > 0) {
        EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(devmodes[page].data())), hdc) << GetLastError();
      }
      EXPECT_GT(StartPage(hdc), 0) << GetLastError();
      printed.pageNumbers.push_back(ExtEscape(hdc, 15004, 0, nullptr, 0, nullptr));
      EXPECT_TRUE(PatBlt(hdc, 600, 600, 600, 600, BLACKNESS));
      if (page != 1) {
        HFONT font = CreateFontW(-200, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"DejaVu Sans");
        HGDIOBJ old = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        EXPECT_TRUE(TextOutW(hdc, 600, 2400, u"Reset", 5)) << GetLastError();
        SelectObject(hdc, old);
        DeleteObject(font);
      }
      EXPECT_GT(EndPage(hdc), 0) << GetLastError();
    }
    EXPECT_GT(EndDoc(hdc), 0) << GetLastError();
    DeleteDC(hdc);
    printed.stream = ReadFileBytes(file);
    return printed;
  }
};

TEST_F(ResetRoadTest, ADuplexJobResetBetweenPagesIsOneStreamOfThreePages) {
  const struct {
    const char* name;
    std::vector<velq::print::Assignment> options;
    const char* decode;
    size_t decoders;
  } cases[] = {
      {"whole-job Flate", {{"fDSC", "0"}, {"fLZW", "2"}}, "/FlateDecode filter", 1},
      {"page-level LZW", {{"fDSC", "1"}, {"fLZW", "1"}}, "/LZWDecode filter", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed job = PrintWithResets(c.options);
    ASSERT_FALSE(job.stream.empty());
    EXPECT_EQ(job.pageNumbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Count(job.stream, "%!PS-Adobe"), 1u) << "one job";
    EXPECT_EQ(Count(job.stream, c.decode), c.decoders);
    // The page comments are outside a whole-job stream only up to its start: Ghostscript's page
    // count is the judge there; page-level compression leaves them readable.
    if (c.decoders > 1) {
      const size_t p1 = job.stream.find("%%Page:1 1"), p2 = job.stream.find("%%Page:2 2"),
                   p3 = job.stream.find("%%Page:3 3");
      EXPECT_TRUE(p1 != std::string::npos && p2 != std::string::npos && p3 != std::string::npos && p1 < p2 && p2 < p3);
    }
    const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
    ASSERT_EQ(r.pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const velq::test::Raster& page = r.pages[i];
      EXPECT_NEAR(page.width, 306, 1) << "page " << i + 1;
      EXPECT_NEAR(page.height, 396, 1) << "page " << i + 1;
      const int atPortraitMark = page.CountDark(46, 46, 75, 75);
      if (i == 1) {
        // Landscape: the mark an inch from the corner of the turned page lies elsewhere.
        EXPECT_EQ(atPortraitMark, 0) << "page 2 is not landscape";
        EXPECT_GT(page.CountDark(0, 0, page.width, page.height), 29 * 29) << "page 2 lost its mark";
      } else {
        EXPECT_GT(atPortraitMark, 29 * 29 * 9 / 10) << "page " << i + 1;
      }
    }
  }
}

// A reset to another paper: page 2 comes out on it, on a sheet of its own, and page 3 on Letter
// again; the job is still one stream.
TEST_F(ResetRoadTest, APaperChangeAtAResetGivesThePageItsPaper) {
  const Printed job = PrintWithResets({{"fDSC", "1"}, {"fLZW", "0"}}, "A4");
  EXPECT_EQ(job.pageNumbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Count(job.stream, "%!PS-Adobe"), 1u);
  const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36);
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 3u);
  const int widths[] = {306, 298, 306}, heights[] = {396, 421, 396};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.pages[i].width, widths[i], 1) << "page " << i + 1;
    EXPECT_NEAR(r.pages[i].height, heights[i], 1) << "page " << i + 1;
  }
}

TEST_F(ResetRoadTest, AFontUsedBeforeAndAfterTheResetsIsSentOnceAndListedOnce) {
  const Printed job = PrintWithResets({{"fDSC", "1"}, {"fLZW", "0"}});
  // The font goes to the printer on page 1 (a composite font: its base font and then itself);
  // nothing of it after the resets, where page 3 uses it again.
  const size_t page3 = job.stream.find("%%Page:3 3");
  ASSERT_NE(page3, std::string::npos);
  EXPECT_GT(Count(job.stream.substr(0, page3), "%%BeginFont: "), 0u);
  EXPECT_EQ(Count(job.stream.substr(page3), "%%BeginFont: "), 0u) << "the font went to the printer again";
  const size_t last = job.stream.rfind("%%BeginFont: ", page3) + 13;
  const std::string name = job.stream.substr(last, job.stream.find_first_of("\r\n", last) - last);
  const std::vector<std::string> trailer = TrailerLines(job.stream);
  size_t listed = 0;
  for (const std::string& line : trailer) listed += line == "%%+ " + name ? 1 : 0;
  EXPECT_EQ(listed, 1u) << "the trailer lists the font " << listed << " times";
  const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36);
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 3u);
  // The text on page 3 is drawn with the font that page 1 sent.
  EXPECT_GT(r.pages[2].CountDark(40, 145, 160, 170), 20) << "page 3 lost its text";
}

}  // namespace
