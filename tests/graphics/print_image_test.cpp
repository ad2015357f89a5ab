// velq-print's image page, run as a program: the generated photo and a PNG placed by
// StretchDIBits at 300 dpi through the GDI client and the real driver, rendered by Ghostscript
// and compared with the picture itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>

#include "platform/raster/raster.h"
#include "tests/support/ghostscript.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/page_image.h"

namespace {

using velq::test::Raster;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

// Each test gets a scratch folder of its own, with the registry and spool roots set inside it
// before the program runs, so printers and jobs of one test cannot show up in another.
class PrintImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("velqimage");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELQ_REGISTRY_ROOT");
    unsetenv("VELQ_SPOOL_ROOT");
  }
  velq::test::ProgramResult Run(const std::vector<std::string>& args) {
    // Tests pass plain output names such as image.ps and read them back under scratch_, so the
    // program has to resolve them against the folder given here.
    return velq::test::RunProgram(VELQ_BINARY_DIR "/bin/velq-print", args, scratch_->path());
  }
  std::unique_ptr<ScratchDir> scratch_;
};

struct Box {
  // The bounds start inside out, so the first painted pixel replaces all four. On a blank page
  // right stays below left, the width comes out negative and the size checks fail.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The bounds of the pixels that are not white.
Box Painted(const Raster& r) {
  Box b;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      if (r.Channel(x, y, 0) < 245 || r.Channel(x, y, 1) < 245 || r.Channel(x, y, 2) < 245) {
        b.left = std::min(b.left, x);
        // Right and bottom lie one past the last painted pixel: a lone pixel at x = 5 gives left
        // 5, right 6 and width 1.
        b.right = std::max(b.right, x + 1);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// The share of a grid of points inside the box whose rendered colour is within tol of the
// picture's colour at the same place.
double Agreement(const Raster& r, const Box& b, const velq::print::PageImage& img, int tol) {
  int good = 0, all = 0;
  // Rows of the picture are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
  // 16.
  const size_t stride = (static_cast<size_t>(img.width()) * 3 + 3) / 4 * 4;
  // 19 x 19 = 361 points from 5% to 95% of each side, which keeps the samples off the box's edges,
  // where rendering may blend with the paper.
  for (int gy = 1; gy < 20; ++gy)
    for (int gx = 1; gx < 20; ++gx) {
      const double u = gx / 20.0, v = gy / 20.0;
      const int rx = b.left + static_cast<int>(u * (b.right - b.left)), ry = b.top + static_cast<int>(v * (b.bottom - b.top));
      // Each fraction is cut to a whole row or pixel before it is multiplied, otherwise the
      // pointer could land in the middle of a pixel. The first row in memory is taken as the top
      // of the picture.
      const BYTE* p = img.bits.data() + stride * static_cast<size_t>(v * img.height()) + 3 * static_cast<size_t>(u * img.width());
      // The picture stores blue, green, red, while the raster's channel 0 is red, hence p[2]
      // against channel 0.
      const bool ok = std::abs(r.Channel(rx, ry, 0) - p[2]) <= tol && std::abs(r.Channel(rx, ry, 1) - p[1]) <= tol &&
                      std::abs(r.Channel(rx, ry, 2) - p[0]) <= tol;
      good += ok;
      ++all;
    }
  return static_cast<double>(good) / all;
}

TEST_F(PrintImageTest, ThePhotoPageComesOutAsThePhoto) {
  const auto r = Run({"--content", "image", "--paper", "Letter", "--output", "image.ps", "--png", "image"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("printed job"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 page"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rendered 1 page"), std::string::npos) << r.out;
  const std::string job = ReadFileBytes(*scratch_ / "image.ps");
  // The nullpage device interprets the whole job without drawing it, so a PostScript error shows
  // up apart from any rendering trouble.
  const auto nul = velq::test::RunGhostscript({"-sDEVICE=nullpage"}, *scratch_ / "image.ps");
  EXPECT_TRUE(nul.ok()) << nul.Transcript();
  EXPECT_EQ(nul.Transcript().find("Error"), std::string::npos) << nul.Transcript();
  const auto render = velq::test::RenderPostScript(job, 30, true);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  // 8 x 10 inches at 300 dpi: 240 x 300 pixels at 30 dpi, in the middle of the page.
  const Box b = Painted(render.pages[0]);
  EXPECT_NEAR(b.right - b.left, 240, 3);
  EXPECT_NEAR(b.bottom - b.top, 300, 3);
  EXPECT_NEAR((b.left + b.right) / 2.0, render.pages[0].width / 2.0, 8);
  // The photo is made again at the size constants the page uses. A share of 0.9 means at least 325
  // of the 361 points must match.
  EXPECT_GE(Agreement(render.pages[0], b, velq::print::MakePhoto(velq::print::kPhotoWidth, velq::print::kPhotoHeight), 40),
            0.9);
}

TEST_F(PrintImageTest, APngFilePlacedAt300Dpi) {
  // Four quadrants, 600 x 400 pixels: 2 x 1.33 inches.
  constexpr LONG kW = 600, kH = 400;
  std::vector<ULONG> px(static_cast<size_t>(kW * kH));
  const ULONG quad[4] = {0x0000FF, 0x00C000, 0xFF0000, 0x00FFFF};  // 0x00BBGGRR: red, green, blue, yellow
  // The index is 2 for the lower half plus 1 for the right half: x = 599, y = 0 gives 1, green.
  for (LONG y = 0; y < kH; ++y)
    for (LONG x = 0; x < kW; ++x) px[static_cast<size_t>(y * kW + x)] = quad[(y >= kH / 2) * 2 + (x >= kW / 2)];
  SURFOBJ so{};
  so.sizlBitmap = SIZEL{kW, kH};
  so.cjBits = static_cast<ULONG>(px.size() * 4);
  // The first scan is the start of the buffer and lDelta is positive, so row 0 is the top and red
  // ends up at the upper left.
  so.pvBits = so.pvScan0 = px.data();
  so.lDelta = kW * 4;
  so.iBitmapFormat = BMF_32BPP;
  so.iType = STYPE_BITMAP;
  velq::plat::raster::PixelView view;
  ASSERT_TRUE(velq::plat::raster::PixelView::From(&so, &view));
  velq::plat::raster::PixelColors rgb;
  rgb.kind = PAL_RGB;
  ASSERT_TRUE(velq::plat::raster::SavePng(view, rgb, (*scratch_ / "quad.png").c_str()));

  const auto r = Run({"--image", *scratch_ / "quad.png", "--output", "quad.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto render = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "quad.ps"), 36, true);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  const Raster& page = render.pages[0];
  const Box b = Painted(page);
  // 600 pixels at 300 dpi are 2 inches, 72 pixels at 36 dpi; 400 pixels give 48.
  EXPECT_NEAR(b.right - b.left, 72, 2);
  EXPECT_NEAR(b.bottom - b.top, 48, 2);
  // Samples are taken at the middle of each quadrant, at a quarter and three quarters of the box,
  // far from the seams between colours.
  const int cx[2] = {b.left + (b.right - b.left) / 4, b.left + 3 * (b.right - b.left) / 4};
  const int cy[2] = {b.top + (b.bottom - b.top) / 4, b.top + 3 * (b.bottom - b.top) / 4};
  for (int q = 0; q < 4; ++q) {
    const int x = cx[q % 2], y = cy[q / 2];
    const ULONG c = quad[q];
    EXPECT_NEAR(page.Channel(x, y, 0), static_cast<int>(c & 0xFF), 24) << q;
    EXPECT_NEAR(page.Channel(x, y, 1), static_cast<int>((c >> 8) & 0xFF), 24) << q;
    EXPECT_NEAR(page.Channel(x, y, 2), static_cast<int>((c >> 16) & 0xFF), 24) << q;
  }
}

TEST_F(PrintImageTest, BadImageArgumentsAreRefused) {
  const auto missing = Run({"--image", *scratch_ / "none.png", "--output", "x.ps"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.png"), std::string::npos) << missing.err;
  EXPECT_EQ(Run({"--content", "video"}).code, 2);
  // No a.png exists in the scratch folder, yet the code is 2 and not the 1 of a missing file: the
  // clash of options is found first.
  EXPECT_EQ(Run({"--image", "a.png", "--content", "blank"}).code, 2);
  const auto help = Run({"--help"});
  EXPECT_NE(help.out.find("--content sample|vector|text|image|blank"), std::string::npos);
}

}  // namespace
