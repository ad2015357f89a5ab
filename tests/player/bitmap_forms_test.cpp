// The bitmap codings as the player reads them, over the recording printer: the row-coding
// vectors decoded to their rows, and journals whose bitmaps take every valid form at random
// drawing exactly what their plainest forms draw, on upright and turned pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "tests/finishing/journal_fixtures.h"
#include "tests/player/bitmap_fixture.h"

namespace {

using namespace velq::test;

// The colour a stored pixel shows: 8 bits without a palette on the grey ramp, 24 bits blue,
// green, red.
uint32_t ColourAt(unsigned bpp, const ByteVec& row, int x) {
  // A grey value fills all three channels: 0x41 gives 0x414141. In the 24-bit case the bytes 10 20
  // 30 (hex) give 0x102030, blue in the high byte.
  if (bpp == 8) return row[x] * 0x010101u;
  return row[3 * x + 2] | (row[3 * x + 1] << 8) | (uint32_t{row[3 * x]} << 16);
}

class BitmapFormsTest : public BitmapTraceTest {};

// The row vectors of the coders, as one-tile bitmaps with rows top-down. A vector whose codes do
// not fill whole pixels is completed by a literal or zero group.
TEST_F(BitmapFormsTest, RowVectorsDecodeToTheirRows) {
  // "hex" goes into the journal as it stands and "rows" is what must come out, so the reader is
  // checked against fixed bytes and not against the test's own encoder.
  struct Case {
    const char* name;
    uint16_t bpp;
    int32_t width;
    std::string hex;
    std::vector<ByteVec> rows;
  };
  // The 8-bit vectors show the control bytes: 0x7F starts a literal of 128 bytes, 0x80 a run of
  // 129 and 0xFD a run of 4. The 129 distinct values therefore need a second literal, "00 80", for
  // the last one. Rows after the first are XORed with the row above: 0x40 and a coded 0x01 give
  // 0x41.
  ByteVec distinct, literal = {0x7F};
  for (int i = 0; i <= 128; ++i) distinct.push_back(static_cast<uint8_t>(i));
  literal.insert(literal.end(), distinct.begin(), distinct.begin() + 128);
  std::string literalHex;
  // Hex6 gives six digits, of which the last two are the byte.
  for (uint8_t v : literal) literalHex += Hex6(v).substr(4) + " ";
  // 0x7F here heads a group of 64 nibbles, two to a byte, low nibble first. The 65th needs a group
  // of its own, "40 01", and "c0" is the zero that completes 66 codes.
  std::string nibbles65 = "7f ";
  for (int i = 0; i < 32; ++i) nibbles65 += "11 ";
  // 22 pixels, their three channels from f(channel, pixel).
  auto pixels22 = [](const std::function<uint8_t(int c, int x)>& f) {
    ByteVec row;
    for (int x = 0; x < 22; ++x)
      for (int c = 0; c < 3; ++c) row.push_back(f(c, x));
    return row;
  };
  const Case cases[] = {
      {"a run of 4 on the first row", 8, 4, "fd 10", {{0x10, 0x10, 0x10, 0x10}}},
      {"a literal changing the last byte of the row above", 8, 4, "03 10 20 30 40 fe 00 00 01",
       {{0x10, 0x20, 0x30, 0x40}, {0x10, 0x20, 0x30, 0x41}}},
      {"no run below 3", 8, 3, "02 01 02 02", {{1, 2, 2}}},
      {"130 equal bytes: a run of 129 and a literal", 8, 130, "80 07 00 07", {ByteVec(130, 7)}},
      {"129 distinct bytes: literals of 128 and 1", 8, 129, literalHex + "00 80", {distinct}},
      {"first row, one pixel", 24, 1, "02 10 10 10", {{0x10, 0x20, 0x30}}},
      {"the same pixel in the next row", 24, 1, "02 10 10 10 c2", {{0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}}},
      {"a literal d, then five zeros", 24, 2, "00 50 c4", {ByteVec(6, 0x50)}},
      {"one zero", 24, 1, "c0 01 07 00", {{0, 7, 7}}},
      {"two zeros", 24, 1, "c1 00 07", {{0, 0, 7}}},
      {"64 zeros", 24, 22, "ff 01 07 00", {pixels22([](int c, int x) { return c == 2 && x >= 20 ? 7 : 0; })}},
      {"65 zeros", 24, 22, "ff c0 00 07", {pixels22([](int c, int x) { return c == 2 && x == 21 ? 7 : 0; })}},
      {"129 zeros", 24, 43, "ff ff c0", {ByteVec(129, 0)}},
      {"a nibble group and a literal", 24, 2, "42 21 03 00 40 c1", {{1, 6, 0x46, 3, 0x46, 0x46}}},
      {"a single nibble and a literal", 24, 1, "83 01 40 41", {{3, 0x43, 0x84}}},
      {"65 nibbles", 24, 22, nibbles65 + "40 01 c0",
       {pixels22([](int c, int x) { return static_cast<uint8_t>(c == 2 && x == 21 ? 65 : 1 + x + 22 * c); })}},
      {"a zero that is the row's last code stays literal", 24, 1, "02 40 41 00", {{0x40, 0x81, 0x81}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = static_cast<int>(c.rows.size());
    ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
                JBitmap bm;
                bm.width = c.width;
                // A negative height marks the rows as top-down, so the coded order is also the
                // order of the expected pixel list.
                bm.height = -h;
                bm.bpp = c.bpp;
                bm.encoded = HexBytes(c.hex);
                b.Blit(WholeBitmapBlit(bm, c.width, h));
              }),
              0)
        << debug_;
    const auto blits = Blits();
    // The assertion must stop the test here, since blits[0] is read next.
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(FieldOf(blits[0], "px"),
              PixelList(c.width, h, [&](int x, int y) { return ColourAt(c.bpp, c.rows[static_cast<size_t>(y)], x); }));
  }
}

