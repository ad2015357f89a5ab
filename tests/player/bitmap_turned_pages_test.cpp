// Bitmaps on turned pages through the player program and the real family-A driver, judged by
// Ghostscript: a picture drawn as a recorded bitmap lands on the pixels where the same picture
// drawn as rectangles lands, on logical pages turned either way; and a hairline blit on a scaled,
// turned page stays visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/gdi/gdi.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/ghostscript.h"

namespace {

using namespace velq::test;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";
constexpr int kDpi = 100;  // of the rendering

class BitmapPagesTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    devmode_ = MarkedJobDevmode(kModel, "A4", true);
    ASSERT_FALSE(devmode_.empty());
  }
  // A 2-up job on a sheet turned for its cells, so that each portrait page is turned into its
  // cell: by 90 degrees one way or, with an angle of 270, the other.
  JournalBuilder Builder(const std::string& out, uint16_t angle) const {
    JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(out);
    doc.document = u"Bitmap pages";
    doc.devmode = devmode_;
    JournalBuilder b;
    b.DocHead(doc);
    JJobFinish jf;
    jf.wRotKind = 1;
    jf.wRotPortrait = 2;
    jf.wAnglePortrait = angle;
    b.JobFinish(jf);
    return b;
  }
  // Plays the journal through the program; the output's sheets rendered in colour.
  std::vector<Raster> PlayAndRender(const ByteVec& bytes, const std::string& out, int dpi) {
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    GsOptions options;
    options.args = {"-dNOINTERPOLATE"};
    const RenderResult r = RenderPostScript(ReadFileBytes(out), dpi, true, options);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }

  ByteVec devmode_;
};

bool Dark(const Raster& r, int x, int y) { return r.Grey(x, y) < 128; }

// Pixels where the two sheets differ although no pixel within one of them has the other's colour
// there: differences that no rounding of an edge explains.
long FarDifferences(const Raster& a, const Raster& b) {
  long far = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (Dark(a, x, y) == Dark(b, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = Dark(b, x + dx, y + dy) == Dark(a, x, y);
      far += near ? 0 : 1;
    }
  return far;
}

// The picture: 16 x 12 cells of pseudo-random black and white, each cell kCell units square.
constexpr int kCols = 16, kRows = 12, kCell = 96, kLeft = 300, kTop = 400;

bool Black(int x, int y) {
  static const std::vector<bool> cells = [] {
    std::mt19937 rng(48);
    std::vector<bool> v(kCols * kRows);
    for (size_t i = 0; i < v.size(); ++i) v[i] = (rng() & 1) != 0;
    return v;
  }();
  return cells[static_cast<size_t>(y * kCols + x)];
}

// The picture as recorded from a source at x = left: the bitmap starts at the format's aligned
// column before it (bits 0 there, black, outside the picture), the source rectangle at the rest.
JBlit PictureBlit(uint16_t bpp, int left, bool topDown, uint32_t palette) {
  const int align = bpp == 1 ? 8 : bpp == 4 ? 2 : 1, offset = left % align, width = offset + kCols;
  JBitmap bm;
  bm.width = width;
  bm.height = topDown ? -kRows : kRows;
  bm.bpp = bpp;
  bm.paletteId = palette;
  for (int r = 0; r < kRows; ++r) {
    const int y = topDown ? r : kRows - 1 - r;  // stored order
    ByteVec row((static_cast<size_t>(width) * bpp + 7) / 8, 0);
    for (int x = offset; x < width; ++x) {
      const unsigned white = Black(x - offset, y) ? 0u : 1u;
      if (bpp == 1) row[x / 8] |= static_cast<uint8_t>(white << (7 - x % 8));
      if (bpp == 4) row[x / 2] |= static_cast<uint8_t>(white << ((x & 1) != 0 ? 0 : 4));
      if (bpp == 8) row[x] = static_cast<uint8_t>(white);
    }
    bm.rows.push_back(row);
  }
  JBlit blit;
  blit.call = 3 | (3 << 5);  // StretchBlt, COLORONCOLOR
  blit.rop = 0xCCCC;
  blit.dst = {kLeft, kTop, kCols * kCell, kRows * kCell};
  blit.src = {offset, 0, kCols, kRows};
  blit.source = bm;
  return blit;
}

// The same picture as black rectangles, one per cell.
JPathRecord PictureRectangles() {
  JPathRecord p;
  p.flags = 2;
  p.brush = 0x80000000u;  // solid black
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      if (!Black(x, y)) continue;
      const int32_t l = kLeft + x * kCell, t = kTop + y * kCell;
      const int32_t r = l + kCell, b = t + kCell;
      p.path.subpaths.push_back({0x0B, {{16 * l, 16 * t}, {16 * r, 16 * t}, {16 * r, 16 * b}, {16 * l, 16 * b}}});
    }
  return p;
}

