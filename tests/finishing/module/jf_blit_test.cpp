// Blit records through slots 22-24: the recorded area and source rectangle of a partial blit,
// decoded pixels against the source, palettes once per page, bit-field masks, masks and rops of
// StretchBlt, RLE pass-through, non-bitmap sources and hostile rectangles.
#include "tests/finishing/module/jf_draw_expect.h"

#include <random>

#include "finishing/journal/bitmap.h"
#include "platform/engine/engine.h"

namespace {

using velq::test::BitmapSurface;
using velq::test::ByteVec;
using velq::test::ClipBuilder;
using velq::test::JBitmap;
using velq::test::JBlit;
using velq::test::JournalBuilder;
using velq::test::PaletteBuilder;
using velq::test::XlateBuilder;
namespace jl = velq::journal;

using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                          POINTL*, ROP4);
using StretchBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                              RECTL*, POINTL*, ULONG);
using CopyBitsFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);

// Calls the drawing functions as the engine would, through the function table, so a wrong slot or
// signature shows up in these tests as well. The helpers pass null for what most cases do not
// need.
class JfBlitTest : public velq::test::JfDrawHarness {
 protected:
  // `at` is the source point that lands on the top left corner of `dst`; the size of the copied
  // area comes from `dst` alone.
  BOOL BitBlt(SURFOBJ* src, SURFOBJ* mask, XLATEOBJ* xlo, RECTL dst, POINTL at, ROP4 rop = 0xCCCC) {
    POINTL maskAt{0, 0};
    return reinterpret_cast<BitBltFn>(TableSlot(p_, CORE_SLOT_BITBLT))(Surface(p_), src, mask, nullptr, xlo, &dst,
                                                                       &at, &maskAt, nullptr, nullptr, rop);
  }
  BOOL StretchBlt(SURFOBJ* src, SURFOBJ* mask, XLATEOBJ* xlo, RECTL dst, RECTL from, ULONG mode = 3) {
    // A mask origin other than zero, with two different values, so that a lost or swapped
    // coordinate is seen in the record.
    POINTL maskAt{1, 2};
    return reinterpret_cast<StretchBltFn>(TableSlot(p_, CORE_SLOT_STRETCHBLT))(
        Surface(p_), src, mask, nullptr, xlo, nullptr, nullptr, &dst, &from, &maskAt, mode);
  }
  BOOL CopyBits(SURFOBJ* src, XLATEOBJ* xlo, RECTL dst, POINTL at) {
    return reinterpret_cast<CopyBitsFn>(TableSlot(p_, CORE_SLOT_COPYBITS))(Surface(p_), src, nullptr, xlo, &dst, &at);
  }
};

void Scribble(BitmapSurface& s, LONG cy, unsigned seed) {
  std::mt19937 rng(seed);
  // About one byte in five is random and the others change only every seven bytes, so rows hold
  // both runs and loose bytes. Such data suits tests that compare decoded pixels; the packed bytes
  // themselves are not predicted.
  for (LONG y = 0; y < cy; ++y)
    for (LONG i = 0; i < s.Stride(); ++i) s.Row(y)[i] = static_cast<BYTE>(rng() % 5 == 0 ? rng() : y + i / 7);
}

// The decoded image of a recorded bitmap, stored rows in order.
std::vector<uint8_t> DecodeOf(const jl::Bitmap& b) {
  // Rows come out in stored order and are not flipped, so for a bottom-up bitmap the first row is
  // the lowest one of the area.
  const jl::BitmapShape shape{static_cast<uint32_t>(b.width), static_cast<uint32_t>(b.height < 0 ? -b.height : b.height),
                              b.bpp};
  std::vector<uint8_t> image;
  jl::TileWalkResult res;
  EXPECT_TRUE(jl::DecodeTiledImage(shape, b.data, image, &res, uint64_t{1} << 28));
  return image;
}

