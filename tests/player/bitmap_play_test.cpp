// Bitmap playback over the recording printer: palettes, the bitmaps rebuilt from their tiles at
// every depth, the monochrome road, blits without a source, and malformed bitmaps failing cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "finishing/journal/records.h"
#include "player/bitmaps.h"
#include "tests/player/bitmap_fixture.h"

namespace {

using namespace velq::test;
using velq::player::PlayerDib;

// COLORREF of an RGBQUAD-ordered DWORD (0x00RRGGBB).
uint32_t Ref(uint32_t quad) { return ((quad >> 16) & 0xFF) | (quad & 0xFF00) | ((quad & 0xFF) << 16); }

ByteVec RandomRow(std::mt19937& rng, size_t n) {
  ByteVec row(n);
  for (auto& b : row) b = static_cast<uint8_t>(rng());
  return row;
}

using BitmapTest = BitmapTraceTest;

TEST_F(BitmapTest, EveryDepthDrawsItsPixelsInTheirColours) {
  struct Case {
    const char* name;
    uint16_t bpp;
    bool topDown;
    std::vector<uint32_t> palette;  // empty: none
    std::vector<ByteVec> rows;      // stored order
    std::function<uint32_t(const ByteVec& row, int x)> colour;  // COLORREF of pixel x of a stored row
  };
  const std::vector<uint32_t> four = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456};
  std::vector<uint32_t> sixteen;
  for (uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x00101010u + 0x000102u);
  const Case cases[] = {
      {"8 bpp with a palette, top-down", 8, true, four, {{0, 1, 2}, {3, 2, 1}},
       [&](const ByteVec& r, int x) { return Ref(four[r[x]]); }},
      {"8 bpp without a palette: the grey ramp, bottom-up", 8, false, {}, {{0, 0x80, 0xFF}, {7, 0x40, 1}},
       [](const ByteVec& r, int x) { return r[x] * 0x010101u; }},
      {"4 bpp with sixteen colours", 4, true, sixteen, {{0x01, 0xF0}, {0xA5, 0x30}},
       [&](const ByteVec& r, int x) { return Ref(sixteen[(x & 1) ? r[x / 2] & 0xF : r[x / 2] >> 4]); }},
      {"24 bpp, blue green red", 24, false, {}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}},
       [](const ByteVec& r, int x) { return r[3 * x + 2] | (r[3 * x + 1] << 8) | (uint32_t{r[3 * x]} << 16); }},
      {"32 bpp, blue green red unused", 32, true, {},
       {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, {9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0}},
       [](const ByteVec& r, int x) { return r[4 * x + 2] | (r[4 * x + 1] << 8) | (uint32_t{r[4 * x]} << 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.bpp == 4 ? 4 : 3;
    ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
                JBitmap bm;
                bm.width = width;
                bm.height = c.topDown ? -2 : 2;
                bm.bpp = c.bpp;
                if (!c.palette.empty()) bm.paletteId = b.Palette(c.palette);
                bm.rows = c.rows;
                b.Blit(WholeBitmapBlit(bm, width, 2));
              }),
              0)
        << debug_;
    const auto blits = Blits();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(FieldOf(blits[0], "dst"), "10,20," + std::to_string(10 + width) + ",22");
    // The trace lists the top row first: a bottom-up bitmap's last stored row.
    EXPECT_EQ(FieldOf(blits[0], "px"), PixelList(width, 2, [&](int x, int y) {
                return c.colour(c.rows[c.topDown ? y : 1 - y], x);
              }));
  }
}

// A red/white 1-bit bitmap is red where its bits are 0, drawn at its size (through a monochrome
// device bitmap) and stretched (as a DIB).
TEST_F(BitmapTest, RedWhiteMonochromeIsRedWhereItsBitsAreZero) {
  const ByteVec rows[] = {{0xA0}, {0x50}};  // 1010 / 0101 of 4 pixels
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
                JBitmap bm;
                bm.width = 4;
                bm.height = -2;
                bm.bpp = 1;
                bm.paletteId = b.Palette({0x00FF0000, 0x00FFFFFF});
                bm.rows = {rows[0], rows[1]};
                b.Blit(WholeBitmapBlit(bm, 4 * scale, 2 * scale));
              }),
              0)
        << debug_;
    const auto blits = Blits();
    ASSERT_EQ(blits.size(), 1u);
    const std::string px = FieldOf(blits[0], "px");
    const std::string want =
        PixelList(4, 2, [&](int x, int y) { return (rows[y][0] >> (7 - x)) & 1 ? 0xFFFFFFu : 0x0000FFu; });
    EXPECT_EQ(px, want);
    // At its size it goes through a monochrome device bitmap; stretched, as a DIB.
    EXPECT_EQ(FieldOf(blits[0], "src").rfind(scale == 1 ? "fmt1:4x2:A0/50" : "fmt1:4x2", 0), 0u) << blits[0];
    EXPECT_EQ(blits[0].rfind(scale == 1 ? "ddi CopyBits" : "ddi StretchBlt", 0), 0u) << blits[0];
  }
}

