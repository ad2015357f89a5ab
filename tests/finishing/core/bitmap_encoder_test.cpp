// The bitmap encoder in stream mode: every format, both row orders, whole and partial sources and
// widths around the tile sizes, decoded back through the format library's tile walk and compared
// with the source pixels; the header, the tile geometry, the size list, RLE pass-through and the
// refusals of unusable surfaces.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "finishing/core/jf_bitmap.h"
#include "finishing/journal/bitmap.h"
#include "finishing/journal/le.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/ddi_builders.h"

namespace velq::finishing::test {
namespace {

using Bytes = std::vector<BYTE>;
using velq::test::BitmapSurface;
using velq::test::PaletteBuilder;
using velq::test::XlateBuilder;

// These fields occupy the first 20 bytes of an encoded bitmap, in this order and without gaps. The
// tile or RLE data starts at byte 20, which is why the tests skip that many bytes.
struct Header {
  DWORD index, paletteId;
  LONG width, height;
  WORD bpp, compression;
};
// Reads at fixed offsets with no length check, so b must hold at least 20 bytes. Width and height
// are read as signed, because a negative height marks a top-down bitmap.
Header ReadHeader(const Bytes& b) {
  return Header{journal::Le32(b.data()), journal::Le32(b.data() + 4), journal::LeI32(b.data() + 8),
                journal::LeI32(b.data() + 12), journal::Le16(b.data() + 16), journal::Le16(b.data() + 18)};
}

// One JobFinishState serves all Encode calls of a test, so nBitmaps and the size list keep
// counting from one bitmap to the next, while each call gets a new stream.
class BitmapEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreHeapInit();
    st_ = std::make_unique<JobFinishState>();
  }
  // The size list belongs to the core heap and is returned there while st_ still holds its
  // pointer.
  void TearDown() override { CoreHeapFree(st_->lpBitmapSizes); }
  // The bitmap encoded into a stream of its own; EXPECTs success.
  Bytes Encode(SURFOBJ* pso, XLATEOBJ* pxlo, const RECTL* rect, DWORD paletteId = 0) {
    JfStream s;
    InitStream(&s, buffer_, sizeof buffer_);
    EXPECT_EQ(WriteBitmapData(nullptr, st_.get(), pso, pxlo, paletteId, &s, rect), 0u);
    // Copies the bytes out before the flush, because the next call starts a new stream on the same
    // buffer_.
    Bytes out(s.lpBuffer, s.lpBuffer + StreamLength(&s));
    EXPECT_EQ(StreamFlush(&s, nullptr, nullptr, TRUE), 0u);
    return out;
  }
  std::unique_ptr<JobFinishState> st_;
  BYTE buffer_[JF_STREAM_BUFFER_SIZE];
};

// Fills the whole stride, padding included. About one byte in four is random; the others follow a
// pattern that stays equal over nine bytes, so a row mixes short runs with noise.
void Fill(BitmapSurface& s, LONG cy, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
  for (LONG y = 0; y < cy; ++y) {
    BYTE* row = s.Row(y);
    // For y 2 and i 20 the pattern byte is 14 + 2 = 16. The cast to BYTE wraps larger sums.
    for (LONG i = 0; i < s.Stride(); ++i) row[i] = coin(rng) == 0 ? static_cast<BYTE>(byte(rng)) : BYTE(y * 7 + i / 9);
  }
}

// align is the number of pixels that share a byte, and 1 where a pixel fills whole bytes. The test
// rounds the left edge of a partial area down to it.
struct FormatCase {
  ULONG format;
  unsigned bpp;
  unsigned align;
};

