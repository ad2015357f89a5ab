// Bitmap headers, masks and pattern records from the journal that break a bound: each fails the
// job with 1 and names its fault, allocating nothing larger than the reader's cap.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;

class BitmapBoundsTest : public VectorTest {};

TEST_F(BitmapBoundsTest, BitmapsBeyondTheBoundsFailCleanly) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint16_t bpp;
    const char* rule;
  } cases[] = {
      {"8 bits of 70000 x 4000 exceed 256 MB", 70000, 4000, 8, "bitmap.size"},
      {"a height of INT_MIN", 1, INT_MIN, 1, "bitmap.size"},
      {"24 bits whose row alone passes 32 bits", 0x40000000, 2, 24, "bitmap.size"},
      {"a row as wide as the cap allows, one pixel too wide for a DIB", (1 << 20) + 1, 1, 1, "bitmap.dimensions"},
      {"a width of 0", 0, 4, 8, "bitmap.dimensions"},
      {"a height of 0", 4, 0, 8, "bitmap.dimensions"},
      {"2 bits per pixel", 4, 4, 2, "bitmap.bpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlayPage([&](JournalBuilder& b) {
                JBitmap bm;
                bm.width = c.width;
                bm.height = c.height;
                bm.bpp = c.bpp;
                bm.encoded = ByteVec{0x00, 0x00};
                JBlit blit;
                blit.dst = {0, 0, 4, 4};
                blit.src = {0, 0, 4, 4};
                blit.source = bm;
                b.Blit(blit);
              }),
              1);
    EXPECT_NE(debug_.find(c.rule), std::string::npos) << debug_;
  }
}

// A mask is a one-bit bitmap; one of another depth fails the blit.
TEST_F(BitmapBoundsTest, AMaskOfEightBitsFailsCleanly) {
  EXPECT_EQ(PlayPage([&](JournalBuilder& b) {
              JBitmap mask;
              mask.width = 2;
              mask.height = 1;
              mask.bpp = 8;
              mask.rows = {{1, 0}};
              JBlit blit;
              blit.rop = 0xAAF0;
              blit.brush = 0x80000000u;
              blit.dst = {0, 0, 2, 1};
              blit.mask = mask;
              b.Blit(blit);
            }),
            1);
  EXPECT_NE(debug_.find("blit.mask"), std::string::npos) << debug_;
  EXPECT_EQ(Drawing().size(), 0u);
}

// A pattern record's length must be its bitmap's header and data: longer or shorter fails the job
// before the next record is drawn; the length that agrees lets the next record be read and drawn.
TEST_F(BitmapBoundsTest, APatternRecordWhoseLengthDisagreesFailsCleanly) {
  for (const int delta : {0, 1, -1, 4}) {
    SCOPED_TRACE(delta);
    ClearTrace();
    JournalBuilder b = Builder();
    b.BeginPage();
    JBitmap bm;
    bm.width = 8;
    bm.height = 1;
    bm.bpp = 1;
    bm.rows = {{0xF0}};
    const uint32_t brush = b.PatternBrush(bm);
    JBlit blit;
    blit.rop = 0xF0F0;
    blit.brush = 0x80000000u | 0x00FF00;
    blit.dst = {5, 6, 7, 8};
    b.Blit(blit);
    b.EndPage();
    ByteVec bytes = b.Build();
    // The record: type, id, style, a byte, then the length.
    const size_t at = brush + 7;
    uint32_t length = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t{bytes[at + 3]} << 24);
    length += static_cast<uint32_t>(delta);
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
    EXPECT_EQ(Play(Write(bytes)), delta == 0 ? 0 : 1) << debug_;
    EXPECT_EQ(Drawing().size(), delta == 0 ? 1u : 0u);
    if (delta != 0) {
      EXPECT_NE(debug_.find("brush.length"), std::string::npos) << debug_;
    }
  }
}

}  // namespace