// A red/white 1-bit pattern brush is red where its bits are 0 as well: its bitmap is a device
// bitmap of the printer DC in the palette's colours.
TEST_F(BitmapTest, RedWhitePatternBrushIsRedWhereItsBitsAreZero) {
  ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
              JBitmap bm;
              bm.width = 8;
              bm.height = 1;
              bm.bpp = 1;
              bm.paletteId = b.Palette({0x00FF0000, 0x00FFFFFF});
              bm.rows = {{0xF0}};
              JBlit blit;
              blit.rop = 0xF0F0;
              blit.brush = b.PatternBrush(bm);
              blit.dst = {5, 6, 16, 16};
              b.Blit(blit);
            }),
            0)
      << debug_;
  const auto blits = Blits();
  ASSERT_EQ(blits.size(), 1u);
  // Pixels 0-3 have bit 1 (white), 4-7 bit 0 (red), in the recording printer's own 24-bit
  // layout (red, green, blue bytes).
  std::string row;
  for (int x = 0; x < 8; ++x) row += x < 4 ? "FFFFFF" : "FF0000";
  EXPECT_EQ(FieldOf(blits[0], "bits"), "fmt5:8x1:" + row) << blits[0];
  EXPECT_EQ(FieldOf(blits[0], "rop4"), "0xF0F0");
}

TEST_F(BitmapTest, BlitsWithoutASourceUseTheirBrushAndOperation) {
  ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
              JBlit blit;
              blit.rop = 0xF0F0;  // PATCOPY
              blit.brush = 0x80000000u | 0x0000FF;
              blit.dst = {5, 6, 7, 8};
              b.Blit(blit);
              blit.rop = 0x5555;  // DSTINVERT
              blit.brush = 0;
              b.Blit(blit);
            }),
            0)
      << debug_;
  const auto blits = Blits();
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(FieldOf(blits[0], "trg"), "5,6,12,14");
  EXPECT_EQ(FieldOf(blits[0], "rop4"), "0xF0F0");
  EXPECT_NE(FieldOf(blits[0], "brush").find("0000FF"), std::string::npos) << blits[0];
  EXPECT_EQ(FieldOf(blits[1], "rop4"), "0x5555");
}

// A 1 x 100 PATCOPY of a solid brush on a page scaled down (2-up, upright and turned) becomes a
// line; at full size it stays a blit.
TEST_F(BitmapTest, HairlinesOnScaledPagesBecomeLines) {
  struct Case {
    const char* name;
    bool twoUp;
    uint16_t rotKind, rotPortrait;
    const char* call;
  } cases[] = {
      {"full size", false, 0, 0, "ddi BitBlt"},
      {"2-up", true, 2, 0, "ddi StrokePath"},
      {"2-up turned", true, 1, 2, "ddi StrokePath"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    JournalBuilder b = Builder();
    if (c.twoUp) {
      JJobFinish jf;  // 2 x 1, N-up
      jf.wRotKind = c.rotKind;
      jf.wRotPortrait = c.rotPortrait;
      b.JobFinish(jf);
    }
    b.BeginPage();
    JBlit blit;
    blit.rop = 0xF0F0;
    blit.brush = 0x80000000u | 0x0000FF;
    blit.dst = {100, 100, 1, 100};
    b.Blit(blit);
    b.EndPage();
    ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
    const auto blits = Blits();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rfind(c.call, 0), 0u) << blits[0];
  }
}