TEST_F(BitmapEncoder, DecodedPixelsEqualTheSourceOverTheRecordedArea) {
  const FormatCase formats[] = {{BMF_1BPP, 1, 8}, {BMF_4BPP, 4, 2}, {BMF_8BPP, 8, 1},
                                {BMF_16BPP, 16, 1}, {BMF_24BPP, 24, 1}, {BMF_32BPP, 32, 1}};
  const PaletteBuilder rgb = PaletteBuilder::Rgb(), bgr = PaletteBuilder::Bgr();
  XlateBuilder same(rgb, rgb), swap(bgr, rgb);
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (const FormatCase& fc : formats) {
    for (LONG cx : {1, 2, 7, 8, 9, 255, 256, 257, 511, 512, 513, 600}) {
      for (bool topDown : {false, true}) {
        for (bool partial : {false, true}) {
          for (XLATEOBJ* pxlo : {static_cast<XLATEOBJ*>(nullptr), same.get(), swap.get()}) {
            // Widths divisible by 3 (9, 255, 513 and 600) get a single row, which covers the
            // one-row height rule; the others get 260 rows, just over 256.
            const LONG cy = cx % 3 == 0 ? 1 : 260;
            BitmapSurface s(cx, cy, fc.format, topDown);
            Fill(s, cy, rng);
            // For cx 256 and cy 260 this is left 86, top 65, right 205 and bottom 260.
            const RECTL rect{cx / 3 + 1, cy / 4, cx - cx / 5, cy};
            // Recording starts on a byte boundary. At 1 bpp a left edge of 86 becomes 80, so the
            // recorded width is 205 - 80 = 125 and not 119.
            const LONG left = partial ? rect.left - rect.left % static_cast<LONG>(fc.align) : 0;
            const LONG top = partial ? rect.top : 0;
            const LONG w = (partial ? rect.right : cx) - left, rows = cy - top;
            // Only width 1 gets here: its left and right edges are both 1.
            if (partial && rect.right <= rect.left) continue;  // an empty area: refused below
            const Bytes out = Encode(s.get(), pxlo, partial ? &rect : nullptr, 9);
            // An ASSERT, since ReadHeader would read past a shorter result.
            ASSERT_GE(out.size(), kBitmapHeaderBytes);
            const Header h = ReadHeader(out);
            SCOPED_TRACE(testing::Message() << fc.bpp << " bpp, " << cx << " x " << cy << (topDown ? " top-down" : "")
                                            << (partial ? " partial" : ""));
            // Encode has already counted the bitmap, so its index is one below the count.
            EXPECT_EQ(h.index, st_->nBitmaps - 1);
            EXPECT_EQ(h.paletteId, 9u);
            EXPECT_EQ(h.width, w);
            // The sign carries the row order, but a single row has none and keeps a positive
            // height.
            EXPECT_EQ(h.height, topDown && rows > 1 ? -rows : rows);
            EXPECT_EQ(h.bpp, fc.bpp);
            EXPECT_EQ(h.compression, 0u);
            // The listed size covers the data after the header, not the header itself.
            EXPECT_EQ(st_->lpBitmapSizes[h.index], out.size() - kBitmapHeaderBytes);
            const journal::BitmapShape shape{static_cast<uint32_t>(w), static_cast<uint32_t>(rows), fc.bpp};
            std::vector<uint8_t> image;
            journal::TileWalkResult res;
            ASSERT_TRUE(journal::DecodeTiledImage(shape, journal::Bytes(out.data() + 20, out.size() - 20), image, &res,
                                                  uint64_t{1} << 28));
            // The decoder must use up the data exactly; leftover bytes would fail here even if the
            // pixels were right.
            EXPECT_EQ(res.consumed, out.size() - kBitmapHeaderBytes);
            const uint64_t stride = journal::RowBytes(fc.bpp, static_cast<uint64_t>(w));
            // Only the RGB to RGB table at 24 bpp changes the stored bytes, swapping the first and
            // third of each pixel. With no table, or with the BGR to RGB one, they equal the
            // source.
            const bool reversed = fc.bpp == 24 && pxlo == same.get();
            for (LONG k = 0; k < rows; ++k) {
              // Bottom-up bitmaps are stored from the last source row upwards. With cy 260 and top
              // 65, stored row 0 is source row 259 and stored row 194 is source row 65.
              const LONG y = topDown ? top + k : cy - 1 - k;
              // The byte offset is exact because left was rounded to a whole byte above.
              const BYTE* src = s.Row(y) + journal::RowBytes(fc.bpp, static_cast<uint64_t>(left));
              Bytes want(src, src + stride);
              if (reversed)
                for (size_t p = 0; p + 2 < want.size(); p += 3) std::swap(want[p], want[p + 2]);
              const Bytes got(image.begin() + static_cast<ptrdiff_t>(k * stride),
                              image.begin() + static_cast<ptrdiff_t>((k + 1) * stride));
              ASSERT_EQ(got, want) << "stored row " << k;
            }
          }
        }
      }
    }
  }
}