// The rows are plain packed pixels in stored order, also for the RLE pictures. A positive height
// means that the bottom row comes first, a negative one the top row.
struct Picture {
  const char* name;
  uint16_t bpp, compression;
  int32_t width, height;
  bool reversed;
  int paletteSize;  // 0: none
  std::vector<ByteVec> rows;
};

std::vector<Picture> Pictures() {
  // The fixed seed makes the pictures the same in every run. The generator is shared, so adding a
  // shape in the middle changes the rows of those after it.
  std::mt19937 rng(4848);
  const struct {
    const char* name;
    uint16_t bpp, compression;
    int32_t width, height;
    bool reversed;
    int paletteSize;
  } shapes[] = {
      {"1 bpp in 2 x 2 tiles", 1, 0, 600, 600, false, 2},
      {"4 bpp in 2 x 2 tiles, top-down", 4, 0, 300, -270, false, 16},
      {"8 bpp in 3 x 2 tiles", 8, 0, 520, 300, false, 0},
      {"24 bpp in 2 x 2 tiles", 24, 0, 300, 260, false, 0},
      {"24 bpp in 2 x 2 tiles, channels reversed, top-down", 24, 0, 270, -300, true, 0},
      {"16 bpp raw in 2 x 1 tiles", 16, 0, 260, 3, false, 0},
      {"32 bpp raw in 2 x 2 tiles, top-down", 32, 0, 257, -258, false, 0},
      {"RLE8", 8, 1, 600, 40, false, 256},
      {"RLE4", 4, 2, 601, 40, false, 16},
      {"small 8 bpp", 8, 0, 20, -10, false, 0},
      {"small 24 bpp, channels reversed", 24, 0, 12, 8, true, 0},
      {"small RLE8", 8, 1, 16, 12, false, 0},
      {"small RLE4", 4, 2, 15, 12, false, 16},
  };
  std::vector<Picture> out;
  for (const auto& s : shapes) {
    Picture p{s.name, s.bpp, s.compression, s.width, s.height, s.reversed, s.paletteSize, {}};
    // Rounded up to whole bytes, with no further padding: 601 pixels of 4 bits are 2404 bits,
    // hence 301 bytes with half a byte spare.
    const size_t rowBytes = (size_t{p.bpp} * static_cast<size_t>(p.width) + 7) / 8;
    p.rows = MixedBitmapRows(rng, rowBytes, p.height < 0 ? -p.height : p.height, p.compression != 0);
    out.push_back(std::move(p));
  }
  return out;
}