// Rows of random bytes in which neither a row nor its XOR with the row before holds three equal
// bytes in a row: the XOR packer writes them as literals only, as the journal builder does.
void Literal(BitmapSurface& s, LONG cy, unsigned seed) {
  std::mt19937 rng(seed);
  // Tells whether three neighbouring bytes are equal, in the row itself when `b` is null and
  // otherwise in its XOR with `b`. Bytes 1, 2, 3 over 0, 3, 2 have no run of their own, but their
  // XOR is 1, 1, 1, so that row is drawn again.
  auto runs = [](const BYTE* a, const BYTE* b, LONG n) {
    for (LONG i = 0; i + 2 < n; ++i) {
      const int x = a[i] ^ (b != nullptr ? b[i] : 0), y = a[i + 1] ^ (b != nullptr ? b[i + 1] : 0),
                z = a[i + 2] ^ (b != nullptr ? b[i + 2] : 0);
      if (x == y && y == z) return true;
    }
    return false;
  };
  for (LONG y = 0; y < cy; ++y) {
    // Draws the whole row again until it passes. The row above is already settled, so it is not
    // touched and earlier checks stay true.
    do {
      for (LONG i = 0; i < s.Stride(); ++i) s.Row(y)[i] = static_cast<BYTE>(rng());
    } while (runs(s.Row(y), nullptr, s.Stride()) || (y > 0 && runs(s.Row(y), s.Row(y - 1), s.Stride())) ||
             (y > 0 && runs(s.Row(y - 1), s.Row(y), s.Stride())));
  }
}

// 24-bit rows whose delta codes are all bytes that no nibble holds and none zero: the delta
// packer writes them as literal groups, as the journal builder does. The codes are drawn first and
// the pixels follow from them.
void LiteralDelta(BitmapSurface& s, LONG cx, LONG cy, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> above(3 * static_cast<size_t>(cx), 0);
  for (LONG y = 0; y < cy; ++y) {
    // The running difference starts anew in each row but carries on from one colour channel to the
    // next, so it must stay outside the channel loop.
    int d = 0;
    for (LONG k = 0; k < 3; ++k) {
      for (LONG x = 0; x < cx; ++x) {
        const int code = 8 + static_cast<int>(rng() % 241);  // 8 to 248: outside -8..7
        // `d` is the pixel's difference from the one above, and a code is the change of that
        // difference from the pixel before. With 10 above, a first code of 8 gives d = 8 and the
        // value 18; a next code of 248 wraps d back to 0, which repeats the byte above.
        d = (d + code) & 0xFF;
        BYTE& v = s.Row(y)[3 * x + k];
        v = static_cast<BYTE>(above[3 * x + k] + d);
      }
    }
    // The finished row becomes the reference for the next one; the first row is measured against
    // zeros.
    std::copy(s.Row(y), s.Row(y) + 3 * cx, above.begin());
  }
}

// The stored rows of a recorded area: `rows` surface rows from `top`, bytes [from, from + n).
std::vector<ByteVec> RowsOf(BitmapSurface& s, LONG top, LONG rows, bool bottomUp, size_t from, size_t n) {
  std::vector<ByteVec> out;
  for (LONG k = 0; k < rows; ++k) {
    // A bottom-up bitmap stores its lowest row first: with `top` 5 and 10 rows, k = 0 takes
    // surface row 14 and k = 9 row 5.
    const BYTE* r = s.Row(bottomUp ? top + rows - 1 - k : top + k) + from;
    out.emplace_back(r, r + n);
  }
  return out;
}

