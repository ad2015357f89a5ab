// String objects (positions whole or in batches, the cached bitmaps of every glyph, the code page
// of wide text) and font objects over a driver's device font.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/font_engine.h"
#include "tests/support/font_builders.h"

using namespace velq::plat;
using velq::test::DebianFontPath;
using velq::test::EnumerateString;
using velq::test::FontObjectBuilder;
using velq::test::StringObjectBuilder;

namespace {

// Builds font and string objects through the test builders and reads them back with the STROBJ and
// FONTOBJ calls a driver uses. Over a TrueType face, a realisation at some size produces glyph
// bitmaps, and a string's positions point to cached ones that must equal them. Over a device font,
// the object carries the driver's metrics, glyph set and transform, so strings give handles and
// positions but no bitmaps. One test runs two realisations of a shared face on separate threads.
TEST(StringObject, HandsOutPositionsWithTheirBitmapsWholeOrInBatches) {
  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(DebianFontPath("dejavu/DejaVuSans.ttf"), FontObjectBuilder::Upright(24));
  ASSERT_NE(font.get(), nullptr);
  // Zero sets no limit, 2 splits the five glyphs into 2, 2 and 1, and 5 is the edge case where the
  // string just fits one batch.
  for (ULONG batch : {0u, 2u, 5u}) {
    SCOPED_TRACE(batch);
    StringObjectBuilder str = StringObjectBuilder::Text(font, u"Hello", POINTL{10, 40}, batch);
    STROBJ* so = str.get();
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->cGlyphs, 5u);
    EXPECT_EQ(so->flAccel, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL);
    ASSERT_NE(so->pwszOrg, nullptr);
    EXPECT_EQ(std::u16string(so->pwszOrg), u"Hello");
    EXPECT_EQ(STROBJ_dwGetCodePage(so), 0u);
    // Whole when the string fits a batch, else through the enumeration only.
    EXPECT_EQ(so->pgp != nullptr, batch != 2);

    std::vector<ULONG> batches;
    const std::vector<GLYPHPOS> pos = EnumerateString(so, &batches);
    ASSERT_EQ(pos.size(), 5u);
    EXPECT_EQ(batches, batch == 2 ? (std::vector<ULONG>{2, 2, 1}) : std::vector<ULONG>{5});
    EXPECT_EQ(pos[0].ptl.x, 10);
    for (size_t i = 0; i < pos.size(); ++i) {
      EXPECT_EQ(pos[i].hg, TrueTypeFaceGlyphOf(font.face(), so->pwszOrg[i]));
      EXPECT_EQ(pos[i].ptl.y, 40);
      if (i) {
        EXPECT_GT(pos[i].ptl.x, pos[i - 1].ptl.x);
      }
      // The cached bitmap is the glyph's FO_GLYPHBITS bitmap.
      ASSERT_NE(pos[i].pgdf, nullptr);
      const GLYPHBITS* cached = pos[i].pgdf->pgb;
      HGLYPH hg = pos[i].hg;
      PVOID pv = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &pv), 1u);
      const GLYPHBITS* fresh = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
      ASSERT_EQ(cached->sizlBitmap.cx, fresh->sizlBitmap.cx);
      ASSERT_EQ(cached->sizlBitmap.cy, fresh->sizlBitmap.cy);
      EXPECT_EQ(cached->ptlOrigin.x, fresh->ptlOrigin.x);
      EXPECT_EQ(cached->ptlOrigin.y, fresh->ptlOrigin.y);
      // Rows hold one bit a pixel, padded to whole bytes: a width of 13 takes (13 + 7) / 8 = 2
      // bytes, times the height. The sizes are asserted equal first, so both buffers cover that
      // length.
      EXPECT_EQ(std::memcmp(cached->aj, fresh->aj, size_t((fresh->sizlBitmap.cx + 7) / 8) * fresh->sizlBitmap.cy), 0);
    }
    // After the last batch the enumeration reports nothing more until it is started again.
    ULONG c = 7;
    GLYPHPOS* pgp = nullptr;
    EXPECT_FALSE(STROBJ_bEnum(so, &c, &pgp));
    EXPECT_EQ(c, 0u);
  }
}