// The journal of one page drawing the pictures, in the plainest forms or at random from seed.
ByteVec PicturesJournal(JournalBuilder b, const std::vector<Picture>& pictures, std::optional<uint32_t> seed,
                        BitmapFormUse* use = nullptr) {
  // The builder comes by value, so the caller's stays unused and can begin the next journal with
  // the same head. The variety must be chosen before the first bitmap is added.
  if (seed) b.BitmapVariety(*seed);
  b.BeginPage();
  for (const Picture& p : pictures) {
    JBitmap bm;
    bm.width = p.width;
    bm.height = p.height;
    bm.bpp = p.bpp;
    bm.compression = p.compression;
    bm.reversed = p.reversed;
    bm.rows = p.rows;
    if (p.paletteSize != 0) {
      std::vector<uint32_t> colours;
      // Entry 1 is 0x2B4D67. The pixel check in the test below computes the same formula again, so
      // the two must change together.
      for (int i = 0; i < p.paletteSize; ++i) colours.push_back(static_cast<uint32_t>(i * 0x0B1D27 + 0x203040) & 0xFFFFFF);
      bm.paletteId = b.Palette(colours);
    }
    const int32_t rows = p.height < 0 ? -p.height : p.height;
    b.Blit(WholeBitmapBlit(bm, p.width, rows));
  }
  // Pattern brushes read their bitmaps the same way.
  for (const uint16_t bpp : {1, 8, 24}) {
    JBitmap bm;
    bm.width = 8;
    bm.height = 8;
    bm.bpp = bpp;
    bm.paletteId = bpp == 1 ? b.Palette({0x00FF0000, 0x00FFFFFF}) : 0;
    // Seeded by the depth and not by the journal's seed, so the plain and the varied journals hold
    // the same patterns.
    std::mt19937 rng(bpp);
    // Eight pixels of bpp bits make exactly bpp bytes a row.
    bm.rows = MixedBitmapRows(rng, size_t{bpp}, 8, false);
    JBlit blit;
    blit.rop = 0xF0F0;
    blit.brush = b.PatternBrush(bm);
    blit.dst = {40, 40, 16, 16};
    b.Blit(blit);
  }
  b.EndPage();
  ByteVec out = b.Build();
  // The forms are counted after Build and added to those of earlier journals.
  if (use != nullptr) use->Add(b.BitmapFormsUsed());
  return out;
}

