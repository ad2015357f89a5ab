// Each layout that the family-A model data produce, on a job of the test pages: recorded,
// handed off, replayed by the player and rendered, with the journal gone afterwards. Ghostscript
// shows where every page landed on which sheet and which way it faces, the sheets' number and
// size, the separator lines between the cells, and the PJL and DSC lines of the stream.
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/endtoend/endtoend_fixture.h"

namespace {

using namespace velq::test;
using Options = std::vector<velq::print::Assignment>;
using Sheet = std::vector<int>;  // the page in each cell, rows of the raster top to bottom; 0 none

struct Layout {
  const char* what;
  Options options;
  std::string paper;
  int pages;
  int dpi;              // the render resolution: enough for the markers of the smallest cell
  int sheetW, sheetH;   // points
  int columns, rows;    // the cells on the rendered sheet
  std::vector<Sheet> sheets;
  int rightX, rightY;   // which way each page's own right points on the sheet
  bool lines = false;   // separator lines between the cells
  bool booklet = false; // the printer asked for its booklet duplex
};

// Letter and the layout papers of the pamphlets (Invoice, A5), in points.
constexpr int kLetterW = 612, kLetterH = 792;

std::vector<Layout> Layouts() {
  return {
      {"2-up", {{"iMultiImage", "1"}}, "", 4, 36, kLetterW, kLetterH, 1, 2, {{2, 1}, {4, 3}}, 0, -1},
      {"2-up right to left", {{"iMultiImage", "1"}, {"fRightToLeft", "1"}}, "", 3, 36, kLetterW, kLetterH, 1, 2,
       {{1, 2}, {3, 0}}, 0, -1},
      {"4-up by rows", {{"iMultiImage", "2"}}, "", 4, 36, kLetterW, kLetterH, 2, 2, {{1, 2, 3, 4}}, 1, 0},
      {"4-up by columns down", {{"iMultiImage", "2"}, {"iPageLayout", "1"}}, "", 4, 36, kLetterW, kLetterH, 2, 2,
       {{1, 3, 2, 4}}, 1, 0},
      {"4-up by columns up, with separator lines",
       {{"iMultiImage", "2"}, {"iPageLayout", "2"}, {"fMultiSeparatorLines", "1"}}, "", 4, 36, kLetterW, kLetterH, 2,
       2, {{2, 4, 1, 3}}, 1, 0, true},
      {"4-up right to left", {{"iMultiImage", "2"}, {"fRightToLeft", "1"}}, "", 4, 36, kLetterW, kLetterH, 2, 2,
       {{2, 1, 4, 3}}, 1, 0},
      {"6-up", {{"iMultiImage", "3"}}, "", 6, 54, kLetterW, kLetterH, 2, 3, {{3, 6, 2, 5, 1, 4}}, 0, -1},
      {"8-up, a cell left empty", {{"iMultiImage", "4"}}, "", 7, 54, kLetterW, kLetterH, 2, 4,
       {{4, 0, 3, 7, 2, 6, 1, 5}}, 0, -1},
      {"9-up with separator lines", {{"iMultiImage", "5"}, {"fMultiSeparatorLines", "1"}}, "", 9, 54, kLetterW,
       kLetterH, 3, 3, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 1, 0, true},
      {"16-up", {{"iMultiImage", "6"}}, "", 16, 72, kLetterW, kLetterH, 4, 4,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, 1, 0},
      {"A4 pages fitted to Letter", {{"iPageSizeCheckBox", "1"}, {"iMultiPaperInd", "0"}}, "A4", 2, 18, kLetterW,
       kLetterH, 1, 1, {{1}, {2}}, 1, 0},
      {"pamphlet Letter on Letter: fitted to Invoice", {}, "Pamphlet Letter on Letter", 2, 36, 396, 612, 1, 1,
       {{1}, {2}}, 1, 0, false, true},
      {"pamphlet A4 on A4: fitted to A5", {}, "Pamphlet A4 on A4", 3, 36, 420, 595, 1, 1, {{1}, {2}, {3}}, 1, 0,
       false, true},
      {"reverse by sides, 2-up", {{"iMultiImage", "1"}, {"PrintOrder", "1"}}, "", 4, 36, kLetterW, kLetterH, 1, 2,
       {{4, 3}, {2, 1}}, 0, -1},
      {"reverse", {{"PrintOrder", "1"}}, "", 3, 18, kLetterW, kLetterH, 1, 1, {{3}, {2}, {1}}, 1, 0},
      {"the odd pages", {{"PrintOrder", "2"}, {"iPrnOrder", "2"}}, "", 5, 18, kLetterW, kLetterH, 1, 1,
       {{1}, {3}, {5}}, 1, 0},
      {"the even pages", {{"PrintOrder", "3"}, {"iPrnOrder", "3"}}, "", 5, 18, kLetterW, kLetterH, 1, 1, {{2}, {4}},
       1, 0},
      {"forced plain", {{"fEnableCharSubst", "1"}}, "", 2, 18, kLetterW, kLetterH, 1, 1, {{1}, {2}}, 1, 0},
  };
}

std::vector<std::string> LinesStartingWith(const std::string& stream, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t at = line.find(prefix);
    if (at == 0 || (at != std::string::npos && line.compare(0, 9, "\x1b%-12345X") == 0)) out.push_back(line.substr(at));
  }
  return out;
}