TEST(StringObject, RefusesGlyphsTheFaceHasNotAndMismatchedCounts) {
  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(DebianFontPath("noto/NotoMono-Regular.ttf"), FontObjectBuilder::Upright(12));
  StringDesc desc;
  // A TrueType face has at most 65,535 glyphs, so its highest index is 0xFFFE and 0xFFFF is out of
  // range in any face.
  desc.glyphs = {1, 0xFFFF};
  desc.positions = {{0, 0}, {10, 0}};
  SetLastError(0);
  EXPECT_EQ(CreateStringObject(font.get(), desc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One handle is left against two positions, so the counts no longer match.
  desc.glyphs = {1};
  EXPECT_EQ(CreateStringObject(font.get(), desc), nullptr);
  EXPECT_EQ(CreateStringObject(nullptr, StringDesc{}), nullptr);
}

// Realisations of one face at different sizes on two threads share its FreeType face: every
// bitmap is the one the size gives when made alone.
TEST(FontObject, RealisationsOfOneFaceServeTwoThreads) {
  TrueTypeFaceRef face = OpenTrueTypeFace(ReadFontFile(DebianFontPath("dejavu/DejaVuSerif.ttf")), 0);
  ASSERT_NE(face, nullptr);
  const double sizes[2] = {13, 41};
  std::vector<std::vector<BYTE>> alone[2];
  // Packs the bitmap's size, origin and rows into one byte vector, so a single comparison covers
  // them all. A failed request gives an empty vector.
  auto bitsOf = [](FONTOBJ* pfo, HGLYPH hg) {
    PVOID pv = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1) return std::vector<BYTE>();
    const GLYPHBITS* gb = static_cast<GLYPHDATA*>(pv)->gdf.pgb;
    const auto* p = reinterpret_cast<const BYTE*>(gb);
    return std::vector<BYTE>(p, p + offsetof(GLYPHBITS, aj) + size_t((gb->sizlBitmap.cx + 7) / 8) * gb->sizlBitmap.cy);
  };
  for (int t = 0; t < 2; ++t) {
    FontObjectBuilder font = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(sizes[t]));
    for (HGLYPH hg = 1; hg < 120; ++hg) alone[t].push_back(bitsOf(font.get(), hg));
  }
  std::vector<std::vector<BYTE>> together[2];
  // Each thread builds its own realisation and writes only to its own slot of together, so the
  // vectors need no lock; the face is what they share.
  auto run = [&](int t) {
    FontObjectBuilder font = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(sizes[t]));
    // Repeating the glyphs gives the threads more chance to overlap. The slot is cleared each
    // round, so the last round is the one compared.
    for (int round = 0; round < 3; ++round) {
      together[t].clear();
      for (HGLYPH hg = 1; hg < 120; ++hg) together[t].push_back(bitsOf(font.get(), hg));
    }
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(together[0], alone[0]);
  EXPECT_EQ(together[1], alone[1]);
}

TEST(DeviceFontObject, CarriesTheDriversFaceMetricsAndGlyphSet) {
  TrueTypeFaceRef face = OpenTrueTypeFace(ReadFontFile(DebianFontPath("dejavu/DejaVuSansMono.ttf")), 0);
  ASSERT_NE(face, nullptr);
  const IFIMETRICS* ifi = TrueTypeFaceMetrics(face);
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(set, nullptr);
  const XFORML xf{0.012f, 0, 0, 0.012f, 0, 0};
  FontObjectBuilder dev = FontObjectBuilder::Device(3, ifi, set, xf);
  FONTOBJ* pfo = dev.get();
  ASSERT_NE(pfo, nullptr);
  EXPECT_EQ(pfo->flFontType, DEVICE_FONTTYPE);
  EXPECT_EQ(pfo->iFace, 3u);
  // The glyph set is handed back as the same pointer, while the metrics checked below are a
  // separate copy with equal bytes.
  EXPECT_EQ(FONTOBJ_pfdg(pfo), set);
  const IFIMETRICS* copy = FONTOBJ_pifi(pfo);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, ifi);
  EXPECT_EQ(std::memcmp(copy, ifi, ifi->cjThis), 0);
  // With a null buffer the call only returns the count, which sizes the vector for the second call
  // that fills it.
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(pfo, nullptr), set->cGlyphsSupported);
  std::vector<HGLYPH> hg(set->cGlyphsSupported);
  FONTOBJ_cGetAllGlyphHandles(pfo, hg.data());
  EXPECT_EQ(hg[0], set->awcrun[0].phg[0]);
  FLOATOBJ_XFORM m{};
  XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(pfo), &m);
  EXPECT_EQ(m.eM11, xf.eM11);
  ULONG cj = 1;
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(pfo, &cj), nullptr);
  EXPECT_EQ(cj, 0u);
  HGLYPH one = 65;
  PVOID pv = nullptr;
  // A device font has no outlines for the engine to draw, so the request returns no glyphs.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &one, &pv), 0u);

  // A string over a device font: handles and positions, no bitmaps.
  StringDesc desc;
  desc.glyphs = {72, 105};
  desc.positions = {{0, 0}, {7, 0}};
  desc.text = u"Hi";
  StringObjectBuilder str(pfo, desc);
  const std::vector<GLYPHPOS> pos = EnumerateString(str.get());
  ASSERT_EQ(pos.size(), 2u);
  EXPECT_EQ(pos[1].hg, 105u);
  EXPECT_EQ(pos[1].pgdf, nullptr);

  IFIMETRICS small = *ifi;
  // A record size of 10 is less than the fixed structure itself, so the object must be refused.
  small.cjThis = 10;
  EXPECT_EQ(CreateDeviceFontObject(1, &small, set, xf), nullptr);
  // The set came from EngComputeGlyphSet and belongs to the test, which frees it after the last
  // call that takes it.
  EngFreeMem(set);
}

}  // namespace