TEST_F(BitmapFormsTest, EveryFormDrawsWhatThePlainestFormDraws) {
  const std::vector<Picture> pictures = Pictures();
  struct Page {
    const char* name;
    bool turned;
  } pages[] = {{"upright", false}, {"turned", true}};
  // Shared by both pages and all six seeds, because one journal alone need not hold every length.
  BitmapFormUse use;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    // The plain and varied journals of a page start from this one builder, so they differ in their
    // bitmap forms and not in their setup.
    JournalBuilder base = Builder();
    if (page.turned) {
      JJobFinish jf;  // 2 x 1, the pages turned
      jf.wRotKind = 1;
      jf.wRotPortrait = 2;
      base.JobFinish(jf);
    }
    ClearTrace();
    const ByteVec plain = PicturesJournal(base, pictures, std::nullopt);
    ASSERT_EQ(Play(Write(plain)), 0) << debug_;
    const std::vector<std::string> want = Blits();
    // Thirteen pictures and three pattern brushes give 16 calls. The count is asserted because the
    // lines are indexed by picture below.
    ASSERT_EQ(want.size(), pictures.size() + 3);
    // The expected list follows the upright picture, left to right and top row first, so it is
    // compared on the upright page.
    if (!page.turned) {
      // The small pictures' pixels, as the rows give them.
      for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // Above 512 pixels the trace holds a hash instead of the pixel list. Larger pictures are
        // still compared below, plain against varied.
        if (p.width * std::abs(p.height) > 512) continue;
        SCOPED_TRACE(p.name);
        const int h = std::abs(p.height);
        EXPECT_EQ(FieldOf(want[i], "px"), PixelList(p.width, h, [&](int x, int y) {
                    // y counts from the top. In a bottom-up picture of 12 rows, y = 0 is therefore
                    // stored row 11.
                    const ByteVec& row = p.rows[static_cast<size_t>(p.height < 0 ? y : h - 1 - y)];
                    if (p.bpp == 24)
                      return p.reversed ? row[3 * x] | (row[3 * x + 1] << 8) | (uint32_t{row[3 * x + 2]} << 16)
                                        : ColourAt(24, row, x);
                    // At 4 bits the even pixel is the high nibble of its byte and the odd one the
                    // low nibble.
                    const unsigned v = p.bpp == 4 ? (x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4) : row[x];
                    if (p.paletteSize == 0) return v * 0x010101u;
                    const uint32_t q = (v * 0x0B1D27u + 0x203040u) & 0xFFFFFF;
                    // Palette entries have red in the high byte and the trace has blue there, so
                    // the two are swapped: 0x2B4D67 shows as 0x674D2B.
                    return ((q >> 16) & 0xFF) | (q & 0xFF00) | ((q & 0xFF) << 16);
                  }));
      }
    }
    for (uint32_t seed : {1u, 100u, 200u, 300u, 400u, 500u}) {
      SCOPED_TRACE(seed);
      ClearTrace();
      const ByteVec varied = PicturesJournal(base, pictures, seed, &use);
      // If the journals were equal, the comparison below would prove nothing about other forms.
      EXPECT_NE(varied, plain);
      ASSERT_EQ(Play(Write(varied)), 0) << debug_;
      const std::vector<std::string> got = Blits();
      ASSERT_EQ(got.size(), want.size());
      // Whole trace lines are compared, so the rectangles and the other fields must agree as well
      // as the pixels.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << (i < pictures.size() ? pictures[i].name : "a pattern brush");
    }
  }
  // The journals held every length of every form.
  for (size_t n = 2; n <= 129; ++n) EXPECT_TRUE(use.xorRuns[n]) << "XOR run of " << n;
  for (size_t n = 1; n <= 128; ++n) EXPECT_TRUE(use.xorLiterals[n]) << "XOR literal of " << n;
  for (size_t n = 1; n <= 64; ++n) {
    EXPECT_TRUE(use.deltaLiterals[n]) << "delta literal of " << n;
    EXPECT_TRUE(use.deltaNibbles[n]) << "nibble group of " << n;
    EXPECT_TRUE(use.deltaZeros[n]) << "zero run of " << n;
  }
  EXPECT_TRUE(use.deltaSingle);
  // RLE lengths are sampled at the ends of the range, 255 being the most a count byte holds.
  for (size_t n : {1, 2, 3, 255}) EXPECT_TRUE(use.rleRuns[n]) << "RLE run of " << n;
  // Absolute runs start at 3, since 0, 1 and 2 are escapes in that position. Odd and even lengths
  // are both needed because the data is padded to 16 bits.
  for (size_t n : {3, 4, 5, 255}) EXPECT_TRUE(use.rleAbsolute[n]) << "RLE absolute run of " << n;
  EXPECT_TRUE(use.rleRowEndEarly);
  EXPECT_TRUE(use.rleBitmapEndEarly);
}

}  // namespace
