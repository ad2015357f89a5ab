// Pattern brushes through slot 20 and the fill slot: one palette record and one record 15 per
// realisation and journal, the encoded pattern decoded back, and a realisation kept into a second
// document written again with a bitmap index of that journal.
#include "tests/finishing/module/jf_draw_expect.h"

#include "finishing/journal/bitmap.h"
#include "platform/engine/engine.h"

namespace {

using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::PathBuilder;
using velq::test::XlateBuilder;
namespace jl = velq::journal;

// Fills a rectangle with pattern brushes, reads the journal back and follows its references: from
// each path record to the brush record by position, and from there to the palette record or the
// bitmap's listed size. One brush object serves several fills, and in the second test two
// documents, so the tests show when its realisation is reused and when it is written anew.
class JfPatternTest : public velq::test::JfDrawHarness {};

// Alternates rows of 0xAA and 0x55: a one-pixel checkerboard at 1 bpp, but stripes of two palette
// indices at 8 bpp. The whole stride is filled, padding included, and cy must not exceed the
// bitmap's height.
void Checker(BitmapSurface& s, LONG cy) {
  for (LONG y = 0; y < cy; ++y)
    for (LONG i = 0; i < s.Stride(); ++i) s.Row(y)[i] = static_cast<BYTE>(y % 2 == 0 ? 0xAA : 0x55);
}

TEST_F(JfPatternTest, TwoFillsWithOnePatternBrushWriteItOnce) {
  BitmapSurface bits(8, 8, BMF_1BPP);
  Checker(bits, 8);
  XlateBuilder xlo = XlateBuilder::TableToRgb({0x112233, 0x445566});
  BrushBuilder pattern = BrushBuilder::Pattern(Target(), bits.get(), xlo.get());
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  const auto r = Job([&] {
    EXPECT_TRUE(Fill(rect.get(), nullptr, pattern.get())) << GetLastError();
    EXPECT_TRUE(Fill(rect.get(), nullptr, pattern.get())) << GetLastError();
  });
  std::vector<uint8_t> types;
  for (const jl::Record& rec : r->records) types.push_back(rec.type);
  // The order matters as much as the count: brush record 15 stands before both fills, which refer
  // back to its position.
  EXPECT_EQ(types, (std::vector<uint8_t>{29, 15, 30, 30, 5}));
  const auto palettes = OfType(*r, jl::JR_DIBPALETTE);
  const auto brushes = OfType(*r, jl::JR_CREATEBRUSH);
  const auto paths = OfType(*r, jl::JR_STROKEANDFILL);
  ASSERT_EQ(palettes.size(), 1u);
  ASSERT_EQ(brushes.size(), 1u);
  const jl::Brush& b = brushes[0]->brush;
  EXPECT_EQ(b.style, 3);
  EXPECT_EQ(b.bitmap.paletteId, palettes[0]->pos);
  EXPECT_EQ(b.bitmap.width, 8);
  EXPECT_EQ(b.bitmap.bpp, 1u);
  EXPECT_EQ(palettes[0]->palette.count, 2u);
  // Offset 4 is the second colour. 0x445566 has blue 0x44, green 0x55 and red 0x66, stored as 44
  // 55 66 00 and read little-endian as 0x00665544.
  EXPECT_EQ(jl::Le32(palettes[0]->palette.colours.data() + 4), 0x665544u);  // RGBQUAD of 0x445566
  for (const jl::Record* p : paths) EXPECT_EQ(p->path.brush, brushes[0]->pos);
  const jl::BitmapShape shape{8, 8, 1};
  std::vector<uint8_t> image;
  jl::TileWalkResult res;
  ASSERT_TRUE(jl::DecodeTiledImage(shape, b.bitmap.data, image, &res, 1u << 20));
  // Decoded rows are packed: eight 1-bpp pixels make one byte, so image[k] is row k, without the
  // padding of the source's stride.
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(image[k], k % 2 == 0 ? 0xAA : 0x55) << k;
  EXPECT_EQ(Lint(r->file), "");
}

TEST_F(JfPatternTest, APatternKeptIntoASecondDocumentIsWrittenAgainInsideIt) {
  BitmapSurface bits(16, 4, BMF_8BPP);
  Checker(bits, 4);
  BrushBuilder pattern = BrushBuilder::Pattern(Target(), bits.get());
  PathBuilder rect;
  rect.Rectangle(RECTL{10, 10, 20, 20});
  // Its pixels do not matter. Copied before the fill, it puts a bitmap ahead of the pattern in the
  // first document's list.
  BitmapSurface photo(40, 3, BMF_24BPP);
  using CopyBitsFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
  auto copy = [&] {
    RECTL dst{0, 0, 40, 3};
    POINTL at{0, 0};
    return reinterpret_cast<CopyBitsFn>(TableSlot(p_, CORE_SLOT_COPYBITS))(Surface(p_), photo.get(), nullptr, nullptr,
                                                                           &dst, &at);
  };
  const auto first = Job([&] {
    EXPECT_TRUE(copy());
    EXPECT_TRUE(Fill(rect.get(), nullptr, pattern.get())) << GetLastError();
  });
  ASSERT_EQ(OfType(*first, jl::JR_CREATEBRUSH).size(), 1u);
  EXPECT_EQ(Lint(first->file), "");
  // The second document has no bitmap before the pattern: the kept index would be out of range.
  ASSERT_TRUE(BeginJob(p_, u"A longer document name")) << GetLastError();
  ASSERT_TRUE(StartPage(p_));
  EXPECT_TRUE(Fill(rect.get(), nullptr, pattern.get())) << GetLastError();
  EXPECT_TRUE(Fill(rect.get(), nullptr, pattern.get())) << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));
  const auto second = velq::test::ReadPages(Journal());
  ASSERT_EQ(second->error, "");
  const auto brushes = OfType(*second, jl::JR_CREATEBRUSH);
  // Two fills again share one record, so the pattern is realised anew once for this journal and
  // not for each fill.
  ASSERT_EQ(brushes.size(), 1u);
  const jl::Bitmap& b = brushes[0]->brush.bitmap;
  // Guards the indexing on the next line: an index kept from the first document must stop the test
  // here.
  ASSERT_LT(b.index, second->j.bitmapSizes.size());
  // The listed size must be that of the pattern's own encoded bytes, so an index that is in range
  // but names another bitmap fails where the sizes differ.
  EXPECT_EQ(second->j.bitmapSizes[b.index], b.data.size());
  for (const jl::Record* p : OfType(*second, jl::JR_STROKEANDFILL)) EXPECT_EQ(p->path.brush, brushes[0]->pos);
  EXPECT_EQ(Lint(second->file), "");
}

}  // namespace
