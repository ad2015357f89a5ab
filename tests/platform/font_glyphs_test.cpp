// TrueType font objects against FreeType: glyph indexes, advances and ink boxes; outlines filled
// (by a small non-zero winding scanline fill at pixel centres written here) against FreeType's
// monochrome rendering; glyph bitmaps bit for bit; the realisation's transform by hand.
#include <freetype/freetype.h>
#include <freetype/ftbbox.h>
#include <freetype/ftoutln.h>
#include <ft2build.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/font_engine.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/font_builders.h"

using namespace velq::plat;
using velq::test::DebianFontPath;
using velq::test::EnumeratePath;
using velq::test::FontObjectBuilder;

namespace {

// The tests require a real glyph for each character of both strings in every font of the suite, so
// a new font or character has to meet that.
const std::u16string kHello = u"Hello";
const std::u16string kLatin1 = u"\u00C0\u00E9\u00EE\u00F5\u00FC\u00E7\u00D1\u00DF\u00A9\u00BF";

// Owns one library and one face for its lifetime. A constructor cannot use the ASSERT macros, so a
// failed open is only recorded and face stays null; the user checks face before going on.
struct FreeTypeFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const std::string& path, FT_Long index = 0) {
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, path.c_str(), index, &face), 0);
  }
  ~FreeTypeFace() {
    // The face goes before its library, because FT_Done_FreeType also frees the faces that still
    // belong to it.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

// Asks for a single glyph and turns every other count into nullptr, leaving the last error for the
// caller to read. The tests do not free the result.
GLYPHDATA* Glyph(FONTOBJ* pfo, ULONG mode, HGLYPH hg) {
  PVOID pv = nullptr;
  if (FONTOBJ_cGetGlyphs(pfo, mode, 1, &hg, &pv) != 1) return nullptr;
  return static_cast<GLYPHDATA*>(pv);
}

// A set of pixels (device coordinates).
using Pixels = std::set<std::pair<LONG, LONG>>;

// The pixels whose centres the path covers under the non-zero winding rule; curves are cut into
// 32 lines each.
Pixels FillPath(PATHOBJ* ppo, POINTL origin) {
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  double minY = 1e18, maxY = -1e18;
  std::vector<std::pair<double, double>> figure;
  // Turns the collected points into edges and adds the one from the last point back to the first,
  // since a fill needs closed figures. Fewer than two points give no edge, and clearing makes a
  // second call harmless.
  auto closeFigure = [&] {
    for (size_t i = 0; i + 1 < figure.size(); ++i)
      edges.push_back({figure[i].first, figure[i].second, figure[i + 1].first, figure[i + 1].second});
    if (figure.size() > 1)
      edges.push_back({figure.back().first, figure.back().second, figure.front().first, figure.front().second});
    figure.clear();
  };
  for (const auto& rec : EnumeratePath(ppo)) {
    size_t i = 0;
    // A record without this flag continues the current figure from its last point. With it, the
    // first point starts a new figure and i moves past it.
    if (rec.flags & PD_BEGINSUBPATH) {
      closeFigure();
      // Path coordinates are fixed point with four fraction bits, so 24 means 1.5 pixels.
      figure.emplace_back(rec.points[0].x / 16.0, rec.points[0].y / 16.0);
      i = 1;
    }
    if (rec.flags & PD_BEZIERS) {
      for (; i + 2 < rec.points.size(); i += 3) {
        // A copy, not a reference: the emplace_back calls below can move the vector's storage
        // while p0 is still needed.
        const auto p0 = figure.back();
        const double x1 = rec.points[i].x / 16.0, y1 = rec.points[i].y / 16.0;
        const double x2 = rec.points[i + 1].x / 16.0, y2 = rec.points[i + 1].y / 16.0;
        const double x3 = rec.points[i + 2].x / 16.0, y3 = rec.points[i + 2].y / 16.0;
        // Starts at 1 because p0 is already in the figure, and ends at t = 1, which lands exactly
        // on the curve's end point for the next curve to start from.
        for (int k = 1; k <= 32; ++k) {
          const double t = k / 32.0, u = 1 - t;
          figure.emplace_back(u * u * u * p0.first + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                              u * u * u * p0.second + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
        }
      }
    } else {
      for (; i < rec.points.size(); ++i) figure.emplace_back(rec.points[i].x / 16.0, rec.points[i].y / 16.0);
    }
    if (rec.flags & PD_ENDSUBPATH) closeFigure();
  }
  // The last figure may have come without an end flag.
  closeFigure();
  for (const Edge& e : edges) {
    minY = std::min({minY, e.y0, e.y1});
    maxY = std::max({maxY, e.y0, e.y1});
  }
  Pixels out;
  // Without edges minY and maxY still hold their starting values, which do not fit in a LONG, so
  // the loop below must not be reached.
  if (edges.empty()) return out;
  for (LONG y = LONG(std::floor(minY)) - 1; y <= LONG(std::ceil(maxY)) + 1; ++y) {
    const double cy = y + 0.5;
    std::vector<std::pair<double, int>> hits;
    for (const Edge& e : edges) {
      // An edge counts when exactly one end lies at or below the centre line. A vertex on the line
      // is then not counted twice where an outline passes through it, and horizontal edges drop
      // out before the division by y1 - y0.
      if ((e.y0 <= cy) == (e.y1 <= cy)) continue;
      const double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      // The sign records whether the edge runs towards larger or smaller y, which is what the
      // winding sum adds up.
      hits.emplace_back(x, e.y1 > e.y0 ? 1 : -1);
    }
    std::sort(hits.begin(), hits.end());
    int winding = 0;
    // After adding hit k, winding holds for the span up to hit k + 1. Overlapping figures of equal
    // direction give 2 and stay filled; a counter of opposite direction gives 0 and stays empty.
    for (size_t k = 0; k + 1 < hits.size(); ++k) {
      winding += hits[k].second;
      if (winding == 0) continue;
      // The left end is inclusive and the right end exclusive. For hits at 2.3 and 5.5 the loop
      // starts at ceil(1.8) = 2 and stops before 5, whose centre is exactly 5.5, so pixels 2, 3
      // and 4 are set.
      for (LONG x = LONG(std::ceil(hits[k].first - 0.5)); x + 0.5 < hits[k + 1].first; ++x)
        out.insert({x + origin.x, y + origin.y});
    }
  }
  return out;
}

// The pixels of a 1-bit bitmap placed with its top left corner at (left, top).
Pixels BitmapPixels(const BYTE* rows, LONG pitch, LONG cx, LONG cy, LONG left, LONG top) {
  Pixels out;
  // pitch counts bytes per row and the leftmost pixel is the highest bit: x = 10 is found in byte
  // 1 under the mask 0x20.
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x)
      if (rows[y * pitch + x / 8] & (0x80 >> (x % 8))) out.insert({left + x, top + y});
  return out;
}

// Sizes in points on a 300 dpi device.
constexpr int kDpi = 300;
struct GlyphCase {
  const char* file;
  int points;
};

class GlyphsAgainstFreeType : public ::testing::TestWithParam<GlyphCase> {};

// Indexes, advances, ink boxes, outlines and bitmaps of "Hello" and a Latin-1 string.
TEST_P(GlyphsAgainstFreeType, IndexesAdvancesInkOutlinesAndBits) {
  const std::string path = DebianFontPath(GetParam().file);
  // The em in 1/64 pixel, rounded to nearest by adding half the divisor: 10 points give (192000 +
  // 36) / 72 = 2667, or about 41.67 pixels.
  const FT_F26Dot6 em26 = (GetParam().points * 64 * kDpi + 36) / 72;
  // Taken from the rounded value, so both sides realise exactly the same size.
  const double em = em26 / 64.0;
  FreeTypeFace ref(path);
  ASSERT_NE(ref.face, nullptr);
  // At 72 dpi a point is a pixel, so em26 goes in as a pixel size. The width of 0 means the same
  // as the height.
  ASSERT_EQ(FT_Set_Char_Size(ref.face, 0, em26, 72, 72), 0);
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(path, FontObjectBuilder::Upright(em));
  ASSERT_NE(font.get(), nullptr);

  // Summed over all glyphs of both strings, so the overlap is judged once for the whole case and a
  // small glyph with a few differing pixels does not fail it alone.
  size_t inBoth = 0, inEither = 0;
  for (const std::u16string& text : {kHello, kLatin1}) {
    for (char16_t c : text) {
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(c) << std::dec << " at " << em);
      const HGLYPH hg = TrueTypeFaceGlyphOf(font.face(), c);
      ASSERT_EQ(hg, FT_Get_Char_Index(ref.face, c));
      // Index 0 is the missing glyph. Two sides that agree on it would compare nothing useful.
      ASSERT_NE(hg, 0u);

      // Unhinted: advance, ink box and the filled outline.
      ASSERT_EQ(FT_Load_Glyph(ref.face, hg, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), 0);
      // linearHoriAdvance is the unhinted advance in 16.16 fixed point.
      const double advance = ref.face->glyph->linearHoriAdvance / 65536.0;
      FT_BBox box{};
      // Gives the exact extent of the curves, not the larger box around their control points.
      FT_Outline_Get_BBox(&ref.face->glyph->outline, &box);
      GLYPHDATA* gd = Glyph(font.get(), FO_PATHOBJ, hg);
      ASSERT_NE(gd, nullptr);
      EXPECT_EQ(gd->hg, hg);
      // The advance in 1/16 pixel, so the tolerance of 1.0 is a sixteenth of a pixel.
      EXPECT_NEAR(gd->fxD, advance * 16, 1.0);
      EXPECT_NEAR(gd->ptqD.x.HighPart, advance * 16, 1.0);
      EXPECT_EQ(gd->ptqD.y.HighPart, 0);
      // FreeType's box is in 1/64 pixel, and dividing by 4 brings it to 1/16.
      EXPECT_NEAR(gd->fxA, box.xMin / 4.0, 1.0);
      EXPECT_NEAR(gd->fxAB, box.xMax / 4.0, 1.0);
      EXPECT_NEAR(gd->fxInkTop, box.yMax / 4.0, 1.0);
      EXPECT_NEAR(gd->fxInkBottom, box.yMin / 4.0, 1.0);
      EXPECT_NEAR(gd->rclInk.left, std::floor(box.xMin / 64.0), 1);
      EXPECT_NEAR(gd->rclInk.right, std::ceil(box.xMax / 64.0), 1);
      // rclInk counts y downwards while fxInkTop counts it upwards, so the sign flips here: a yMax
      // of 640 means an fxInkTop of 160 but a rclInk.top of -10.
      EXPECT_NEAR(gd->rclInk.top, std::floor(-box.yMax / 64.0), 1);
      EXPECT_NEAR(gd->rclInk.bottom, std::ceil(-box.yMin / 64.0), 1);
      const Pixels filled = FillPath(gd->gdf.ppo, POINTL{0, 0});
      ASSERT_EQ(FT_Render_Glyph(ref.face->glyph, FT_RENDER_MODE_MONO), 0);
      // bm refers into the glyph slot, which the hinted load below overwrites, so the pixels are
      // copied into a set first.
      const FT_Bitmap& bm = ref.face->glyph->bitmap;
      const Pixels rendered = BitmapPixels(bm.buffer, bm.pitch, LONG(bm.width), LONG(bm.rows),
                                           ref.face->glyph->bitmap_left, -ref.face->glyph->bitmap_top);
      for (const auto& p : filled) inBoth += rendered.count(p);
      inEither += filled.size() + rendered.size();

      // Hinted bitmaps: the same bits as FreeType's monochrome rendering.
      ASSERT_EQ(FT_Load_Glyph(ref.face, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP), 0);
      ASSERT_EQ(FT_Render_Glyph(ref.face->glyph, FT_RENDER_MODE_MONO), 0);
      GLYPHDATA* bits = Glyph(font.get(), FO_GLYPHBITS, hg);
      ASSERT_NE(bits, nullptr);
      const GLYPHBITS* gb = bits->gdf.pgb;
      const FT_Bitmap& hb = ref.face->glyph->bitmap;
      // The sizes must match before the bits are read. A glyph with a different size would also
      // make the set comparison hard to interpret.
      ASSERT_EQ(gb->sizlBitmap.cx, LONG(hb.width));
      ASSERT_EQ(gb->sizlBitmap.cy, LONG(hb.rows));
      EXPECT_EQ(gb->ptlOrigin.x, ref.face->glyph->bitmap_left);
      EXPECT_EQ(gb->ptlOrigin.y, -ref.face->glyph->bitmap_top);
      EXPECT_EQ(bits->rclInk.left, gb->ptlOrigin.x);
      EXPECT_EQ(bits->rclInk.bottom, gb->ptlOrigin.y + gb->sizlBitmap.cy);
      // Rows are padded to whole bytes, so 10 pixels take 2. FreeType's pitch may differ, which is
      // why pixel sets are compared and not the raw memory.
      const LONG stride = (gb->sizlBitmap.cx + 7) / 8;
      EXPECT_EQ(BitmapPixels(gb->aj, stride, gb->sizlBitmap.cx, gb->sizlBitmap.cy, 0, 0),
                BitmapPixels(hb.buffer, hb.pitch, LONG(hb.width), LONG(hb.rows), 0, 0));
    }
  }
  // inEither holds the sum of both sizes, so the shared pixels are taken off once to get the
  // union. With 100 and 98 pixels and 97 shared, the result is 97 / 101, about 0.96.
  const double iou = double(inBoth) / double(inEither - inBoth);
  // Full agreement cannot be asked for: the curves are cut into lines here, and FreeType's
  // monochrome renderer may add pixels to keep thin strokes connected.
  EXPECT_GE(iou, 0.95) << "intersection over union " << iou;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GlyphsAgainstFreeType,
    ::testing::Values(GlyphCase{"dejavu/DejaVuSans.ttf", 10}, GlyphCase{"dejavu/DejaVuSans.ttf", 24},
                      GlyphCase{"dejavu/DejaVuSans.ttf", 72}, GlyphCase{"dejavu/DejaVuSerif-Italic.ttf", 24},
                      GlyphCase{"noto/NotoMono-Regular.ttf", 24}, GlyphCase{"dejavu/DejaVuSans-ExtraLight.ttf", 72}));