// The reader on its own: a journal with one blit, its record parsed, its bitmap rebuilt.
class ReaderTest : public BitmapTest {
 protected:
  // Builds the journal and rebuilds the blit's source; the reader's result.
  int32_t Read(const JBitmap& bm, PlayerDib& dib, std::vector<uint8_t>& image, bool withPalette = false,
               std::vector<uint32_t> colours = {}, uint32_t bitfields = 0) {
    JournalBuilder b = Builder();
    b.BeginPage();
    JBitmap source = bm;
    if (withPalette) source.paletteId = b.Palette(colours, bitfields);
    const uint32_t at = b.Blit(WholeBitmapBlit(source, 1, 1));
    b.EndPage();
    bytes_ = b.Build();
    g_ = std::make_unique<velq::player::PlayerGlobals>();
    velq::journal::ParseError e;
    EXPECT_TRUE(velq::journal::OpenJournal(velq::journal::Bytes(bytes_.data(), bytes_.size()), g_->journal, &e));
    const velq::journal::ParseContext ctx{g_->journal.bytes, &g_->journal.bitmapSizes};
    velq::journal::Record r;
    EXPECT_TRUE(velq::journal::ParseRecord(ctx, at, g_->journal.trailer.summaryPos, r, &e)) << e.detail;
    uint8_t* bits = nullptr;
    RECT src{};
    const int32_t result = velq::player::jfGetDIB(g_.get(), r.blit.source, &dib, &bits, &src);
    image.clear();
    if (bits != nullptr) {
      image.assign(bits, bits + dib.bmiHeader.biSizeImage);
      EXPECT_EQ(src.right, bm.width);
    }
    velq::player::jfFreeDIB(nullptr, bits);
    velq::player::FreePaletteList(g_.get());
    return result;
  }
  ByteVec bytes_;
  std::unique_ptr<velq::player::PlayerGlobals> g_;
};

