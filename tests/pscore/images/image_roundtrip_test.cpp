// Source bitmaps of every depth, both row orders and both channel orders, at odd origins, through
// every compression and encoding: Ghostscript gives back every source pixel's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "tests/pscore/images/image_fixture.h"

namespace velq::pscore::test {
namespace {

using velq::test::BitmapSurface;
using velq::test::PaletteBuilder;
using velq::test::Raster;
using velq::test::XlateBuilder;

// A 13-pixel row ends inside a byte at 1 and 4 bits per pixel. Each source pixel is drawn as a 4 x
// 4 block, so an image covers 52 x 36 device pixels.
constexpr LONG kW = 13, kH = 9, kScale = 4;

// One generated source: its surface, its translation and where it is drawn.
struct Source {
  std::string name;
  std::unique_ptr<BitmapSurface> bitmap;
  std::unique_ptr<XlateBuilder> xlate;
  // Top left corner of the drawn part; the bitmap is larger by this offset.
  POINTL origin;
  INT bpp;
};

// Smooth sources (for DCT): ramps across the bitmap, palettes ramps too.
bool gSmooth = false;

// Called both to fill the bitmaps and, in Worst, to work out the expected colours, so gSmooth must
// not change between the two.
ULONG PixelValue(INT bpp, LONG x, LONG y) {
  if (gSmooth) {
    switch (bpp) {
      case 1: return static_cast<ULONG>(x >= 7);
      case 4: return static_cast<ULONG>((x + y) / 2);
      case 8: return static_cast<ULONG>((x + y) * 11);
      // Read as 5-6-5 this gives red x, green 3y, blue 16; read as 5-5-5 it gives red 2x, green
      // 3y, blue 16. With y at most 9, green reaches 27 and fits five bits either way.
      case 16: return static_cast<ULONG>(((x * 2) << 10) | ((y * 3) << 5) | 16);  // smooth as 5-6-5 and 5-5-5
      default: return static_cast<ULONG>((x * 16 + 20) | ((y * 20 + 30) << 8) | (150u << 16));
    }
  }
  switch (bpp) {
    case 1: return static_cast<ULONG>((x * 3 + y * 5 + x * y) % 7 < 3);
    case 4: return static_cast<ULONG>((x + 3 * y) % 16);
    case 8: return static_cast<ULONG>((x * 37 + y * 91) % 256);
    case 16: return static_cast<ULONG>((x * 2731 + y * 9173 + 11) & 0xFFFF);
    default: return static_cast<ULONG>(((x * 19) & 0xFF) | ((y * 29 & 0xFF) << 8) | (((x * y * 7 + 40) & 0xFF) << 16));
  }
}

// v must fit the depth: at 1 and 4 bits a larger value would spill into the neighbouring pixels
// that the masks preserve.
void PutPixel(BYTE* row, INT bpp, LONG x, ULONG v) {
  switch (bpp) {
    // The leftmost pixel is the highest bit: x = 3 clears 0x10 and shifts v left by 4.
    case 1: row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | (v << (7 - x % 8))); break;
    case 4: row[x / 2] = static_cast<BYTE>(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4)); break;
    case 8: row[x] = static_cast<BYTE>(v); break;
    case 16: row[2 * x] = static_cast<BYTE>(v); row[2 * x + 1] = static_cast<BYTE>(v >> 8); break;
    case 24: for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<BYTE>(v >> (8 * k)); break;
    default:
      for (int k = 0; k < 3; ++k) row[4 * x + k] = static_cast<BYTE>(v >> (8 * k));
      row[4 * x + 3] = 0xA5;  // the fourth byte carries nothing
      break;
  }
}