TEST_F(JfBlitTest, BlitRecordsEqualTheJournalBuilders) {
  BitmapSurface indexed(40, 6, BMF_8BPP), raw(10, 3, BMF_16BPP, false), photo(8, 3, BMF_24BPP), mask(8, 3, BMF_1BPP);
  // The fill must match the way each bitmap is packed: literal-only data where the builder writes
  // literals, anything for the raw 16-bpp one. Other data could pack into runs and differ from the
  // builder's bytes although the pixels agree.
  Literal(indexed, 6, 21);
  Scribble(raw, 3, 22);
  LiteralDelta(photo, 8, 3, 23);
  Literal(mask, 3, 24);
  std::vector<ULONG> colours;
  for (ULONG i = 0; i < 256; ++i) colours.push_back((i * 0x030507u) & 0xFFFFFFu);
  XlateBuilder xlo = XlateBuilder::TableToRgb(colours);
  ClipBuilder clip({RECTL{2, 3, 40, 30}});
  // Zeroed first because the whole structure is compared byte for byte, and set to unusual values
  // so that dropping it would be noticed.
  COLORADJUSTMENT ca{};
  ca.caSize = sizeof ca;
  ca.caRedGamma = 20000;
  ca.caContrast = -5;

  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  // Taken from the running job, so the builder's journal begins with the same document head and
  // the comparison is about the records that follow.
  const velq::test::JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  EXPECT_TRUE(BitBlt(indexed.get(), nullptr, xlo.get(), RECTL{10, 20, 30, 24}, POINTL{5, 1}, 0x8888)) << GetLastError();
  EXPECT_TRUE(CopyBits(raw.get(), nullptr, RECTL{50, 60, 60, 63}, POINTL{0, 0})) << GetLastError();
  RECTL dst{0, 0, 16, 6}, from{0, 0, 8, 3};
  POINTL maskAt{1, 2};
  // Called directly, since the fixture's helper has no parameters for a clip or a colour
  // adjustment.
  EXPECT_TRUE(reinterpret_cast<StretchBltFn>(TableSlot(p_, CORE_SLOT_STRETCHBLT))(
      Surface(p_), photo.get(), mask.get(), clip.get(), nullptr, &ca, nullptr, &dst, &from, &maskAt, 3))
      << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));

  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), Orientation(p_));
  std::vector<uint32_t> quads;
  // Swaps red and blue: the translation holds red in the low byte, while a colour quad has blue
  // there. 0x030507 becomes 0x070503.
  for (ULONG c : colours) quads.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16));
  // The palette has to be written before the blit, which refers to it by the value returned here.
  const uint32_t palette = b.Palette(quads);
  // A partial 8-bpp blit: rows 1 to 4 and columns 5 to 24 of a top-down source.
  JBlit one;
  one.rop = 0x8888;
  one.call = 2;
  // Recorded rectangles are position and size, so the call's {10, 20, 30, 24} becomes {10, 20, 20,
  // 4}.
  one.dst = {10, 20, 20, 4};
  // The source rectangle is relative to the recorded area and not to the surface. The area was cut
  // at column 5 and row 1, so it starts at (0, 0).
  one.src = {0, 0, 20, 4};
  one.source = JBitmap{20, -4, 8, 0, palette, RowsOf(indexed, 1, 4, false, 5, 20), std::nullopt};
  b.Blit(one);
  // CopyBits records the whole bottom-up 16-bpp source, raw.
  JBlit two;
  two.call = 1;
  two.dst = {50, 60, 10, 3};
  two.src = {0, 0, 10, 3};
  two.source = JBitmap{10, 3, 16, 0, 0, RowsOf(raw, 0, 3, true, 0, 20), std::nullopt};
  b.Blit(two);
  // StretchBlt with a mask, a clip rectangle and a colour adjustment.
  JBlit three;
  three.rop = 0xCCAA;
  // The low bits name the drawing call, 3 for StretchBlt, and the stretch mode 3 sits above them
  // from bit 5.
  three.call = 3 | (3 << 5);
  three.dst = {0, 0, 16, 6};
  three.src = {0, 0, 8, 3};
  three.maskOrigin = {1, 2};
  three.clip.kind = 1;
  three.clip.rects = {velq::test::JRect{2, 3, 40, 30}};
  three.colorAdjust = ByteVec(reinterpret_cast<const uint8_t*>(&ca), reinterpret_cast<const uint8_t*>(&ca) + sizeof ca);
  three.source = JBitmap{8, -3, 24, 0, 0, RowsOf(photo, 0, 3, false, 0, 24), std::nullopt};
  three.mask = JBitmap{8, -3, 1, 0, 0, RowsOf(mask, 0, 3, false, 0, 1), std::nullopt};
  b.Blit(three);
  b.EndPage();
  b.JobFinish(FourUp(p_));
  const std::vector<BYTE> j = Journal();
  EXPECT_EQ(Lint(j), "");
  // Compares the two journals as bytes, so the builder's calls have to follow the order of the
  // draws above, with the job finish record last.
  EXPECT_EQ(FirstDifference(j, b.Build()), "");
}