// Bitmaps over several tiles at every depth decode to their rows, padded to four bytes; a 1-bit
// bitmap of 600 x 600 has 512-pixel tiles with 88-pixel right and lower edges.
TEST_F(ReaderTest, TiledBitmapsDecodeToTheirRows) {
  struct Case {
    uint16_t bpp;
    int32_t width, height;
  } cases[] = {{1, 600, 600}, {4, 300, -270}, {8, 513, 257}, {16, 260, -3}, {24, 300, 270}, {32, 257, -258}};
  std::mt19937 rng(48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    JBitmap bm;
    bm.width = c.width;
    bm.height = c.height;
    bm.bpp = c.bpp;
    const int rows = c.height < 0 ? -c.height : c.height;
    const size_t rowBytes = (size_t{c.bpp} * c.width + 7) / 8, stride = (rowBytes + 3) / 4 * 4;
    // Rows with runs as well as noise, so that rows repeat their neighbours in places.
    for (int y = 0; y < rows; ++y) bm.rows.push_back(y % 3 == 1 ? bm.rows.back() : RandomRow(rng, rowBytes));
    PlayerDib dib{};
    std::vector<uint8_t> image;
    ASSERT_EQ(Read(bm, dib, image), 0) << g_->errorRule;
    EXPECT_EQ(dib.bmiHeader.biHeight, c.height);
    EXPECT_EQ(dib.bmiHeader.biBitCount, c.bpp);
    ASSERT_EQ(image.size(), stride * static_cast<size_t>(rows));
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
      wrong += std::memcmp(image.data() + stride * static_cast<size_t>(y), bm.rows[static_cast<size_t>(y)].data(),
                           rowBytes) != 0;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ReaderTest, ColourTablesFromPalettesOrTheGreyRamp) {
  JBitmap bm;
  bm.width = 2;
  bm.height = 1;
  PlayerDib dib{};
  std::vector<uint8_t> image;
  // Without a palette, 8 bits: the 256-step grey ramp.
  bm.bpp = 8;
  bm.rows = {{0, 1}};
  ASSERT_EQ(Read(bm, dib, image), 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(dib.bmiColors[i].rgbRed, i);
    EXPECT_EQ(dib.bmiColors[i].rgbBlue, i);
  }
  // A bit-field palette on 16 bits: BI_BITFIELDS and its three masks.
  bm.bpp = 16;
  bm.rows = {{0, 1, 2, 3}};
  ASSERT_EQ(Read(bm, dib, image, true, {0xF800, 0x07E0, 0x001F}, 1), 0) << g_->errorRule;
  EXPECT_EQ(dib.bmiHeader.biCompression, BI_BITFIELDS);
  uint32_t masks[3];
  std::memcpy(masks, dib.bmiColors, sizeof masks);
  EXPECT_EQ(masks[0], 0xF800u);
  EXPECT_EQ(masks[1], 0x07E0u);
  EXPECT_EQ(masks[2], 0x001Fu);
  // A palette longer than the table fills the table and no more.
  std::vector<uint32_t> many(300);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = i;
  bm.bpp = 1;
  bm.rows = {{0x40}};
  ASSERT_EQ(Read(bm, dib, image, true, many), 0);
  EXPECT_EQ(dib.bmiHeader.biClrUsed, 2u);
  EXPECT_EQ(dib.bmiColors[1].rgbBlue, 1);
  EXPECT_EQ(dib.bmiColors[2].rgbBlue, 0);  // beyond the 1-bit table: untouched
}

// The row codings' edge cases, given as encoded data: the tile's previous row is XOR-ed or added
// to.
TEST_F(ReaderTest, RowCodingsOfTheTiles) {
  struct Case {
    const char* name;
    uint16_t bpp;
    int32_t width, height;
    ByteVec encoded;
    std::vector<ByteVec> rows;
  };
  ByteVec row129(129);
  for (size_t i = 0; i < row129.size(); ++i) row129[i] = static_cast<uint8_t>(i * 7);
  ByteVec lit129 = {0x7F};  // 128 literal bytes, then one
  lit129.insert(lit129.end(), row129.begin(), row129.begin() + 128);
  lit129.push_back(0x00);
  lit129.push_back(row129[128]);
  ByteVec inverted = row129;
  for (auto& v : inverted) v = static_cast<uint8_t>(~v);
  ByteVec twoRows = lit129;
  twoRows.push_back(0x80);
  twoRows.push_back(0xFF);
  const Case cases[] = {
      {"0x80 0xFF inverts a 129-byte row", 8, 129, -2, twoRows, {row129, inverted}},
      {"a literal d and a 0xC0 run of n give n + 1 bytes of d", 24, 2, 1, {0x00, 0x09, 0xC4}, {{9, 9, 9, 9, 9, 9}}},
      {"4-bit deltas, low nibble first, and a lone delta", 24, 1, 1, {0x41, 0x21, 0x8F}, {{1, 3, 2}}},
      {"a run of zero leaves the row above", 1, 16, 2, {0x01, 0x5A, 0xA5, 0xFF, 0x00}, {{0x5A, 0xA5}, {0x5A, 0xA5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JBitmap bm;
    bm.width = c.width;
    bm.height = c.height;
    bm.bpp = c.bpp;
    bm.encoded = c.encoded;
    PlayerDib dib{};
    std::vector<uint8_t> image;
    ASSERT_EQ(Read(bm, dib, image), 0) << g_->errorRule;
    const size_t rowBytes = c.rows[0].size(), stride = (rowBytes + 3) / 4 * 4;
    for (size_t y = 0; y < c.rows.size(); ++y)
      EXPECT_EQ(ByteVec(image.begin() + static_cast<std::ptrdiff_t>(y * stride),
                        image.begin() + static_cast<std::ptrdiff_t>(y * stride + rowBytes)),
                c.rows[y])
          << "row " << y;
  }
}

// Malformed bitmaps and palettes fail the job with 1 and name their fault.
TEST_F(BitmapTest, MalformedBitmapsFailCleanly) {
  struct Case {
    const char* name;
    std::function<void(JournalBuilder&, JBitmap&)> spoil;
    const char* rule;
  };
  const Case cases[] = {
      {"a truncated tile", [](JournalBuilder&, JBitmap& bm) { bm.encoded = ByteVec{0x02, 1, 2, 3}; }, "bitmap.short"},
      {"a run past its row", [](JournalBuilder&, JBitmap& bm) { bm.encoded = ByteVec{0x80, 0xFF}; }, "bitmap.overrun"},
      {"a literal past its row",
       [](JournalBuilder&, JBitmap& bm) { bm.encoded = ByteVec{0x05, 1, 2, 3, 4, 5, 6, 0x03, 1, 2, 3, 4}; },
       "bitmap.overrun"},
      {"a palette id that names another record",
       [](JournalBuilder& b, JBitmap& bm) { bm.paletteId = b.HatchBrush(0, 0xFFFFFF, 1); }, "palette.missing"},
      {"a palette id past the pages", [](JournalBuilder&, JBitmap& bm) { bm.paletteId = 0x7FFFFFF0; },
       "palette.reference"},
      {"bit-field masks for 8 bits",
       [](JournalBuilder& b, JBitmap& bm) { bm.paletteId = b.Palette({0xF800, 0x07E0, 0x001F}, 1); },
       "palette.bitfields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlayPage([&](JournalBuilder& b) {
                JBitmap bm;
                bm.width = 4;
                bm.height = 2;
                bm.bpp = 8;
                bm.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
                c.spoil(b, bm);
                b.Blit(WholeBitmapBlit(bm, 4, 2));
              }),
              1);
    EXPECT_NE(debug_.find(c.rule), std::string::npos) << debug_;
  }
}

}  // namespace