ULONG FormatOf(INT bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

std::vector<ULONG> Palette(INT bpp, bool alternative) {
  // Two greys 128 apart per channel, a softer edge than the ramp below, whose two entries would
  // differ by 255 in red and blue.
  if (gSmooth && bpp == 1 && alternative) return {0x404040, 0xC0C0C0};
  if (gSmooth) {
    const ULONG n = 1u << bpp;
    std::vector<ULONG> p;
    for (ULONG i = 0; i < n; ++i) {
      // Spreads the indices over 0 to 255: with 16 entries the step is 17, so index 1 gives
      // 0x111111, or red 17, green 128, blue 238 in the alternative ramp.
      const ULONG v = i * 255 / (n - 1);
      p.push_back(alternative ? v | (255 - v) << 16 | 0x8000 : v * 0x010101);
    }
    return p;
  }
  if (bpp == 1) return alternative ? std::vector<ULONG>{0x0000C0, 0xFF8000} : std::vector<ULONG>{0, 0xFFFFFF};
  std::vector<ULONG> p;
  for (ULONG i = 0; i < (1u << bpp); ++i) p.push_back(((i * 53) & 0xFF) | ((i * 101 & 0xFF) << 8) | ((i * 7 & 0xFF) << 16));
  return p;
}

// bpp x row order x channel order (for 1 bit: black-white or another palette), plus odd origins.
std::vector<Source> MakeSources() {
  std::vector<Source> sources;
  for (INT bpp : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {true, false}) {
      for (bool alternative : {false, true}) {
        for (LONG ox : {LONG{0}, LONG{3}}) {
          // The offset of 3 is kept for 1 and 4 bits, where it starts the image inside a byte.
          // That makes 24 sources at offset 0 and 4 more at offset 3.
          if (ox != 0 && (bpp > 4 || alternative)) continue;
          Source s;
          s.bpp = bpp;
          s.origin = POINTL{ox, 1};
          s.name = std::to_string(bpp) + (topDown ? " top-down" : " bottom-up") + (alternative ? " alt" : "") +
                   " x " + std::to_string(ox);
          // The extra row and columns lie outside the drawn rectangle but hold pattern values too,
          // so a blit that ignored the origin would show shifted pixels.
          s.bitmap = std::make_unique<BitmapSurface>(kW + ox, kH + 1, FormatOf(bpp), topDown);
          for (LONG y = 0; y < kH + 1; ++y)
            for (LONG x = 0; x < kW + ox; ++x) PutPixel(s.bitmap->Row(y), bpp, x, PixelValue(bpp, x, y));
          if (bpp <= 8) {
            s.xlate = std::make_unique<XlateBuilder>(XlateBuilder::TableToRgb(Palette(bpp, alternative)));
          } else if (bpp == 16) {
            s.xlate = std::make_unique<XlateBuilder>(
                alternative ? PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F) : PaletteBuilder::Bitfields(0xF800, 0x07E0, 0x001F),
                PaletteBuilder::Rgb());
          } else {
            s.xlate = std::make_unique<XlateBuilder>(alternative ? PaletteBuilder::Bgr() : PaletteBuilder::Rgb(),
                                                     PaletteBuilder::Rgb());
          }
          sources.push_back(std::move(s));
        }
      }
    }
  }
  return sources;
}

// Shared by drawing and checking, so both agree on the place. Source 9 is in column 1, row 1: left
// 90, top 80, right 142, bottom 116. The 70 x 60 pitch leaves white gaps between images, and 28
// sources fill four rows within the 600-pixel page.
RECTL Cell(size_t i) {
  const LONG col = static_cast<LONG>(i % 8), row = static_cast<LONG>(i / 8);
  const LONG left = 20 + col * 70, top = 20 + row * 60;
  return RECTL{left, top, left + kW * kScale, top + kH * kScale};
}

void DrawSources(ImageCanvas& c, std::vector<Source>& sources) {
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    const RECTL src{s.origin.x, s.origin.y, s.origin.x + kW, s.origin.y + kH};
    EXPECT_TRUE(c.blit.Stretch(c.so, s.bitmap->get(), s.xlate->get(), Cell(i), src)) << s.name;
  }
}