// The transform from notional space, by hand: DejaVu Sans has 2048 units per em.
TEST(FontTransform, UprightRotatedAndMirroredRealisations) {
  const std::string path = DebianFontPath("dejavu/DejaVuSans.ttf");
  const float s = 24.0f / 2048.0f;
  struct Case {
    const char* what;
    LONG escapement;
    XFORML page;
    XFORML expect;
    POINTL up;  // where notional (0, -1000) goes, in device units
  } cases[] = {
      {"upright", 0, {1, 0, 0, 1, 0, 0}, {s, 0, 0, s, 0, 0}, {0, -12}},
      {"turned 90 degrees", 900, {1, 0, 0, 1, 0, 0}, {0, -s, s, 0, 0, 0}, {-12, 0}},
      {"mirrored", 0, {-1, 0, 0, 1, 0, 0}, {-s, 0, 0, s, 0, 0}, {0, -12}},
  };
  // Filled by the first case and compared with by the others, so the upright case has to stay
  // first in the table.
  Pixels upright;
  SIZEL uprightSize{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontRealisation how = FontObjectBuilder::Upright(24);
    how.escapement = c.escapement;
    how.page = c.page;
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(path, how);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(font.get());
    ASSERT_NE(pxo, nullptr);
    FLOATOBJ_XFORM m{};
    XFORMOBJ_iGetFloatObjXform(pxo, &m);
    EXPECT_NEAR(m.eM11, c.expect.eM11, 1e-6);
    EXPECT_NEAR(m.eM12, c.expect.eM12, 1e-6);
    EXPECT_NEAR(m.eM21, c.expect.eM21, 1e-6);
    EXPECT_NEAR(m.eM22, c.expect.eM22, 1e-6);
    // 1024 units are half the em, 12 of its 24 pixels, so the result is whole and can be compared
    // exactly. In the turned case x becomes -1024 * s = -12 and y becomes 0.
    POINTL v{0, -1024};
    POINTL out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &v, &out));
    EXPECT_EQ(out.x, c.up.x);
    EXPECT_EQ(out.y, c.up.y);

    // The outline follows: 'H' of the mirrored font lies left of its origin, the turned one above.
    const HGLYPH h = TrueTypeFaceGlyphOf(font.face(), 'H');
    GLYPHDATA* gd = Glyph(font.get(), FO_PATHOBJ, h);
    ASSERT_NE(gd, nullptr);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(gd->gdf.ppo, &bounds);
    if (c.escapement == 900) {
      EXPECT_LE(bounds.yBottom, 0);  // the baseline runs up the page, the ascent to the left
      EXPECT_LE(bounds.xRight, 0);
      // Device y grows downwards, so a text line running up the page advances by negative y.
      EXPECT_LT(gd->ptqD.y.HighPart, 0);
    } else if (c.page.eM11 < 0) {
      EXPECT_LE(bounds.xRight, 0);
      EXPECT_LT(gd->ptqD.x.HighPart, 0);
    } else {
      EXPECT_GE(bounds.xLeft, 0);
      EXPECT_LE(bounds.yBottom, 0);
    }

    // The bitmap turns and mirrors with the outline (hinted before the transform).
    GLYPHDATA* bits = Glyph(font.get(), FO_GLYPHBITS, h);
    ASSERT_NE(bits, nullptr);
    const GLYPHBITS* gb = bits->gdf.pgb;
    const Pixels px = BitmapPixels(gb->aj, (gb->sizlBitmap.cx + 7) / 8, gb->sizlBitmap.cx, gb->sizlBitmap.cy,
                                   gb->ptlOrigin.x, gb->ptlOrigin.y);
    if (c.escapement == 0 && c.page.eM11 > 0) {
      upright = px;
      uprightSize = gb->sizlBitmap;
    } else if (c.escapement == 900) {
      // A quarter turn swaps width and height; rounding to whole pixels may cost one.
      EXPECT_NEAR(gb->sizlBitmap.cx, uprightSize.cy, 1);
      EXPECT_NEAR(gb->sizlBitmap.cy, uprightSize.cx, 1);
    } else {
      // Pixel x covers x to x + 1, so its mirror image covers -x - 1 to -x and has the index -1 -
      // x: pixel 0 maps to -1 and pixel 3 to -4. Up to one pixel in fifty may land elsewhere, but
      // the total must be equal.
      size_t differ = 0;
      for (const auto& [x, y] : px) differ += upright.count({-1 - x, y}) ? 0 : 1;
      EXPECT_EQ(px.size(), upright.size());
      EXPECT_LE(differ, upright.size() / 50);
    }
  }
}

