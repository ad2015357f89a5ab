// Recorded jobs played by the player program: each job recorded through the road, the program
// started on its journal as the printer interface DLL starts it, and its output, the file the
// application named, judged by Ghostscript beside the same job printed directly.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text.h"
#include "tests/readback/readback_fixture.h"
#include "tests/support/ghostscript.h"
#include "tests/support/test_pages.h"

namespace {

using namespace velq::test;
using Options = std::vector<velq::print::Assignment>;

// Page n: its printable area in the page's colour with the test pages' corner markers, a line of
// text in a TrueType face and one in the printer's Courier, an outlined ellipse and an image.
void JobPage(HDC hdc, int n) {
  const int w = GetDeviceCaps(hdc, HORZRES), h = GetDeviceCaps(hdc, VERTRES);
  const int big = std::min(w, h) / 8, small = big / 2;
  auto fill = [&](COLORREF c, int l, int t, int r, int b) {
    HBRUSH br = CreateSolidBrush(c);
    const RECT rc{l, t, r, b};
    EXPECT_NE(FillRect(hdc, &rc, br), 0);
    DeleteObject(br);
  };
  fill(TestPageColour(n), 0, 0, w, h);
  fill(0, 0, 0, big, big);
  fill(0, w - small, 0, w, small);
  SetBkMode(hdc, TRANSPARENT);
  int y = h / 4;
  for (const char16_t* face : {u"DejaVu Sans", u"Courier"}) {
    HFONT font = CreateFontW(-h / 30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    const std::u16string text = std::u16string(face) + u" on page " + static_cast<char16_t>(u'0' + n);
    EXPECT_TRUE(TextOutW(hdc, w / 6, y, text.c_str(), static_cast<int>(text.size())));
    SelectObject(hdc, old);
    DeleteObject(font);
    y += h / 12;
  }
  HPEN pen = CreatePen(PS_SOLID, std::max(1, w / 200), 0x00000000u);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(Ellipse(hdc, w / 6, h / 2, w / 2, h * 3 / 4));
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
  // A 4 x 4 image of four colours in quarters, stretched.
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = 4;
  bi.biHeight = -4;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  uint8_t bits[4 * 12] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const uint32_t colour = (r < 2) == (c < 2) ? 0x0000C0u : 0xC00000u;
      uint8_t* p = bits + 12 * r + 3 * c;
      p[0] = static_cast<uint8_t>(colour), p[1] = static_cast<uint8_t>(colour >> 8), p[2] = static_cast<uint8_t>(colour >> 16);
    }
  EXPECT_NE(StretchDIBits(hdc, w * 3 / 5, h / 2, w / 4, w / 4, 0, 0, 4, 4, bits, reinterpret_cast<BITMAPINFO*>(&bi),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
}

// A job of `pages` such pages into the application's output file `output`.
Drawing Job(int pages, const std::string& output) {
  return [pages, output](HDC hdc) {
    ASSERT_GT(StartJob(hdc, output), 0) << GetLastError();
    for (int n = 1; n <= pages; ++n) {
      ASSERT_GT(StartPage(hdc), 0);
      JobPage(hdc, n);
      ASSERT_GT(EndPage(hdc), 0);
    }
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  };
}

class PlayedTest : public ReadbackTest {
 protected:
  // The job's DEVMODE in colour with the document options.
  static std::vector<BYTE> Colour(Options options) {
    options.push_back({"iColourModel", "1"});
    std::vector<BYTE> dm = Devmode(options);
    if (dm.size() >= sizeof(DEVMODEW)) {
      auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
      pub->dmColor = DMCOLOR_COLOR;
      pub->dmFields |= DM_COLOR;
    }
    return dm;
  }
  // The job printed directly (no journal) into output.
  std::string Direct(int pages, const Options& options, const std::string& name) {
    const std::string output = *scratch_ / name;
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(Colour(options))};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc != nullptr) Job(pages, output)(dc.hdc);
    }
    EXPECT_FALSE(Has("ev JOURNAL ")) << "the direct job was recorded";
    return ReadFileBytes(output);
  }
  // The job recorded with the options and played by the program with -d; its output.
  std::string Played(int pages, const Options& options, const std::string& name) {
    const std::string output = *scratch_ / name;
    const std::string journal = RecordWith(Job(pages, output), Colour(options));
    EXPECT_FALSE(journal.empty());
    if (journal.empty()) return "";
    EXPECT_NE(access(output.c_str(), F_OK), 0) << "the recording wrote the application's file";
    bool timedOut = false;
    EXPECT_EQ(RunPlayerProgram(journal, true, &timedOut), 0);
    EXPECT_FALSE(timedOut);
    return ReadFileBytes(output);
  }
  static std::vector<Raster> Render(const std::string& job) {
    const RenderResult r = RenderPostScript(job, 36, true);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }
};

// The lines of a job that hold prefix, each from the prefix on.
std::vector<std::string> LinesHolding(const std::string& job, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(job);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(prefix);
    if (at != std::string::npos) out.push_back(line.substr(at));
  }
  return out;
}

// The strings a PostScript job shows and where: "(codes) at x y" for each line "(codes)x y M _T",
// or "(codes)[advances]x y M Tx" where the advances travel with the string.
std::vector<std::string> Shown(const std::string& job) {
  std::vector<std::string> out;
  std::istringstream in(job);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '(') continue;
    const size_t m = line.rfind(" M ");
    if (m == std::string::npos || (line.substr(m) != " M _T" && line.substr(m) != " M Tx")) continue;
    size_t codesEnd = line.rfind(")[", m);
    if (codesEnd == std::string::npos) codesEnd = line.rfind(')', m);
    const size_t at = line.find_last_of(")]", m);
    out.push_back(line.substr(0, codesEnd + 1) + " at " + line.substr(at + 1, m - at - 1));
  }
  return out;
}