TEST_F(JfBlitTest, APartialOneBitBlitIsRecordedFromTheAlignedColumn) {
  BitmapSurface src(64, 20, BMF_1BPP, false);
  Scribble(src, 20, 1);
  // Column 10 lies inside byte 1 of a row, which starts at column 8. Columns 10 to 39 therefore
  // need bytes 1 to 4, a recorded width of 32, and the source rectangle starts at 10 - 8 = 2.
  const auto r = Job([&] { EXPECT_TRUE(BitBlt(src.get(), nullptr, nullptr, RECTL{100, 100, 130, 110}, POINTL{10, 5})); });
  const auto blits = OfType(*r, jl::JR_STRETCHDIB);
  ASSERT_EQ(blits.size(), 1u);
  const jl::Blit& b = blits[0]->blit;
  EXPECT_EQ(b.rop, 0xCCCC);
  EXPECT_EQ(b.flags, 0x02 | 0x04);
  EXPECT_EQ(std::vector<int32_t>(b.dst, b.dst + 4), (std::vector<int32_t>{100, 100, 30, 10}));
  EXPECT_EQ(std::vector<int32_t>(b.src, b.src + 4), (std::vector<int32_t>{2, 0, 30, 10}));
  ASSERT_TRUE(b.hasSource);
  EXPECT_EQ(b.source.width, 32);  // columns 8 to 40
  EXPECT_EQ(b.source.height, 10);         // rows 5 to 15, bottom-up
  EXPECT_EQ(b.source.bpp, 1u);
  const std::vector<uint8_t> image = DecodeOf(b.source);
  ASSERT_EQ(image.size(), 10u * 4u);
  for (LONG k = 0; k < 10; ++k) {
    // Stored row 0 is surface row 14, the last of rows 5 to 14. The `+ 1` skips the first eight
    // pixels, which were not recorded.
    const BYTE* row = src.Row(14 - k) + 1;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 4 * k, image.begin() + 4 * k + 4), std::vector<uint8_t>(row, row + 4))
        << "stored row " << k;
  }
  EXPECT_EQ(Lint(r->file), "");
}

TEST_F(JfBlitTest, APaletteIsWrittenOncePerPage) {
  BitmapSurface src(16, 4, BMF_8BPP);
  Scribble(src, 4, 2);
  std::vector<ULONG> colours;
  for (ULONG i = 0; i < 256; ++i) colours.push_back(i * 0x010203u & 0xFFFFFFu);
  XlateBuilder xlo = XlateBuilder::TableToRgb(colours);
  ASSERT_TRUE(BeginJob(p_));
  // Two blits on each of two pages share one translation. The second blit of a page must reuse the
  // page's palette, and the second page must write its own, which gives two palettes for four
  // blits.
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(StartPage(p_));
    EXPECT_TRUE(BitBlt(src.get(), nullptr, xlo.get(), RECTL{0, 0, 16, 4}, POINTL{0, 0})) << GetLastError();
    EXPECT_TRUE(BitBlt(src.get(), nullptr, xlo.get(), RECTL{20, 0, 36, 4}, POINTL{0, 0})) << GetLastError();
    ASSERT_TRUE(SendPage(p_));
  }
  ASSERT_TRUE(EndJob(p_));
  const auto r = velq::test::ReadPages(Journal());
  ASSERT_EQ(r->error, "");
  const auto palettes = OfType(*r, jl::JR_DIBPALETTE);
  ASSERT_EQ(palettes.size(), 2u);
  const auto blits = OfType(*r, jl::JR_STRETCHDIB);
  ASSERT_EQ(blits.size(), 4u);
  // A blit names its palette by the position of the palette record. Blits 0 and 1 belong to the
  // first page's palette, 2 and 3 to the second's, hence `i / 2`.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(blits[i]->blit.source.paletteId, palettes[i / 2]->pos) << i;
  const jl::Palette& p = palettes[0]->palette;
  EXPECT_EQ(p.count, 256u);
  EXPECT_EQ(p.bitfields, 0u);
  ASSERT_EQ(p.colours.size(), 1024u);
  // RGBQUAD order: blue, green, red, 0 (colour 1 is red 3, green 2, blue 1).
  EXPECT_EQ(std::vector<uint8_t>(p.colours.begin() + 4, p.colours.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 0}));  // 0x010203
  EXPECT_EQ(Lint(r->file), "");
}