TEST(FontObject, IdentityHandlesFileAndSimulations) {
  const std::string sans = DebianFontPath("dejavu/DejaVuSans.ttf");
  FontFileBytes bytes = ReadFontFile(sans);
  TrueTypeFaceRef face = OpenTrueTypeFace(bytes, 0);
  ASSERT_NE(face, nullptr);
  FontObjectBuilder a = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(24));
  FontObjectBuilder b = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(48));
  FontObjectBuilder bold = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(24, FO_SIM_BOLD));
  FontObjectBuilder italic = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(24, FO_SIM_ITALIC));
  FontObjectBuilder other =
      FontObjectBuilder::TrueTypeFile(DebianFontPath("dejavu/DejaVuSerif.ttf"), FontObjectBuilder::Upright(24));
  // Duplicates would collapse in the set, so a size of 5 proves that all five values differ.
  std::set<ULONG> uniq{a.get()->iUniq, b.get()->iUniq, bold.get()->iUniq, italic.get()->iUniq, other.get()->iUniq};
  EXPECT_EQ(uniq.size(), 5u);
  // iTTUniq goes with the face: size and simulation leave it alone, another font file changes it.
  EXPECT_EQ(a.get()->iTTUniq, b.get()->iTTUniq);
  EXPECT_EQ(a.get()->iTTUniq, bold.get()->iTTUniq);
  EXPECT_NE(a.get()->iTTUniq, other.get()->iTTUniq);
  EXPECT_EQ(a.get()->flFontType, TRUETYPE_FONTTYPE);
  EXPECT_EQ(bold.get()->flFontType, TRUETYPE_FONTTYPE | FO_SIM_BOLD);
  EXPECT_EQ(italic.get()->flFontType, TRUETYPE_FONTTYPE | FO_SIM_ITALIC);
  EXPECT_EQ(a.get()->iFace, 1u);
  {  // iUniq is never reused: a realisation made after one went gets a new value
    // The builder is destroyed when the lambda returns, so just the number outlives it and the
    // next realisation is made with the old one gone.
    const ULONG gone = [&] {
      FontObjectBuilder t = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(24));
      return t.get()->iUniq;
    }();
    FontObjectBuilder later = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(24));
    EXPECT_NE(later.get()->iUniq, gone);
    EXPECT_EQ(uniq.count(later.get()->iUniq), 0u);
  }

  FreeTypeFace ref(sans);
  // With a null buffer the call returns the count alone, which sizes the vector for the second
  // call.
  const ULONG n = FONTOBJ_cGetAllGlyphHandles(a.get(), nullptr);
  EXPECT_EQ(n, ULONG(ref.face->num_glyphs));
  std::vector<HGLYPH> handles(n);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(a.get(), handles.data()), n);
  for (ULONG i = 0; i < n; ++i) ASSERT_EQ(handles[i], i);

  ULONG cj = 0;
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(a.get(), &cj));
  ASSERT_NE(file, nullptr);
  // Stops on a different size, because memcmp reads cj bytes from both buffers.
  ASSERT_EQ(cj, bytes->size());
  EXPECT_EQ(std::memcmp(file, bytes->data(), cj), 0);
  // Compares pointers: the font object must hand out the face's own metrics, not an equal copy.
  EXPECT_EQ(FONTOBJ_pifi(a.get()), TrueTypeFaceMetrics(face));

  // Bold widens the advance by a 24th of the em; the slant moves the top of 'l' to the right.
  const HGLYPH l = TrueTypeFaceGlyphOf(face, 'l');
  const FIX plain = Glyph(a.get(), FO_PATHOBJ, l)->fxD;
  // The integer division 2048 / 24 gives 85 units, and 16 * 24 * 85 / 2048 is 15.94, so the bold
  // advance grows by about one pixel in 1/16 units.
  EXPECT_NEAR(Glyph(bold.get(), FO_PATHOBJ, l)->fxD, plain + 16.0 * 24 * (2048 / 24) / 2048, 1.0);
  const LONG right = Glyph(a.get(), FO_PATHOBJ, l)->rclInk.right;
  GLYPHDATA* slanted = Glyph(italic.get(), FO_PATHOBJ, l);
  // The slant shifts a point by 0.375 of its height. For an ink top of 288, which is 18 pixels,
  // that is 6.75, cut to 6, and one pixel is allowed for rounding.
  EXPECT_GE(slanted->rclInk.right, right + LONG(0.375 * slanted->fxInkTop / 16) - 1);
  EXPECT_NE(Glyph(italic.get(), FO_GLYPHBITS, l), nullptr);

  // A huge realisation still gives outlines; a bitmap too large to make fails cleanly.
  const HGLYPH w = TrueTypeFaceGlyphOf(face, 'W');
  for (double em : {30000.0, 100000.0}) {
    FontObjectBuilder huge = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(em));
    EXPECT_NE(Glyph(huge.get(), FO_PATHOBJ, w), nullptr);
    // Cleared after the outline request, so the error checked below comes from the bitmap request.
    SetLastError(0);
    EXPECT_EQ(Glyph(huge.get(), FO_GLYPHBITS, w), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }

  // Bad requests: 0 with the last error set.
  HGLYPH bad = n;
  PVOID pv = nullptr;
  SetLastError(0);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(a.get(), FO_PATHOBJ, 1, &bad, &pv), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Both handles are valid, so it is the count of 2 that gets the path request refused. The call
  // after it uses a valid handle and count, which leaves the mode 7 as the reason.
  HGLYPH two[2] = {l, l};
  EXPECT_EQ(FONTOBJ_cGetGlyphs(a.get(), FO_PATHOBJ, 2, two, &pv), 0u);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(a.get(), 7, 1, two, &pv), 0u);
  EXPECT_EQ(FONTOBJ_pifi(nullptr), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(nullptr), nullptr);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(nullptr, nullptr), 0u);
}

}  // namespace
