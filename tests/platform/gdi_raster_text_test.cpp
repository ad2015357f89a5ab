// Text on a raster surface (what a memory DC's text call draws): a string object of DejaVu Sans
// drawn by the raster core against FreeType's own 1-bit rendering of the same string.
#include <freetype/freetype.h>
#include <ft2build.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/font_engine.h"
#include "platform/gdi/internal/raster_text.h"

namespace velq::test {
namespace {

// Lays a string out through the engine's font and string objects, has the raster core draw it into
// an 8-bit canvas, and compares the ink with FreeType's mono rendering of the same font file. Both
// sides step an unrounded pen by unscaled advances, so the comparison measures glyph shapes on
// shared origins. The fixture holds one font object and one string object at a time, and a second
// layout in a test must delete the first pair itself.
constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr LONG kW = 900, kH = 120;

struct Canvas {
  std::vector<BYTE> bits = std::vector<BYTE>(size_t{kW} * kH, 0);
  plat::raster::PixelView view() {
    // The view points into bits without owning them, so it is usable only while the Canvas lives.
    // One byte per pixel makes the row step equal to kW.
    plat::raster::PixelView v;
    v.scan0 = bits.data();
    v.delta = kW;
    v.cx = kW;
    v.cy = kH;
    v.format = BMF_8BPP;
    return v;
  }
};

class RasterTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = plat::OpenTrueTypeFace(plat::ReadFontFile(kFont), 0);
    ASSERT_NE(face_, nullptr);
    ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
    ASSERT_EQ(FT_New_Face(lib_, kFont, 0, &ft_), 0);
  }
  void TearDown() override {
    // The string object goes before the font object it was made from, and the face before its
    // library, because FT_Done_FreeType also destroys the faces still open.
    if (pstro_) plat::DeleteStringObject(pstro_);
    if (pfo_) plat::DeleteFontObject(pfo_);
    if (ft_) FT_Done_Face(ft_);
    if (lib_) FT_Done_FreeType(lib_);
  }

  // The string at (x, y) in an em of em pixels, origins from the unscaled advances.
  STROBJ* Layout(const std::u16string& text, double em, LONG x, LONG y) {
    plat::FontRealisation how;
    how.emHeight = em;
    pfo_ = plat::CreateTrueTypeFontObject(face_, how);
    if (!pfo_) return nullptr;
    const double upem = ft_->units_per_EM;
    plat::StringDesc d;
    double pen = 0;
    for (char16_t c : text) {
      const HGLYPH g = plat::TrueTypeFaceGlyphOf(face_, c);
      d.glyphs.push_back(g);
      // Only the position is rounded, not the pen, so errors don't add up: advances of 10.4 give
      // offsets 0, 10, 21, 31.
      d.positions.push_back(POINTL{x + LONG(std::lround(pen)), y});
      pen += plat::TrueTypeFaceAdvance(face_, g) * em / upem;
    }
    d.text = text;
    d.batch = 5;  // handed out in batches, as long strings are
    pstro_ = plat::CreateStringObject(pfo_, d);
    return pstro_;
  }

