// velq-print's page content through the GDI client, judged by Ghostscript: the benchmark page's
// 500 shapes on every page of --content vector, the sixty lines of --content text on every page
// and its 24-point lines as Type 1 and Type 42 fonts, and the sample document's clip by an
// elliptic path, its fills with holes, its hatches and its pattern brushes (in colour when the job asks for it and in grey by default), and its text page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/ghostscript.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::test::Raster;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

class PrintContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("velqcontent");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELQ_REGISTRY_ROOT");
    unsetenv("VELQ_SPOOL_ROOT");
  }
  velq::test::ProgramResult Run(const std::vector<std::string>& args) {
    return velq::test::RunProgram(VELQ_BINARY_DIR "/bin/velq-print", args, scratch_->path());
  }
  // Where the device's origin lies on the paper, in points (the printer installed by the run).
  void Origin(double* x, double* y) {
    HDC ic = CreateICW(u"winspool", u"TOVAR QN-410 PS", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    *x = GetDeviceCaps(ic, PHYSICALOFFSETX) * 72.0 / GetDeviceCaps(ic, LOGPIXELSX);
    *y = GetDeviceCaps(ic, PHYSICALOFFSETY) * 72.0 / GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
  }
  std::unique_ptr<ScratchDir> scratch_;
};

TEST_F(PrintContentTest, TheVectorContentDrawsTheBenchmarkPageOnEveryPage) {
  const auto r = Run({"--content", "vector", "--pages", "2", "--paper", "Letter", "--output", "vector.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("2 pages"), std::string::npos) << r.out;
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "vector.ps"), 72);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  EXPECT_EQ(render.run.Transcript().find("Error"), std::string::npos) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 2u);
  for (size_t p = 0; p < render.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const Raster& page = render.pages[p];
    // Shape i spans its cell from (x, y - 8) to (x + 18, y + 25) points; the shapes' own colours
    // are never white.
    for (int i = 0; i < 500; ++i) {
      const int x = static_cast<int>(36 + ox + (i % 25) * 21), y = static_cast<int>(36 + oy + (i / 25) * 35);
      EXPECT_GT(page.CountDark(x, y, x + 18, y + 25, 250), 5) << "shape " << i;
    }
    // Nothing beyond the grid (the widest miter reaches a few points past a shape's corner).
    const int right = static_cast<int>(36 + ox + 25 * 21 + 6), bottom = static_cast<int>(36 + oy + 20 * 35 + 6);
    EXPECT_EQ(page.CountDark(right, 0, page.width, page.height, 250), 0);
    EXPECT_EQ(page.CountDark(0, bottom, page.width, page.height, 250), 0);
  }
}