bool WaitGone(const std::string& file) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Dark pixels in the gap between two pages side by side on a sheet (-1 when none are).
long DarkBetweenCells(const Raster& sheet, const std::vector<FoundPage>& found) {
  for (const FoundPage& a : found)
    for (const FoundPage& b : found) {
      if (b.left < a.right || std::abs(b.cy() - a.cy()) > a.height() / 4.0) continue;
      const FoundPage* next = &b;  // the nearest page to the right of a
      for (const FoundPage& o : found)
        if (o.left >= a.right && o.left < next->left && std::abs(o.cy() - a.cy()) <= a.height() / 4.0) next = &o;
      return sheet.CountDark(a.right, a.top + a.height() / 4, next->left, a.bottom - a.height() / 4, 100);
    }
  return -1;
}

TEST_F(EndToEndTest, EachLayoutOfTheModelIsRecordedReplayedAndRendered) {
  for (const Layout& c : Layouts()) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.what).substr(0, 12) + std::to_string(c.pages) + ".ps";
    const TestAppResult r = Print(Devmode(c.options, c.paper), c.pages, name);
    ASSERT_GT(r.job, 0) << GetLastError();
    ASSERT_TRUE(r.drawn);
    ASSERT_GT(r.ended, 0) << r.endError;
    ASSERT_EQ(r.pass.pass, velq::print::SecondPass::Done) << static_cast<int>(r.pass.pass);
    EXPECT_TRUE(WaitGone(r.pass.journal)) << r.pass.journal;
    EXPECT_TRUE(TempFiles().empty());

    const std::string stream = ReadFileBytes(*scratch_ / name);
    const std::vector<Raster> sheets = [&] {
      const RenderResult rr = RenderPostScript(stream, c.dpi, true);
      EXPECT_TRUE(rr.run.ok()) << rr.run.Transcript();
      return rr.pages;
    }();
    ASSERT_EQ(sheets.size(), c.sheets.size());
    for (size_t s = 0; s < sheets.size(); ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s + 1));
      const Raster& sheet = sheets[s];
      EXPECT_NEAR(sheet.width, c.sheetW * c.dpi / 72.0, 1);
      EXPECT_NEAR(sheet.height, c.sheetH * c.dpi / 72.0, 1);
      const std::vector<FoundPage> found = FindTestPages(sheet);
      Sheet cells(static_cast<size_t>(c.columns * c.rows), 0);
      for (const FoundPage& p : found) {
        const int col = static_cast<int>(p.cx() * c.columns / sheet.width);
        const int row = static_cast<int>(p.cy() * c.rows / sheet.height);
        cells[static_cast<size_t>(row * c.columns + col)] = p.page;
        EXPECT_TRUE(p.markers) << "page " << p.page;
        EXPECT_EQ(std::make_pair(p.rightX, p.rightY), std::make_pair(c.rightX, c.rightY)) << "page " << p.page;
      }
      EXPECT_EQ(cells, c.sheets[s]);
      if (c.columns > 1) {
        const long dark = DarkBetweenCells(sheet, found);
        ASSERT_GE(dark, 0) << "no two cells side by side";
        if (c.lines)
          EXPECT_GT(dark, 0);
        else
          EXPECT_EQ(dark, 0);
      }
    }
    // The stream: PJL before the PostScript, the booklet duplex asked for or not, a page per sheet.
    EXPECT_EQ(LinesStartingWith(stream, "@PJL ENTER LANGUAGE"),
              (std::vector<std::string>{"@PJL ENTER LANGUAGE = POSTSCRIPT "}));
    EXPECT_EQ(LinesStartingWith(stream, "@PJL SET JOBBOOKLET"),
              (std::vector<std::string>{c.booklet ? "@PJL SET JOBBOOKLET = ON" : "@PJL SET JOBBOOKLET = OFF"}));
    EXPECT_EQ(LinesStartingWith(stream, "%!PS-Adobe-").size(), 1u);
    EXPECT_EQ(LinesStartingWith(stream, "%%Page:").size(), c.sheets.size());
    EXPECT_EQ(LinesStartingWith(stream, "%%Pages: ").back(), "%%Pages: " + std::to_string(c.sheets.size()));
    EXPECT_EQ(LinesStartingWith(stream, "%%EOF").size(), 1u);
    // The job list: the recorded job into the journal and the player's job into the output, done.
    const std::vector<velq::plat::SpoolJob> jobs = Jobs();
    ASSERT_GE(jobs.size(), 2u);
    EXPECT_EQ(jobs[jobs.size() - 2].output, r.pass.journal);
    EXPECT_EQ(jobs.back().id, r.pass.replayJob);
    for (size_t i = jobs.size() - 2; i < jobs.size(); ++i)
      EXPECT_EQ(jobs[i].state, velq::plat::SpoolJobState::Done) << jobs[i].id;
  }
}

}  // namespace
