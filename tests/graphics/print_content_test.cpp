// velq-print's page content through the GDI client, judged by Ghostscript: the benchmark page's
// 500 shapes on every page of --content vector, and the sample document's clip by an elliptic
// path, its fills with holes, its hatches and its pattern brushes, in colour when the job asks for
// it and in grey by default.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <memory>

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

}  // namespace