TEST_F(PrintContentTest, TheSampleDocumentShowsItsClipFillsAndHatches) {
  const auto r = Run({"--pages", "1", "--paper", "A4", "--output", "sample.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "sample.ps"), 72);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  const Raster& page = render.pages[0];
  // A point on the page of the drawing, in points from the device's origin.
  auto grey = [&](double x, double y) { return page.Grey(static_cast<int>(x + ox), static_cast<int>(y + oy)); };
  // The bars are seen only through the ellipse (50..290 x 500..650 pt): inked in the middle,
  // paper at the corners of the bars' area.
  EXPECT_LT(grey(170, 575), 200);
  EXPECT_GT(grey(40, 490), 250);
  EXPECT_GT(grey(305, 665), 250);
  EXPECT_GT(grey(60, 510), 250);  // inside the bars' area and the ellipse's box, outside the ellipse
  // Squares with holes under both rules (the second's hole drawn the other way round), a star with
  // a hole under the alternate rule and one without under the winding rule.
  EXPECT_LT(grey(240, 210), 250);
  EXPECT_GT(grey(270, 240), 250);
  EXPECT_GT(grey(365, 240), 250);
  EXPECT_GT(grey(455, 240), 250);
  EXPECT_LT(grey(535, 240), 250);
  // The opaque hatches paint their background; the transparent ones leave the grey band.
  EXPECT_GT(page.CountDark(static_cast<int>(50 + ox), static_cast<int>(350 + oy), static_cast<int>(120 + ox),
                           static_cast<int>(410 + oy), 200),
            100);
}

// The sample page's pattern brushes: a 1-bit checker of 16-pixel squares in the text colour (dark
// blue) and the background colour (yellow), and a pattern of four colours a quarter each. A colour
// job (the colour model set; the rules make the DEVMODE's colour follow it) shows their colours;
// the default job shows no colour anywhere, the checker in two greys and the quarters in four.
TEST_F(PrintContentTest, TheSamplePagePrintsItsPatternBrushesInColourWhenAskedAndInGreyOtherwise) {
  // The bottom of the page, 540 x 120 pt, at the device's 600 dpi: the patterns' pixels are the
  // render's.
  constexpr int kDpi = 600, kCropW = 540, kCropH = 120;
  struct Rgb {
    int r, g, b;
  };
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour job" : "default job");
    // Bitmap smoothing off, so that the render keeps the patterns' pixels whole.
    std::vector<std::string> args = {"--pages", "1",      "--paper", "Letter", "--output", "patterns.ps",
                                     "--set",   "fBitmapSmoothing=0"};
    if (colour) args.insert(args.end(), {"--set", "iColourModel=1"});
    const auto r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    double ox = 0, oy = 0;
    Origin(&ox, &oy);
    velq::test::GsOptions crop;
    crop.args = {"-dFIXEDMEDIA", "-dDEVICEWIDTHPOINTS=" + std::to_string(kCropW),
                 "-dDEVICEHEIGHTPOINTS=" + std::to_string(kCropH)};
    // The page above the patterns (the solid colours, hatches and lines): colour pixels in the
    // colour job only.
    const auto whole = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "patterns.ps"), 36, true);
    ASSERT_TRUE(whole.run.ok()) << whole.run.Transcript();
    ASSERT_EQ(whole.pages.size(), 1u);
    long colouredOnPage = 0;
    for (int y = 0; y < static_cast<int>((680 + oy) / 2); ++y)
      for (int x = 0; x < whole.pages[0].width; ++x) {
        const Raster& w = whole.pages[0];
        const int c0 = w.Channel(x, y, 0), c1 = w.Channel(x, y, 1), c2 = w.Channel(x, y, 2);
        colouredOnPage += std::max({c0, c1, c2}) - std::min({c0, c1, c2}) > 12;
      }
    if (colour) {
      EXPECT_GT(colouredOnPage, 5000);
    } else {
      EXPECT_EQ(colouredOnPage, 0);
    }
    const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "patterns.ps"), kDpi, true, crop);
    ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u);
    oy -= 792 - kCropH;  // Letter's height: the crop keeps the page's bottom
    const Raster& page = render.pages[0];
    ASSERT_EQ(page.channels, 3);
    auto at = [&](int x, int y) { return Rgb{page.Channel(x, y, 0), page.Channel(x, y, 1), page.Channel(x, y, 2)}; };
    auto chroma = [](const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    // The pixels of a rectangle given in points from the device's origin, 3 pt inside its edges.
    auto area = [&](double l, double t, double rr, double b) {
      std::vector<Rgb> out;
      for (int y = static_cast<int>((t + 3 + oy) * kDpi / 72); y < static_cast<int>((b - 3 + oy) * kDpi / 72); ++y)
        for (int x = static_cast<int>((l + 3 + ox) * kDpi / 72); x < static_cast<int>((rr - 3 + ox) * kDpi / 72); ++x)
          out.push_back(at(x, y));
      return out;
    };
    const std::vector<Rgb> checker = area(50, 690, 260, 750), quarters = area(300, 690, 510, 750);
    ASSERT_GT(checker.size(), 10000u);
    ASSERT_GT(quarters.size(), 10000u);
    // The share of an area's pixels within 40 of a colour in every channel.
    auto share = [](const std::vector<Rgb>& px, Rgb want) {
      long n = 0;
      for (const Rgb& c : px)
        n += std::abs(c.r - want.r) <= 40 && std::abs(c.g - want.g) <= 40 && std::abs(c.b - want.b) <= 40;
      return static_cast<double>(n) / static_cast<double>(px.size());
    };
    long coloured = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) coloured += chroma(at(x, y)) > 12;
    if (colour) {
      EXPECT_GT(coloured, 100000);
      for (Rgb c : {Rgb{0, 0, 128}, Rgb{255, 224, 0}}) EXPECT_NEAR(share(checker, c), 0.5, 0.03) << c.r << "," << c.g << "," << c.b;
      for (Rgb c : {Rgb{224, 0, 0}, Rgb{0, 176, 0}, Rgb{0, 0, 224}, Rgb{255, 144, 0}})
        EXPECT_NEAR(share(quarters, c), 0.25, 0.03) << c.r << "," << c.g << "," << c.b;
      continue;
    }
    EXPECT_EQ(coloured, 0);
    // The grey levels that cover at least 15 % of an area (values within 8 of a level count as it).
    auto levels = [](const std::vector<Rgb>& px) {
      std::array<long, 256> count{};
      for (const Rgb& c : px) ++count[static_cast<size_t>(c.g)];
      int found = 0;
      for (;;) {
        const auto top = std::max_element(count.begin(), count.end());
        const int v = static_cast<int>(top - count.begin());
        long n = 0;
        for (int k = std::max(0, v - 8); k <= std::min(255, v + 8); ++k) n += std::exchange(count[static_cast<size_t>(k)], 0);
        if (n < static_cast<long>(px.size()) * 15 / 100) return found;
        ++found;
      }
    };
    EXPECT_EQ(levels(checker), 2);
    EXPECT_EQ(levels(quarters), 4);
  }
}