  // FreeType's 1-bit rendering of the same glyphs at the same origins.
  std::vector<BYTE> Reference(const std::u16string& text, double em, LONG x, LONG y) {
    std::vector<BYTE> out(size_t{kW} * kH, 0);
    // At 72 dpi a point is a pixel, so the size in 26.6 units is em times 64, for example 1152 for
    // 18 pixels.
    EXPECT_EQ(FT_Set_Char_Size(ft_, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72), 0);
    double pen = 0;
    for (char16_t c : text) {
      const FT_UInt g = FT_Get_Char_Index(ft_, c);
      EXPECT_EQ(FT_Load_Glyph(ft_, g, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      const FT_Bitmap& bm = ft_->glyph->bitmap;
      // bitmap_top counts upwards from the baseline while y grows downwards, hence the
      // subtraction.
      const LONG ox = x + LONG(std::lround(pen)) + ft_->glyph->bitmap_left, oy = y - ft_->glyph->bitmap_top;
      // Mono rows hold eight pixels per byte, high bit first: column 10 is mask 0x20 of byte 1.
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned col = 0; col < bm.width; ++col)
          if (bm.buffer[r * bm.pitch + col / 8] & (0x80 >> (col % 8))) {
            const LONG px = ox + LONG(col), py = oy + LONG(r);
            if (px >= 0 && px < kW && py >= 0 && py < kH) out[size_t(py) * kW + size_t(px)] = 1;
          }
      // Loading again replaces the glyph slot, so this must follow the copying of the bitmap.
      FT_Load_Glyph(ft_, g, FT_LOAD_NO_SCALE);
      pen += ft_->glyph->advance.x * em / ft_->units_per_EM;
    }
    return out;
  }

  static double IntersectionOverUnion(const std::vector<BYTE>& a, const std::vector<BYTE>& b, BYTE ink) {
    size_t both = 0, any = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const bool x = a[i] == ink, y = b[i] == 1;
      both += x && y;
      any += x || y;
    }
    // Two blank images score 0, so a drawing call that paints nothing cannot pass as a match.
    return any ? double(both) / double(any) : 0;
  }

  plat::TrueTypeFaceRef face_;
  FT_Library lib_ = nullptr;
  FT_Face ft_ = nullptr;
  FONTOBJ* pfo_ = nullptr;
  STROBJ* pstro_ = nullptr;
};

TEST_F(RasterTextTest, GlyphsMatchFreeTypesRendering) {
  const std::u16string text = u"Hamburgefonstiv Quartz, 1234!";
  for (double em : {18.0, 40.0}) {
    SCOPED_TRACE(em);
    if (pstro_) plat::DeleteStringObject(pstro_);
    if (pfo_) plat::DeleteFontObject(pfo_);
    pstro_ = nullptr;
    pfo_ = nullptr;
    ASSERT_NE(Layout(text, em, 10, 70), nullptr);
    Canvas c;
    ASSERT_TRUE(plat::gdi::RasterTextOut(c.view(), pstro_, nullptr, nullptr, nullptr, 1, 0));
    const double iou = IntersectionOverUnion(c.bits, Reference(text, em, 10, 70), 1);
    EXPECT_GE(iou, 0.9);
  }
}

TEST_F(RasterTextTest, OpaqueAndExtraRectanglesAndTheClip) {
  ASSERT_NE(Layout(u"III", 40, 20, 60), nullptr);
  Canvas c;
  const RECTL opaque{0, 10, 200, 80};
  // No count is passed with the rectangles; the empty second one ends the list.
  const RECTL extra[2] = {{20, 64, 80, 66}, {0, 0, 0, 0}};
  plat::Region clip;
  ASSERT_TRUE(clip.SetRect(RECTL{0, 0, 60, kH}));
  ASSERT_TRUE(plat::gdi::RasterTextOut(c.view(), pstro_, extra, &opaque, &clip, 1, 2));
  auto at = [&](LONG x, LONG y) { return c.bits[size_t(y) * kW + size_t(x)]; };
  EXPECT_EQ(at(5, 12), 2);    // the opaque rectangle
  EXPECT_EQ(at(5, 5), 0);     // above it
  EXPECT_EQ(at(100, 12), 0);  // beyond the clip
  EXPECT_EQ(at(40, 65), 1);   // the bar
  EXPECT_EQ(at(70, 65), 0);   // the bar beyond the clip
  size_t ink = 0;
  // A row counts once however many of the three columns are inked, so the sum is a stem height of
  // at most 40.
  for (LONG y = 20; y < 60; ++y) ink += at(24, y) == 1 || at(25, y) == 1 || at(26, y) == 1;
  EXPECT_GT(ink, 20u);  // the first I's stem
  EXPECT_FALSE(plat::gdi::RasterTextOut(c.view(), nullptr, nullptr, nullptr, nullptr, 1, 0));
}

}  // namespace
}  // namespace velq::test