// The largest channel difference between a source pixel and the middle of its block.
int Worst(const Raster& r, std::vector<Source>& sources, double* psnr = nullptr) {
  // Without psnr the largest difference over all sources is what counts; with psnr the squared
  // error restarts for each source, so that one bad image cannot hide among good ones.
  int worst = 0;
  double sq = 0;
  long n = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    if (psnr != nullptr) {
      sq = 0;
      n = 0;
    }
    const RECTL cell = Cell(i);
    for (LONG y = 0; y < kH; ++y) {
      for (LONG x = 0; x < kW; ++x) {
        // Puts the generated value through the same translation the blit used, which gives red in
        // the low byte, then green, then blue.
        const ULONG want = XLATEOBJ_iXlate(s.xlate->get(), PixelValue(s.bpp, x + s.origin.x, y + s.origin.y));
        // Samples inside the block, away from its edges: pixel 1,0 of source 0 is read at 26,22.
        const int px = cell.left + x * kScale + kScale / 2, py = cell.top + y * kScale + kScale / 2;
        for (int k = 0; k < 3; ++k) {
          const int d = std::abs(r.Channel(px, py, k) - static_cast<int>((want >> (8 * k)) & 0xFF));
          sq += d * d;
          ++n;
          if (d > worst) {
            worst = d;
            // Reports only a difference that beats the worst so far, which keeps a broken image
            // from flooding the log.
            if (psnr == nullptr && d > 2) {
              ADD_FAILURE() << s.name << " pixel " << x << "," << y << " channel " << k << " got "
                            << r.Channel(px, py, k) << " want " << ((want >> (8 * k)) & 0xFF);
            }
          }
        }
      }
    }
    if (psnr != nullptr) {
      // 99 stands for a perfect match and avoids dividing by zero. A uniform error of 8 gives
      // about 30.1 dB and passes the limit below; an error of 9 gives about 29.1 and fails.
      const double p = sq == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sq);
      // The first source overwrites the caller's starting value; after that the lowest figure is
      // kept.
      if (i == 0 || p < *psnr) *psnr = p;
      if (p < 30) ADD_FAILURE() << s.name << " PSNR " << p;
    }
  }
  return worst;
}

class ImageRoundTripTest : public ImageJobTest {};

TEST_F(ImageRoundTripTest, LosslessCompressionsAndEncodingsGiveEveryPixelBack) {
  const struct {
    const char* name;
    INT method;
  } methods[] = {{"none", COMPRESS_NONE}, {"RunLength", COMPRESS_RUNLENGTH}, {"LZW", COMPRESS_LZW},
                 {"Flate", COMPRESS_FLATE}};
  for (const auto& m : methods) {
    for (INT protocol : {0, 1, 3}) {
      SCOPED_TRACE(std::string(m.name) + " protocol " + std::to_string(protocol));
      std::vector<Source> sources = MakeSources();
      ImageJobOptions o;
      o.compression = m.method;
      o.protocol = protocol;
      // The lambda borrows sources, which stay alive for the comparison that follows.
      Raster r = Page([&](ImageCanvas& c) { DrawSources(c, sources); }, o);
      ASSERT_GT(r.width, 0);
      // Stricter than the report inside Worst: a difference of 2 fails here without naming a
      // pixel.
      EXPECT_LE(Worst(r, sources), 1);
      // nothing outside the images
      EXPECT_EQ(r.Grey(5, 5), 255);
      // Samples 77,25, in the gap between the first image, which ends at 72, and the second, which
      // starts at 90.
      EXPECT_EQ(r.Grey(Cell(0).right + 5, Cell(0).top + 5), 255);
    }
  }
}

// Smooth sources of every kind through DCT (indices expanded to RGB): each within 30 dB.
TEST_F(ImageRoundTripTest, DctStaysCloseToTheSource) {
  // Has to be set before MakeSources and still be set in Worst, since the pixels and palettes
  // depend on it.
  gSmooth = true;
  for (INT protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    std::vector<Source> sources = MakeSources();
    ImageJobOptions o;
    o.compression = COMPRESS_DCT;
    o.protocol = protocol;
    Raster r = Page([&](ImageCanvas& c) { DrawSources(c, sources); }, o);
    ASSERT_GT(r.width, 0);
    double psnr = 0;
    // The returned maximum is not needed: Worst itself records a failure for each source below 30
    // dB.
    Worst(r, sources, &psnr);
  }
  gSmooth = false;
}

}  // namespace
}  // namespace velq::pscore::test