TEST_F(BitmapPagesTest, APictureAsABitmapLandsWhereItsRectanglesLand) {
  if (!GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  struct Case {
    uint16_t bpp;
    int left;
    bool topDown;
  } cases[] = {{1, 10, true}, {1, 10, false}, {1, 13, true}, {4, 11, true}, {8, 10, false}};
  for (const uint16_t angle : {90, 270}) {
    SCOPED_TRACE(testing::Message() << "turned by " << angle);
    // One logical page per case, as bitmaps and as rectangles.
    const std::string out = *scratch_ / "pages.ps";
    JournalBuilder bitmaps = Builder(out, angle);
    for (const Case& c : cases) {
      bitmaps.BeginPage();
      // Index 0 black, every other index white.
      std::vector<uint32_t> colours(c.bpp == 8 ? 256 : c.bpp == 4 ? 16 : 2, 0x00FFFFFF);
      colours[0] = 0;
      bitmaps.Blit(PictureBlit(c.bpp, c.left, c.topDown, bitmaps.Palette(colours)));
      bitmaps.EndPage();
    }
    const std::vector<Raster> drawn = PlayAndRender(bitmaps.Build(), out, kDpi);
    JournalBuilder rects = Builder(out, angle);
    for (size_t i = 0; i < std::size(cases); ++i) {
      rects.BeginPage();
      rects.Path(PictureRectangles());
      rects.EndPage();
    }
    const std::vector<Raster> wanted = PlayAndRender(rects.Build(), out, kDpi);
    ASSERT_EQ(drawn.size(), wanted.size());
    for (size_t s = 0; s < drawn.size(); ++s) {
      SCOPED_TRACE(testing::Message() << "sheet " << s + 1);
      ASSERT_EQ(drawn[s].width, wanted[s].width);
      EXPECT_GT(wanted[s].CountDark(), 5000);  // the sheet has its pictures
      EXPECT_EQ(FarDifferences(drawn[s], wanted[s]), 0);
      EXPECT_EQ(FarDifferences(wanted[s], drawn[s]), 0);
    }
  }
}

// A 1-unit PATCOPY of a solid red brush on a page scaled into its cell and turned becomes a line
// of the brush's colour, which Ghostscript shows as a thin line as long as a wide blue bar of the
// same height drawn beside it.
TEST_F(BitmapPagesTest, AHairlineOnAScaledTurnedPageIsVisible) {
  if (!GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  constexpr int kLineDpi = 150;
  // The extent of the pixels of one colour on the raster.
  struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    long pixels = 0;
    int Length() const { return std::max(right - left, bottom - top) + 1; }
    int Width() const { return std::min(right - left, bottom - top) + 1; }
  };
  auto extentOf = [](const Raster& r, int channel) {
    Extent e;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        bool pure = r.Channel(x, y, channel) > 160;
        for (int c = 0; c < 3; ++c) pure = pure && (c == channel || r.Channel(x, y, c) < 100);
        if (!pure) continue;
        ++e.pixels;
        e.left = std::min(e.left, x), e.right = std::max(e.right, x), e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
    return e;
  };
  for (const uint16_t angle : {90, 270}) {
    SCOPED_TRACE(testing::Message() << "turned by " << angle);
    const std::string out = *scratch_ / "hairline.ps";
    JournalBuilder b = Builder(out, angle);
    b.BeginPage();
    JBlit blit;
    blit.rop = 0xF0F0;
    blit.brush = 0x80000000u | 0x0000FF;  // red
    blit.dst = {1000, 1000, 1, 600};
    b.Blit(blit);
    blit.brush = 0x80000000u | 0xFF0000;  // blue
    blit.dst = {2000, 1000, 60, 600};
    b.Blit(blit);
    b.EndPage();
    const std::vector<Raster> sheets = PlayAndRender(b.Build(), out, kLineDpi);
    ASSERT_EQ(sheets.size(), 1u);
    const Extent line = extentOf(sheets[0], 0), bar = extentOf(sheets[0], 2);
    ASSERT_GT(line.pixels, 0) << "no line";
    ASSERT_GT(bar.pixels, 0) << "no bar";
    EXPECT_GT(bar.Length(), 50);
    EXPECT_NEAR(line.Length(), bar.Length(), 2);
    EXPECT_LE(line.Width(), 2);
    EXPECT_GE(line.pixels, line.Length());
  }
}

}  // namespace