TEST_F(PlayedTest, AForcedJobRendersTheDirectJobsPixelsAndText) {
  const std::string direct = Direct(2, {}, "direct.ps");
  const std::string played = Played(2, {{"fEnableCharSubst", "1"}}, "played.ps");
  ASSERT_FALSE(direct.empty());
  ASSERT_FALSE(played.empty());
  const std::vector<Raster> want = Render(direct), got = Render(played);
  ASSERT_EQ(want.size(), 2u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << "page " << i + 1;
  // The text: the strings shown and where, as the PostScript carries them (the TrueType face
  // travels as a subset with its own codes, which leaves text extraction nothing to read there).
  const std::vector<std::string> shown = Shown(direct);
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(Shown(played), shown);
  // The device font's lines are the printer's Courier in both jobs, and read back by extraction.
  for (const std::string* job : {&direct, &played}) {
    SCOPED_TRACE(job == &direct ? "direct" : "played");
    EXPECT_EQ(LinesHolding(*job, "/Courier MF").size(), 2u);  // made current on each page
    const GsRun text = ExtractText(*job);
    ASSERT_TRUE(text.ok()) << text.Transcript();
    for (const char* line : {"Courier on page 1", "Courier on page 2"})
      EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
  }
}

TEST_F(PlayedTest, ReverseOrderGivesTheDirectJobsPagesReversed) {
  const std::vector<Raster> want = Render(Direct(3, {}, "direct.ps"));
  const std::vector<Raster> got = Render(Played(3, {{"PrintOrder", "1"}}, "reversed.ps"));
  ASSERT_EQ(want.size(), 3u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(got[i] == want[want.size() - 1 - i]) << "sheet " << i + 1;
}

TEST_F(PlayedTest, TwoUpOfFourPagesGivesTwoSheetsOfTwoPagesInOrder) {
  const std::vector<Raster> sheets = Render(Played(4, {{"iMultiImage", "1"}}, "twoup.ps"));
  ASSERT_EQ(sheets.size(), 2u);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    std::vector<int> found;
    for (const FoundPage& p : FindTestPages(sheets[static_cast<size_t>(s)]))
      if (p.pixels > 0) found.push_back(p.page);
    EXPECT_EQ(found, (std::vector<int>{2 * s + 1, 2 * s + 2}));
  }
}

TEST_F(PlayedTest, TheReplayedJobCarriesTheDirectJobsIdentity) {
  const Options identity = {{"iConfidentialPrint", "1"},
                            {"szPassword", "24680"},
                            {"iJobAccountEnable", "1"},
                            {"szJobAccountNumber", "13579"},
                            {"szUserName", "@PJL SET USERNAME=\"Reader\"\r\n"}};
  Options forced = identity;
  forced.push_back({"fEnableCharSubst", "1"});
  const std::string direct = Direct(1, identity, "direct.ps");
  const std::string played = Played(1, forced, "played.ps");
  const struct {
    const char* prefix;
    const char* line;
  } lines[] = {
      {"@PJL SET SUSPEND", "@PJL SET SUSPEND=CONFIDENTIAL\r"},
      {"@PJL SET SUSPENDKEY", "@PJL SET SUSPENDKEY=\"24680\"\r"},
      {"@PJL SET ACCOUNTNUMBER", "@PJL SET ACCOUNTNUMBER=\"13579\"\r"},
      {"@PJL SET USERNAME", "@PJL SET USERNAME=\"Reader\"\r"},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.prefix);
    const std::vector<std::string> want = LinesHolding(direct, l.prefix);
    EXPECT_NE(std::find(want.begin(), want.end(), l.line), want.end()) << "the direct job's header";
    EXPECT_EQ(LinesHolding(played, l.prefix), want);
  }
}

TEST_F(PlayedTest, TheJournalGoesWithDAndStaysWithout) {
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "with -d" : "without -d");
    const std::string output = *scratch_ / (remove ? "d.ps" : "kept.ps");
    const std::string journal = Record(Job(1, output), {{"fEnableCharSubst", "1"}});
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(RunPlayerProgram(journal, remove), 0);
    EXPECT_EQ(access(journal.c_str(), F_OK) == 0, !remove);
    EXPECT_EQ(Render(ReadFileBytes(output)).size(), 1u);
    unlink(journal.c_str());
  }
}

TEST_F(PlayedTest, AJournalWithoutItsTrailerPrintsNothingAndTheExitCodeSaysSo) {
  const std::string output = *scratch_ / "none.ps";
  const std::string journal = Record(Job(1, output), {{"fEnableCharSubst", "1"}});
  ASSERT_FALSE(journal.empty());
  // The recording broken off before its end: the file without its trailer.
  struct stat st{};
  ASSERT_EQ(stat(journal.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 24);
  ASSERT_EQ(truncate(journal.c_str(), st.st_size - 24), 0);
  EXPECT_EQ(RunPlayerProgram(journal, true), 1);
  EXPECT_NE(access(output.c_str(), F_OK), 0) << "nothing printed";
  EXPECT_EQ(access(journal.c_str(), F_OK), 0) << "an unplayed journal is kept";
  unlink(journal.c_str());
}

}  // namespace
