// velq-print's page content through the GDI client, judged by Ghostscript: the benchmark page's
// 500 shapes on every page of --content vector, and the sample document's clip by an elliptic
// path, its fills with holes and its hatches.
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