// The rows of a region that hold ink, as runs [first, last] of consecutive inked rows.
std::vector<std::pair<int, int>> InkedRows(const Raster& page, int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> runs;
  for (int y = y0; y < y1; ++y) {
    if (page.CountDark(x0, y, x1, y + 1, 160) == 0) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.emplace_back(y, y);
  }
  return runs;
}

TEST_F(PrintContentTest, TheTextContentPrintsSixtyLinesOnEveryPage) {
  const auto r = Run({"--content", "text", "--pages", "2", "--paper", "Letter", "--output", "text.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("2 pages"), std::string::npos) << r.out;
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  constexpr double kScale = 2;  // 144 dpi
  const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "text.ps"), 144);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  EXPECT_EQ(render.run.Transcript().find("Error"), std::string::npos) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 2u);
  auto px = [&](double pt, double origin) { return static_cast<int>((pt + origin) * kScale); };
  for (size_t p = 0; p < render.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const Raster& page = render.pages[p];
    // Sixty separate lines, line n's ink from its cap height (about 6.6 pt above the baseline)
    // to its descenders (about 2 pt below), 12 pt apart; nothing left of 36 pt.
    const auto runs = InkedRows(page, 0, 0, page.width, page.height);
    ASSERT_EQ(runs.size(), 60u);
    for (int n = 1; n <= 60; ++n) {
      const double base = 36 + 12 * n;
      const auto& run = runs[static_cast<size_t>(n - 1)];
      EXPECT_GE(run.first, px(base - 8, oy)) << "line " << n;
      EXPECT_LE(run.first, px(base - 5.5, oy)) << "line " << n;
      EXPECT_GE(run.second, px(base + 1, oy)) << "line " << n;
      EXPECT_LE(run.second, px(base + 3, oy)) << "line " << n;
      // The line's length: the sentence at 9 points is 274 to 291 points long.
      const int top = px(base - 7, oy), bottom = px(base + 2, oy);
      EXPECT_GT(page.CountDark(px(36, ox), top, px(42, ox), bottom, 160), 0) << "line " << n;
      EXPECT_GT(page.CountDark(px(36 + 250, ox), top, px(36 + 270, ox), bottom, 160), 0) << "line " << n;
      EXPECT_EQ(page.CountDark(px(36 + 300, ox), top, page.width, bottom, 160), 0) << "line " << n;
    }
    EXPECT_EQ(page.CountDark(0, 0, px(35, ox), page.height, 160), 0);
  }
}