// Tiles come left to right, then band by band. At 8 bpp, 600 pixels split into 256 + 256 + 88, and
// 300 rows make two bands, so the three widths appear twice. At 1 bpp a tile is 512 pixels wide:
// 64 bytes, then 88 pixels in 11 bytes.
TEST_F(BitmapEncoder, TileGeometry) {
  struct Case {
    LONG cx, cy;
    ULONG format;
    uint64_t tiles;
    std::vector<uint64_t> rowBytes;  // per tile
  };
  const Case cases[] = {
      {600, 300, BMF_8BPP, 6, {256, 256, 88, 256, 256, 88}},
      {600, 600, BMF_1BPP, 4, {64, 11, 64, 11}},
      {256, 256, BMF_24BPP, 1, {768}},
      {257, 1, BMF_32BPP, 2, {1024, 4}},
  };
  for (const Case& c : cases) {
    BitmapSurface s(c.cx, c.cy, c.format);
    std::mt19937 rng(3);
    Fill(s, c.cy, rng);
    const Bytes out = Encode(s.get(), nullptr, nullptr);
    const Header h = ReadHeader(out);
    // The shape is unsigned, so the sign that marks the row order is taken off the height first.
    const journal::BitmapShape shape{static_cast<uint32_t>(h.width), static_cast<uint32_t>(h.height < 0 ? -h.height : h.height),
                                     h.bpp};
    std::vector<uint64_t> seen;
    uint64_t end = 0;
    const journal::TileWalkResult r = journal::WalkTiles(
        shape, journal::Bytes(out.data() + 20, out.size() - 20), nullptr,
        [&](const journal::Tile& t, uint64_t offset, uint64_t size) {
          seen.push_back(t.rowBytes);
          // Each tile must start where the one before it ended, so the data has no gaps or
          // overlaps.
          EXPECT_EQ(offset, end);
          end = offset + size;
        });
    EXPECT_EQ(r.status, journal::TileStatus::Ok);
    EXPECT_EQ(r.tiles, c.tiles) << c.cx << " x " << c.cy;
    EXPECT_EQ(seen, c.rowBytes) << c.cx << " x " << c.cy;
    EXPECT_EQ(end, out.size() - kBitmapHeaderBytes);
  }
}

TEST_F(BitmapEncoder, AOneRowTopDownBitmapIsStoredWithHeightOne) {
  BitmapSurface s(40, 1, BMF_8BPP, true);
  EXPECT_EQ(ReadHeader(Encode(s.get(), nullptr, nullptr)).height, 1);
  BitmapSurface two(40, 2, BMF_8BPP, true);
  EXPECT_EQ(ReadHeader(Encode(two.get(), nullptr, nullptr)).height, -2);
}

TEST_F(BitmapEncoder, RleBitsGoThroughUnchangedAndAreListed) {
  struct Case {
    ULONG format;
    WORD bpp, compression;
  };
  Bytes bits{0x03, 0x04, 0x05, 0x06, 0x00, 0x00, 0x00, 0x01};
  for (const Case& c : {Case{BMF_8RLE, 8, 1}, Case{BMF_4RLE, 4, 2}}) {
    SURFOBJ so{};
    so.sizlBitmap = SIZEL{5, 2};
    so.iBitmapFormat = c.format;
    so.iType = STYPE_BITMAP;
    so.pvBits = bits.data();
    so.cjBits = static_cast<ULONG>(bits.size());
    // Taken before Encode, which raises the count; the second format therefore gets index 1.
    const DWORD index = st_->nBitmaps;
    const Bytes out = Encode(&so, nullptr, nullptr, 3);
    const Header h = ReadHeader(out);
    EXPECT_EQ(h.index, index);
    EXPECT_EQ(h.width, 5);
    EXPECT_EQ(h.height, 2);
    EXPECT_EQ(h.bpp, c.bpp);
    EXPECT_EQ(h.compression, c.compression);
    EXPECT_EQ(Bytes(out.begin() + 20, out.end()), bits);
    EXPECT_EQ(st_->lpBitmapSizes[index], bits.size());
  }
}