TEST_F(JfBlitTest, BitfieldMasksAreRecordedWhenTheyAreNotTheStandardOnes) {
  struct Case {
    const char* what;
    FLONG r, g, b;
    uint16_t count;
    uint32_t bitfields;
  } const cases[] = {{"5-6-5", 0xF800, 0x7E0, 0x1F, 3, 1}, {"5-5-5", 0x7C00, 0x3E0, 0x1F, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapSurface src(8, 2, BMF_16BPP);
    Scribble(src, 2, 3);
    const PaletteBuilder from = PaletteBuilder::Bitfields(c.r, c.g, c.b), to = PaletteBuilder::Rgb();
    XlateBuilder xlo(from, to);
    const auto r = Job([&] { EXPECT_TRUE(BitBlt(src.get(), nullptr, xlo.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0})); });
    const auto palettes = OfType(*r, jl::JR_DIBPALETTE);
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(palettes[0]->palette.count, c.count);
    EXPECT_EQ(palettes[0]->palette.bitfields, c.bitfields);
    if (c.count == 3) {
      const jl::Bytes m = palettes[0]->palette.colours;
      // The masks are stored as little-endian 32-bit values in the order red, green, blue, four
      // bytes each.
      EXPECT_EQ(jl::Le32(m.data()), c.r);
      EXPECT_EQ(jl::Le32(m.data() + 4), c.g);
      EXPECT_EQ(jl::Le32(m.data() + 8), c.b);
    }
    EXPECT_EQ(Lint(r->file), "");
  }
}

TEST_F(JfBlitTest, AStretchBltWithAMaskRecordsBothBitmaps) {
  BitmapSurface src(30, 12, BMF_24BPP), mask(30, 12, BMF_1BPP);
  Scribble(src, 12, 4);
  Scribble(mask, 12, 5);
  const auto r = Job([&] {
    EXPECT_TRUE(StretchBlt(src.get(), mask.get(), nullptr, RECTL{0, 0, 60, 24}, RECTL{3, 2, 30, 12})) << GetLastError();
  });
  const auto blits = OfType(*r, jl::JR_STRETCHDIB);
  ASSERT_EQ(blits.size(), 1u);
  const jl::Blit& b = blits[0]->blit;
  EXPECT_EQ(b.rop, 0xCCAA);
  // 0x03 is the call, 0x04 says that a source follows, 0x08 that a mask does, and the stretch mode
  // 3 is shifted up by five.
  EXPECT_EQ(b.flags, 0x03 | 0x04 | 0x08 | (3 << 5));
  EXPECT_TRUE(b.hasSource && b.hasMask);
  EXPECT_EQ(b.mask[0], 1);
  EXPECT_EQ(b.mask[1], 2);
  // The source is cut to the rectangle {3, 2, 30, 12}, 27 by 10, and the negative height marks it
  // as top-down. The mask below keeps its full width of 30.
  EXPECT_EQ(b.source.width, 27);
  EXPECT_EQ(b.source.height, -10);
  EXPECT_EQ(b.maskBitmap.width, 30);
  EXPECT_EQ(b.maskBitmap.bpp, 1u);
  EXPECT_EQ(b.maskBitmap.paletteId, 0u);
  const std::vector<uint8_t> image = DecodeOf(b.source);
  ASSERT_EQ(image.size(), 10u * 81u);
  for (LONG k = 0; k < 10; ++k) {
    // Skips three pixels of three bytes each, so 27 pixels or 81 bytes remain. Decoded rows are
    // packed without the padding that surface rows have.
    const BYTE* row = src.Row(2 + k) + 9;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 81 * k, image.begin() + 81 * (k + 1)),
              std::vector<uint8_t>(row, row + 81));
  }
  EXPECT_EQ(Lint(r->file), "");
}

TEST_F(JfBlitTest, AnRle8SourceGoesThroughUnchanged) {
  std::vector<BYTE> bits{0x04, 0x07, 0x00, 0x00, 0x02, 0x09, 0x00, 0x01};
  SURFOBJ so{};
  so.sizlBitmap = SIZEL{4, 2};
  so.iBitmapFormat = BMF_8RLE;
  so.iType = STYPE_BITMAP;
  so.pvBits = bits.data();
  // RLE data has no fixed row length, so the byte count has to come from `cjBits`. The same count
  // must appear in the journal's list of bitmap sizes.
  so.cjBits = static_cast<ULONG>(bits.size());
  const auto r = Job([&] { EXPECT_TRUE(CopyBits(&so, nullptr, RECTL{0, 0, 4, 2}, POINTL{0, 0})) << GetLastError(); });
  const auto blits = OfType(*r, jl::JR_STRETCHDIB);
  ASSERT_EQ(blits.size(), 1u);
  const jl::Bitmap& b = blits[0]->blit.source;
  EXPECT_EQ(b.compression, 1u);
  EXPECT_EQ(std::vector<uint8_t>(b.data.begin(), b.data.end()), bits);
  ASSERT_EQ(r->j.bitmapSizes.size(), 1u);
  EXPECT_EQ(r->j.bitmapSizes[0], bits.size());
  EXPECT_EQ(Lint(r->file), "");
}