// --text-size 24: lines 32 pt apart, as many as the imageable area holds; the default format
// downloads them as a Type 1 font, DSDownloadFontFmt=2 as a Type 42 font built by AddGlyf, and
// Ghostscript renders both to the same lines.
TEST_F(PrintContentTest, TheTextSizeSetsTheLinesAndTheFontGoesOutAsType1OrType42) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::vector<std::string> marks;
  };
  const std::vector<Case> cases = {
      {"type1", {}, {"%!FontType1-1.0:", "eexec"}},
      {"type42", {"--set", "DSDownloadFontFmt=2"}, {"/FontType 42", "AddGlyf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".ps";
    std::vector<std::string> args = {"--content", "text", "--text-size", "24", "--paper", "Letter", "--output", file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto bytes = ReadFileBytes(*scratch_ / file);
    const std::string stream(bytes.begin(), bytes.end());
    for (const std::string& mark : c.marks) EXPECT_NE(stream.find(mark), std::string::npos) << mark;
    if (std::string(c.name) == "type1") {
      EXPECT_EQ(stream.find("/FontType 42"), std::string::npos);
    }
    double ox = 0, oy = 0, height = 0;
    Origin(&ox, &oy);
    HDC ic = CreateICW(u"winspool", u"TOVAR QN-410 PS", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    height = GetDeviceCaps(ic, VERTRES) * 72.0 / GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
    constexpr double kScale = 2;  // 144 dpi
    const auto render = velq::test::RenderPostScript(bytes, 144);
    ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
    EXPECT_EQ(render.run.Transcript().find("Error"), std::string::npos) << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u);
    const Raster& page = render.pages[0];
    auto px = [&](double pt, double origin) { return static_cast<int>((pt + origin) * kScale); };
    // The baselines 36 + 32 n pt that lie in the imageable area (within a pixel of its end).
    int lines = 0;
    while (36 + 32 * (lines + 1) <= height + 0.5) ++lines;
    ASSERT_GT(lines, 15);
    const auto runs = InkedRows(page, 0, 0, page.width, page.height);
    ASSERT_EQ(runs.size(), static_cast<size_t>(lines));
    for (int n = 1; n <= lines; ++n) {
      // Line n's ink from its cap height (about 17.5 pt above the baseline) to its descenders
      // (about 5.7 pt below).
      const double base = 36 + 32 * n;
      const auto& run = runs[static_cast<size_t>(n - 1)];
      EXPECT_GE(run.first, px(base - 20, oy)) << "line " << n;
      EXPECT_LE(run.first, px(base - 15, oy)) << "line " << n;
      EXPECT_GE(run.second, px(base + 3, oy)) << "line " << n;
      EXPECT_LE(run.second, px(base + 8, oy)) << "line " << n;
      EXPECT_GT(page.CountDark(px(36, ox), px(base - 18, oy), px(50, ox), px(base + 5, oy), 160), 0) << "line " << n;
    }
    EXPECT_EQ(page.CountDark(0, 0, px(35, ox), page.height, 160), 0);
  }
}

TEST_F(PrintContentTest, TheSampleDocumentsPagesTakeTurnsAndEndWithThePhoto) {
  const auto r = Run({"--pages", "4", "--paper", "A4", "--output", "sample.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  constexpr double kScale = 2;
  const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "sample.ps"), 144);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  EXPECT_EQ(render.run.Transcript().find("Error"), std::string::npos) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 4u);
  auto dark = [&](const Raster& page, double x0, double y0, double x1, double y1) {
    return page.CountDark(static_cast<int>((x0 + ox) * kScale), static_cast<int>((y0 + oy) * kScale),
                          static_cast<int>((x1 + ox) * kScale), static_cast<int>((y1 + oy) * kScale), 160);
  };
  // Pages 1 and 3: the vector art (the ellipse's bars); page 2: text, where the art has none.
  for (size_t p : {0u, 2u}) EXPECT_GT(dark(render.pages[p], 150, 560, 190, 590), 500) << "page " << p + 1;
  const Raster& text = render.pages[1];
  EXPECT_EQ(dark(text, 150, 560, 190, 590), 0);
  // The heading (24 pt, baseline at 80 pt) stands taller than a line of the body (10 pt, baselines
  // 14 pt apart from 120 pt).
  auto rows = [&](double y0, double y1) {
    return InkedRows(text, static_cast<int>((50 + ox) * kScale), static_cast<int>((y0 + oy) * kScale),
                     static_cast<int>((300 + ox) * kScale), static_cast<int>((y1 + oy) * kScale));
  };
  const auto heading = rows(50, 100), body = rows(108, 126);
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_GE(heading[0].second - heading[0].first, 16 * kScale);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_LE(body[0].second - body[0].first, 11 * kScale);
  EXPECT_GT(dark(text, 50, 110, 300, 124), 200);
  // Underline and strike-out: a row of ink across the whole line, below the baseline at 190 pt and
  // through the middle of the lower case at 210 pt.
  auto longestRow = [&](double y0, double y1) {
    long best = 0;
    for (int y = static_cast<int>((y0 + oy) * kScale); y < static_cast<int>((y1 + oy) * kScale); ++y)
      best = std::max(best, text.CountDark(static_cast<int>((52 + ox) * kScale), y,
                                           static_cast<int>((140 + ox) * kScale), y + 1, 160));
    return best;
  };
  const long span = static_cast<long>(88 * kScale);
  EXPECT_GE(longestRow(190, 194), span * 9 / 10);
  EXPECT_GE(longestRow(205, 209), span * 9 / 10);
  // A line of letters only: its rows are broken by the gaps between letters (outline fonts
  // rendered at this resolution fill the letters' edge pixels, so a row can reach well over half).
  EXPECT_LT(longestRow(175, 186), span * 3 / 4);
  // The monospaced block.
  EXPECT_GT(dark(text, 70, 240, 250, 305), 300);
  // The turned line runs up to the right from (80, 560): ink along the diagonal, none where an
  // upright line would run and none above its start.
  EXPECT_GT(dark(text, 85, 525, 115, 560), 20);
  EXPECT_GT(dark(text, 140, 470, 170, 505), 20);
  EXPECT_EQ(dark(text, 180, 535, 300, 570), 0);
  EXPECT_EQ(dark(text, 85, 420, 130, 470), 0);
  // The CJK line (16 pt, baseline at 630 pt): ink along it.
  for (double x = 50; x < 250; x += 40) EXPECT_GT(dark(text, x, 612, x + 40, 636), 50) << x;
  // The last page: the photo covers the page's middle.
  const Raster& photo = render.pages[3];
  EXPECT_GT(photo.CountDark(photo.width / 2 - 20, photo.height / 2 - 20, photo.width / 2 + 20,
                            photo.height / 2 + 20, 250),
            1000);
}

}  // namespace
