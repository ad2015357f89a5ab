// Bitmap pages through the player program and the real family-A driver, judged by Ghostscript:
// red/white monochrome images and pattern brushes red where their bits are 0, lossless images
// giving back every source pixel, and journals whose bitmaps take every form at random rendering
// as their plainest forms do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "platform/gdi/gdi.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/ghostscript.h"

namespace {

using namespace velq::test;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

JJobFinish Plain() { return PlainJobFinish(); }

// 0x00BBGGRR of a palette entry given as 0x00RRGGBB (an RGBQUAD read as a DWORD).
uint32_t Ref(uint32_t quad) { return ((quad >> 16) & 0xFF) | (quad & 0xFF00) | ((quad & 0xFF) << 16); }

uint32_t PixelRef(const Raster& r, int x, int y) {
  return static_cast<uint32_t>(r.Channel(x, y, 0)) | (static_cast<uint32_t>(r.Channel(x, y, 1)) << 8) |
         (static_cast<uint32_t>(r.Channel(x, y, 2)) << 16);
}

// A filled device rectangle in a solid colour.
JPathRecord Rectangle(uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b) {
  JPathRecord p;
  p.flags = 2;
  p.brush = 0x80000000u | colour;
  p.path.subpaths = {{0x0B, {{16 * l, 16 * t}, {16 * r, 16 * t}, {16 * r, 16 * b}, {16 * l, 16 * b}}}};
  return p;
}

JBlit BlitAt(const JBitmap& bm, int32_t x, int32_t y, int32_t w, int32_t h) {
  JBlit blit;
  blit.dst = {x, y, w, h};
  blit.src = {0, 0, bm.width, bm.height < 0 ? -bm.height : bm.height};
  blit.source = bm;
  return blit;
}

using Want = std::function<uint32_t(int x, int y)>;

// Where a drawing of w x h pixels meant for page pixel (x, y) lies: the offset, by at most one
// pixel right and down, at which every pixel is the colour want gives. Images land a pixel right
// of and below the rectangles of the same device coordinates, so both places are tried.
std::optional<std::pair<int, int>> Find(const Raster& page, int x, int y, int w, int h, const Want& want) {
  for (int dy = 0; dy <= 1; ++dy)
    for (int dx = 0; dx <= 1; ++dx) {
      bool all = true;
      for (int j = 0; j < h && all; ++j)
        for (int i = 0; i < w && all; ++i) all = PixelRef(page, x + dx + i, y + dy + j) == want(i, j);
      if (all) return std::pair<int, int>{dx, dy};
    }
  return std::nullopt;
}

class BitmapPagesTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    const std::vector<uint8_t> dm = MarkedJobDevmode(kModel, "A4", true);
    ASSERT_FALSE(dm.empty());
    HDC ic = CreateICW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(ic, nullptr);
    dpi_ = GetDeviceCaps(ic, LOGPIXELSX);
    DeleteDC(ic);
    ASSERT_GT(dpi_, 0);
  }
  // A builder for the printer in colour with the bitmap compression given (0 none, 1 Flate, 2 LZW).
  JournalBuilder Builder(int compression = 1) const {
    JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(Out());
    doc.document = u"Bitmap pages";
    doc.devmode = MarkedJobDevmode(kModel, "A4", true, "", {{"iBitmapCompression", std::to_string(compression)}});
    JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(Plain());
    return b;
  }
  std::string Out() const { return *scratch_ / "bitmaps.ps"; }
  // Plays the journal through the program; the output's pages rendered in colour at dpi.
  std::vector<Raster> PlayAndRender(const ByteVec& bytes, int dpi) {
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    GsOptions o;
    o.args = {"-dNOINTERPOLATE"};
    stream_ = ReadFileBytes(Out());
    const RenderResult r = RenderPostScript(stream_, dpi, true, o);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }
  // Where device (0, 0) lies on the rendered page: the top left pixel of the blue mark that the
  // page's first record draws there.
  static bool Origin(const Raster& page, int* ox, int* oy) {
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (PixelRef(page, x, y) == 0xFF0000u) {
          *ox = x;
          *oy = y;
          return true;
        }
    return false;
  }
  static void Mark(JournalBuilder& b) { b.Path(Rectangle(0xFF0000, 0, 0, 4, 4)); }

  // The images of the last stream whose data procedure is one of the two given (binary and
  // ASCII85 forms of one filter chain).
  int ImagesThrough(int binary, int ascii) const {
    int n = 0;
    for (const int proc : {binary, ascii})
      for (size_t at = stream_.find(" " + std::to_string(proc) + " beginimage"); at != std::string::npos;
           at = stream_.find(" " + std::to_string(proc) + " beginimage", at + 1))
        ++n;
    return n;
  }

  int dpi_ = 0;
  std::string stream_;
};