TEST_F(JfBlitTest, ANonBitmapSourceErasesAndRecordsNothing) {
  BitmapSurface src(8, 8, BMF_8BPP);
  SURFOBJ device = *src.get();
  // Only the type changes; the copied surface still has its bits, so it is the type that must keep
  // the blit out of the journal. The call reports success all the same.
  device.iType = STYPE_DEVICE;
  const auto r = Job([&] { EXPECT_TRUE(BitBlt(&device, nullptr, nullptr, RECTL{0, 0, 8, 8}, POINTL{0, 0})); });
  EXPECT_TRUE(OfType(*r, jl::JR_STRETCHDIB).empty());
  EXPECT_EQ(Lint(r->file), "");
}

// The spool job refuses a write while the rows of a large source go out: the blit fails, the sticky
// error stops the rest of the job, and no trailer is written.
TEST_F(JfBlitTest, ARefusedWriteInsideABitmapStopsTheJob) {
  BitmapSurface src(300, 200, BMF_24BPP);
  std::mt19937 rng(31);
  for (LONG y = 0; y < 200; ++y)
    for (LONG i = 0; i < src.Stride(); ++i) src.Row(y)[i] = static_cast<BYTE>(rng());
  failAfter_ = 40000;  // past the document's head, inside the source's rows (180,000 bytes)
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  ASSERT_TRUE(StartPage(p_)) << GetLastError();
  const DWORD before = State(p_)->dwJournalPos;
  EXPECT_FALSE(BitBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 300, 200}, POINTL{0, 0}));
  EXPECT_EQ(State(p_)->dwError, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_GT(State(p_)->dwJournalPos, before + 1 + 47 + 1 + 20) << "the failure came after the bitmap's header";
  EXPECT_LT(State(p_)->dwJournalPos, before + 180000) << "and before its last row";
  // Even a small blit must fail now, because the error stays in the job's state and later calls do
  // not try to write again.
  EXPECT_FALSE(BitBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 8, 8}, POINTL{0, 0})) << "a later blit";
  EXPECT_FALSE(SendPage(p_));
  EXPECT_FALSE(EndJob(p_));
  EXPECT_FALSE(HasTrailer(JournalFile()));
  EXPECT_NE(Lint(JournalFile()), "");
}

TEST_F(JfBlitTest, HostileRectanglesAreRefusedAndTheJournalStaysSound) {
  BitmapSurface src(16, 16, BMF_8BPP);
  const auto r = Job([&] {
    EXPECT_FALSE(StretchBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 8, 8}, RECTL{12, 0, 4, 8}));  // left > right
    EXPECT_FALSE(BitBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 8, 8}, POINTL{100, 100}));      // outside
    EXPECT_FALSE(BitBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 8, 8}, POINTL{-50, -50}));
    // The source has 16 columns and the blit starts at 12, so only 4 of the 8 requested ones
    // exist. The record is cut to that part, and the call succeeds.
    EXPECT_TRUE(BitBlt(src.get(), nullptr, nullptr, RECTL{0, 0, 8, 8}, POINTL{12, 12}));  // partly inside
    // A source over the readers' cap, refused before a byte of it is read.
    SURFOBJ huge = *src.get();
    // The copy claims 100,000 by 100,000 pixels while its bits are still those of a 16 by 16
    // surface, so reading rows before checking the size would run past the memory.
    huge.sizlBitmap = SIZEL{100000, 100000};
    huge.lDelta = 100000;
    // The refused calls before may have left an error code; clearing it ties the next check to
    // this call alone.
    SetLastError(0);
    EXPECT_FALSE(CopyBits(&huge, nullptr, RECTL{0, 0, 8, 8}, POINTL{0, 0}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  });
  const auto blits = OfType(*r, jl::JR_STRETCHDIB);
  // Of all the calls only the partly inside one leaves a record, and the refused ones add nothing
  // that would break the journal.
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0]->blit.source.width, 4);
  EXPECT_EQ(Lint(r->file), "");
}

}  // namespace