// The values differ from entry to entry, so one lost or moved while the list grows would show. The
// capacity runs ahead of the count: 128 places for 100 entries.
TEST_F(BitmapEncoder, TheSizeListGrowsAndKeepsItsEntries) {
  for (DWORD i = 0; i < 100; ++i) ASSERT_EQ(AddBitmapSize(st_.get(), i * 3), 0u);
  EXPECT_EQ(st_->nBitmaps, 100u);
  EXPECT_EQ(st_->nBitmapsMax, 128u);
  for (DWORD i = 0; i < 100; ++i) EXPECT_EQ(st_->lpBitmapSizes[i], i * 3);
}

TEST_F(BitmapEncoder, UnusableSurfacesAndEmptyAreasWriteNothing) {
  BitmapSurface s(64, 64, BMF_8BPP);
  // Copies only the SURFOBJ, so each case can alter its own copy while the pixels stay shared with
  // s.
  SURFOBJ base = *s.get();
  struct Case {
    const char* what;
    void (*mend)(SURFOBJ&);
    RECTL rect;
    bool useRect;
    DWORD error;
  };
  const Case cases[] = {
      {"left beyond right", [](SURFOBJ&) {}, {40, 0, 10, 64}, true, ERROR_INVALID_PARAMETER},
      {"rectangle outside the bitmap", [](SURFOBJ&) {}, {100, 100, 200, 200}, true, ERROR_INVALID_PARAMETER},
      {"rectangle left of the bitmap", [](SURFOBJ&) {}, {-300, -5, -10, 3}, true, ERROR_INVALID_PARAMETER},
      {"no bits", [](SURFOBJ& so) { so.pvScan0 = nullptr; }, {}, false, ERROR_INVALID_PARAMETER},
      {"a row step shorter than a row", [](SURFOBJ& so) { so.lDelta = 63; }, {}, false, ERROR_INVALID_PARAMETER},
      {"an unknown format", [](SURFOBJ& so) { so.iBitmapFormat = BMF_JPEG; }, {}, false, ERROR_INVALID_PARAMETER},
      {"a negative size", [](SURFOBJ& so) { so.sizlBitmap.cy = -64; }, {}, false, ERROR_INVALID_PARAMETER},
      {"larger than the cap",
       [](SURFOBJ& so) {
         // The row step is raised along with the width, so at 8 bpp it is not shorter than a row
         // and the case reaches the size cap, which has its own error code.
         so.sizlBitmap = SIZEL{0x7FFFFFFF, 0x7FFFFFFF};
         so.lDelta = 0x7FFFFFFF;
       },
       {},
       false,
       ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SURFOBJ so = base;
    c.mend(so);
    JfStream st;
    InitStream(&st, buffer_, sizeof buffer_);
    EXPECT_EQ(WriteBitmapData(nullptr, st_.get(), &so, nullptr, 0, &st, c.useRect ? &c.rect : nullptr), c.error)
        << c.what;
    EXPECT_EQ(StreamLength(&st), 0u) << c.what;
    EXPECT_EQ(st_->nBitmaps, 0u) << c.what;
    // A refusal is reported by the return value alone: the job state takes no error and no list
    // entry, so later bitmaps can still be recorded.
    EXPECT_EQ(st_->dwError, 0u) << c.what;
    StreamFlush(&st, nullptr, nullptr, TRUE);
  }
  // A source point inside the bitmap with a rectangle that runs past it records what is there.
  const RECTL past{60, 60, 200, 200};
  // The rectangle is cut to the 64 x 64 bitmap, which leaves 64 - 60 = 4 columns and rows.
  const Header h = ReadHeader(Encode(s.get(), nullptr, &past));
  EXPECT_EQ(h.width, 4);
  EXPECT_EQ(h.height, -4);  // top-down
}

}  // namespace
}  // namespace velq::finishing::test