constexpr uint32_t kRed = 0x00FF0000, kWhite = 0x00FFFFFF;  // palette entries

// A 1-bit bitmap whose bit at (x, y) is bit(x, y), top row first, with a red/white palette.
JBitmap RedWhite(JournalBuilder& b, int w, int h, const std::function<bool(int, int)>& bit) {
  JBitmap bm;
  bm.width = w;
  bm.height = -h;
  bm.bpp = 1;
  bm.paletteId = b.Palette({kRed, kWhite});
  for (int y = 0; y < h; ++y) {
    ByteVec row(static_cast<size_t>((w + 7) / 8), 0);
    for (int x = 0; x < w; ++x)
      if (bit(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    bm.rows.push_back(row);
  }
  return bm;
}

TEST_F(BitmapPagesTest, RedWhiteMonochromeImagesAndPatternsAreRedWhereTheirBitsAreZero) {
  if (!GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  auto imageBit = [](int x, int y) { return ((x / 3 + y / 2) % 3) != 0; };
  auto patternBit = [](int x, int y) { return x < 2 || y == 5; };
  constexpr int kW = 24, kH = 16, kStretch = 3;
  JournalBuilder b = Builder();
  b.BeginPage();
  Mark(b);
  b.Blit(BlitAt(RedWhite(b, kW, kH, imageBit), 200, 200, kW, kH));                         // at its size
  b.Blit(BlitAt(RedWhite(b, kW, kH, imageBit), 300, 200, kW * kStretch, kH * kStretch));  // stretched
  JBlit pattern;
  pattern.rop = 0xF0F0;  // PATCOPY
  pattern.brush = b.PatternBrush(RedWhite(b, 8, 8, patternBit));
  pattern.dst = {500, 200, 64, 64};
  b.Blit(pattern);
  b.EndPage();
  const std::vector<Raster> pages = PlayAndRender(b.Build(), dpi_);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& page = pages[0];
  int ox = 0, oy = 0;
  ASSERT_TRUE(Origin(page, &ox, &oy));
  // The image at its size and stretched: red exactly where the bit is 0.
  auto image = [&](int stretch) {
    return [&, stretch](int x, int y) { return imageBit(x / stretch, y / stretch) ? 0xFFFFFFu : 0x0000FFu; };
  };
  EXPECT_TRUE(Find(page, ox + 200, oy + 200, kW, kH, image(1)).has_value());
  EXPECT_TRUE(Find(page, ox + 300, oy + 200, kW * kStretch, kH * kStretch, image(kStretch)).has_value());
  // The pattern: its 8 x 8 cells, at whatever phase the device gives them, red where the bit is 0.
  bool patternFound = false;
  for (int py = 0; py < 8 && !patternFound; ++py)
    for (int px = 0; px < 8 && !patternFound; ++px)
      patternFound = Find(page, ox + 500, oy + 200, 64, 64, [&](int x, int y) {
                       return patternBit((x + px) % 8, (y + py) % 8) ? 0xFFFFFFu : 0x0000FFu;
                     }).has_value();
  EXPECT_TRUE(patternFound) << "the pattern's cells are not its bits";
  // Nothing red outside the three drawings (each with a pixel's margin).
  long stray = 0;
  const int boxes[3][4] = {{200, 200, kW, kH}, {300, 200, kW * kStretch, kH * kStretch}, {500, 200, 64, 64}};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      bool inside = false;
      for (const auto& bx : boxes)
        inside = inside || (x >= ox + bx[0] - 1 && x <= ox + bx[0] + bx[2] && y >= oy + bx[1] - 1 && y <= oy + bx[1] + bx[3]);
      stray += !inside && PixelRef(page, x, y) == 0x0000FFu;
    }
  EXPECT_EQ(stray, 0);
}

// A photo-like 24-bit image, an 8-bit indexed one and a 1-bit one in two colours, each at its
// size, through each lossless compression: every rendered pixel is the source's colour.
TEST_F(BitmapPagesTest, LosslessImagesRenderToTheirSourcePixels) {
  if (!GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  std::mt19937 rng(4849);
  constexpr int kW = 61, kH = 43;
  struct Image {
    const char* name;
    uint16_t bpp;
    int32_t x, height;
    std::vector<uint32_t> palette;
    std::vector<ByteVec> rows;                                  // stored order
    std::function<uint32_t(const Image&, int x, int y)> colour;  // 0x00BBGGRR at (x, y) from the top
  };
  std::vector<Image> images;
  {
    Image photo{"24-bit photo-like, bottom-up", 24, 100, kH, {}, {}, nullptr};
    for (int y = 0; y < kH; ++y) {
      ByteVec row;
      for (int x = 0; x < kW; ++x) {
        const int noise = static_cast<int>(rng() % 9) - 4;
        row.push_back(static_cast<uint8_t>(std::clamp(40 + 3 * x + noise, 0, 255)));       // blue
        row.push_back(static_cast<uint8_t>(std::clamp(200 - 4 * y + noise, 0, 255)));      // green
        row.push_back(static_cast<uint8_t>(std::clamp(90 + 2 * (x + y) + noise, 0, 255)));  // red
      }
      photo.rows.push_back(row);
    }
    photo.colour = [](const Image& i, int x, int y) {
      const ByteVec& r = i.rows[static_cast<size_t>(kH - 1 - y)];
      return r[3 * x + 2] | (r[3 * x + 1] << 8) | (uint32_t{r[3 * x]} << 16);
    };
    images.push_back(photo);
  }
  {
    Image indexed{"8-bit indexed, top-down", 8, 200, -kH, {}, {}, nullptr};
    for (int i = 0; i < 256; ++i) indexed.palette.push_back(rng() & 0xFFFFFF);
    for (int y = 0; y < kH; ++y) {
      ByteVec row;
      for (int x = 0; x < kW; ++x) row.push_back(static_cast<uint8_t>(rng()));
      indexed.rows.push_back(row);
    }
    indexed.colour = [](const Image& i, int x, int y) { return Ref(i.palette[i.rows[static_cast<size_t>(y)][x]]); };
    images.push_back(indexed);
  }
  {
    Image mono{"1-bit in navy and yellow, top-down", 1, 300, -kH, {0x00000080, 0x00FFE000}, {}, nullptr};
    for (int y = 0; y < kH; ++y) {
      ByteVec row((kW + 7) / 8);
      for (auto& v : row) v = static_cast<uint8_t>(rng());
      mono.rows.push_back(row);
    }
    mono.colour = [](const Image& i, int x, int y) {
      return Ref(i.palette[(i.rows[static_cast<size_t>(y)][x / 8] >> (7 - x % 8)) & 1]);
    };
    images.push_back(mono);
  }
  const struct {
    const char* name;
    int compression;
    int procedure;  // the binary form of the stream's data procedure
  } methods[] = {{"none", 0, 0}, {"Flate", 1, 6}, {"LZW", 2, 8}};
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    JournalBuilder b = Builder(m.compression);
    b.BeginPage();
    Mark(b);
    for (const Image& i : images) {
      JBitmap bm;
      bm.width = kW;
      bm.height = i.height;
      bm.bpp = i.bpp;
      bm.rows = i.rows;
      if (!i.palette.empty()) bm.paletteId = b.Palette(i.palette);
      b.Blit(BlitAt(bm, i.x, 150, kW, kH));
    }
    b.EndPage();
    const std::vector<Raster> pages = PlayAndRender(b.Build(), dpi_);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ImagesThrough(m.procedure, m.procedure + 1), 3);
    const Raster& page = pages[0];
    int ox = 0, oy = 0;
    ASSERT_TRUE(Origin(page, &ox, &oy));
    for (const Image& i : images) {
      SCOPED_TRACE(i.name);
      const auto at = Find(page, ox + i.x, oy + 150, kW, kH, [&](int x, int y) { return i.colour(i, x, y); });
      ASSERT_TRUE(at.has_value()) << "the image's pixels differ from the source's";
      // The rows and columns around the image stay white.
      const int left = ox + i.x + at->first, top = oy + 150 + at->second;
      for (int x = -1; x <= kW; ++x) {
        EXPECT_EQ(PixelRef(page, left + x, top - 1), 0xFFFFFFu) << x;
        EXPECT_EQ(PixelRef(page, left + x, top + kH), 0xFFFFFFu) << x;
      }
      for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(PixelRef(page, left - 1, top + y), 0xFFFFFFu) << y;
        EXPECT_EQ(PixelRef(page, left + kW, top + y), 0xFFFFFFu) << y;
      }
    }
  }
}

// Pictures at every depth and coding, over several tiles, on upright and turned pages: the
// journals in forms at random render to the same pixels as the plainest forms.
TEST_F(BitmapPagesTest, VariedFormsRenderAsThePlainestForms) {
  if (!GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  std::mt19937 rng(4850);
  const struct {
    uint16_t bpp, compression;
    int32_t width, height;
    bool reversed;
    int paletteSize;
  } shapes[] = {{1, 0, 600, 520, false, 2},   {4, 0, 300, -270, false, 16}, {8, 0, 520, 300, false, 0},
                {24, 0, 300, 260, false, 0},  {24, 0, 270, -300, true, 0},  {8, 1, 600, 40, false, 256},
                {4, 2, 601, 40, false, 16}};
  std::vector<JBitmap> pictures;
  std::vector<int> paletteSizes;
  for (const auto& s : shapes) {
    JBitmap bm;
    bm.width = s.width;
    bm.height = s.height;
    bm.bpp = s.bpp;
    bm.compression = s.compression;
    bm.reversed = s.reversed;
    bm.rows = MixedBitmapRows(rng, (size_t{s.bpp} * static_cast<size_t>(s.width) + 7) / 8,
                              s.height < 0 ? -s.height : s.height, s.compression != 0);
    pictures.push_back(bm);
    paletteSizes.push_back(s.paletteSize);
  }
  auto journal = [&](bool turned, std::optional<uint32_t> seed) {
    JournalBuilder b = Builder();
    if (turned) {
      JJobFinish jf;  // 2 x 1, the pages turned
      jf.wRotKind = 1;
      jf.wRotPortrait = 2;
      b.JobFinish(jf);
    }
    if (seed) b.BitmapVariety(*seed);
    b.BeginPage();
    int32_t x = 100, y = 100, rowHeight = 0;
    for (size_t k = 0; k < pictures.size(); ++k) {
      JBitmap bm = pictures[k];
      const int32_t rows = bm.height < 0 ? -bm.height : bm.height;
      if (x + bm.width > 1900) x = 100, y += rowHeight + 50, rowHeight = 0;
      std::vector<uint32_t> colours;
      for (int i = 0; i < paletteSizes[k]; ++i) colours.push_back((static_cast<uint32_t>(i) * 0x0B1D27u + 0x203040u) & 0xFFFFFF);
      bm.paletteId = colours.empty() ? 0 : b.Palette(colours);
      b.Blit(BlitAt(bm, x, y, bm.width, rows));
      x += bm.width + 50;
      rowHeight = std::max(rowHeight, rows);
    }
    b.EndPage();
    return b.Build();
  };
  constexpr int kDpi = 150;
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "upright");
    const std::vector<Raster> want = PlayAndRender(journal(turned, std::nullopt), kDpi);
    ASSERT_EQ(want.size(), 1u);
    long marked = 0;
    for (int y = 0; y < want[0].height; ++y)
      for (int x = 0; x < want[0].width; ++x) marked += PixelRef(want[0], x, y) != 0xFFFFFFu;
    EXPECT_GT(marked, 10000);
    for (uint32_t seed : {7u, 70u}) {
      SCOPED_TRACE(seed);
      const std::vector<Raster> got = PlayAndRender(journal(turned, seed), kDpi);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(got[0] == want[0]);
    }
  }
}

}  // namespace
