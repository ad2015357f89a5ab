// The journal format: the builder meets the fixtures byte for byte and the lint passes them; the
// codec vectors decode to their inputs; tile geometry; record 4's optional parts.
#include <gtest/gtest.h>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/path.h"
#include "finishing/journal/records.h"
#include "tests/finishing/journal_fixtures.h"
#include "platform/base/errors.h"
#include "tests/support/journal_lint.h"

namespace {

using namespace velq::journal;
using velq::test::HexBytes;
using velq::test::JournalBuilder;
using ByteVec = std::vector<uint8_t>;

// Each side checks the other: the fixtures are literal bytes, while the builder lays out records,
// summary and trailer from values. The sizes come first, so that a missing or extra byte shows as
// a number before the full comparison. F1 is 251 bytes of record 1, one byte for the page, a
// 33-byte summary entry, 79 bytes of record 4 and a 24-byte trailer, 388 in all; F2 adds the
// 30-byte path record.
TEST(JournalFixtures, BuilderMeetsF1AndF2ByteForByte) {
  JournalBuilder b1, b2;
  const ByteVec f1 = BuildF1(b1).Build(), f2 = BuildF2(b2).Build();
  EXPECT_EQ(f1.size(), 388u);
  EXPECT_EQ(f2.size(), 418u);
  EXPECT_EQ(f1, velq::test::FixtureF1());
  EXPECT_EQ(f2, velq::test::FixtureF2());
}

// A journal may start after other bytes in the same file. The positions in its trailer count from
// the journal's own start, so F1's bytes are the same at offset 0 and at offset 1000.
TEST(JournalFixtures, StrictLintPassesF1F2AndF1AtOffset1000) {
  ByteVec tail(1000, 0xA5);
  const ByteVec f1 = velq::test::FixtureF1();
  tail.insert(tail.end(), f1.begin(), f1.end());
  JournalBuilder prefixed;
  prefixed.Prefix(ByteVec(1000, 0xA5));
  EXPECT_EQ(BuildF1(prefixed).Build(), tail);
  for (const ByteVec& file : {f1, velq::test::FixtureF2(), tail}) {
    EXPECT_EQ(velq::test::JournalLint(file, true), "");
    EXPECT_EQ(velq::test::JournalLint(file, false), "");
  }
  Journal j;
  // The trailer is the last 24 bytes and ends with the journal's length. Here the file has 1388
  // bytes and the length is 388, which puts the base at 1000. The job finish position stays 285,
  // as in F1 alone.
  ASSERT_TRUE(OpenJournal(tail, j, nullptr));
  EXPECT_EQ(j.base, 1000u);
  EXPECT_EQ(j.trailer.jobFinishPos, 285u);
}

TEST(JournalFixtures, F2ParsesToItsRectangle) {
  const ByteVec f2 = velq::test::FixtureF2();
  Journal j;
  ASSERT_TRUE(OpenJournal(f2, j, nullptr));
  Record rec;
  // Record 1 ends at 251, so the first page record starts there. The path record takes 30 bytes
  // and ends at 281, where the page's closing byte 0x05 stands, one byte before the summary at
  // 282. The size table may be null because this record carries no bitmap.
  ASSERT_TRUE(ParseRecord({j.bytes, nullptr}, 251, j.trailer.summaryPos, rec, nullptr));
  EXPECT_EQ(rec.type, JR_STROKEANDFILL);
  EXPECT_EQ(rec.end, 281u);
  EXPECT_EQ(rec.path.brush, 0x800000FFu);
  std::vector<Subpath> subs;
  ASSERT_TRUE(DecodePath(rec.path.path.data, subs, nullptr));
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].info.flags, 0x0B);
  // The group head 0x1a announces four points given as signed bytes in units of 16. The pairs
  // (100,100), (100,0), (0,100) and (-100,0) are deltas, each added to the point before:
  // 1600,1600, then 3200,1600, then 3200,3200, then 1600,3200.
  const std::vector<PathPoint> want = {{1600, 1600}, {3200, 1600}, {3200, 3200}, {1600, 3200}};
  EXPECT_EQ(subs[0].points, want);
}

// Running sums of channel-delta codes: what a decoder leaves in a zero row.
ByteVec Sums(const ByteVec& codes) {
  ByteVec out;
  uint8_t sum = 0;
  // The sum wraps at 256, as channel arithmetic in a byte does. Codes 1, 2, 3, 0x40 give 1, 3, 6,
  // 0x46.
  for (uint8_t c : codes) out.push_back(sum = static_cast<uint8_t>(sum + c));
  return out;
}

// In XOR rows a head h up to 0x7f is followed by h + 1 literal bytes, and a head from 0x80 repeats
// the next byte 257 - h times. So 300 equal bytes are 129 + 129 + 42, with 0xd7 = 215 as the last
// head. In delta rows 0xc0 + n stands for n + 1 zero codes, 0x40 + n for n + 1 nibbles with the
// low one first, 0x80 + v for the single code v, and a small head for h + 1 literal codes.
TEST(JournalCodecs, RowVectorsDecodeToTheirInputs) {
  ByteVec distinct, ones(65, 1);
  for (int i = 0; i <= 128; ++i) distinct.push_back(static_cast<uint8_t>(i));
  std::string distinctHex = "7f";
  // The high digit can be printed as a decimal number because i stays below 128, so i / 16 is at
  // most 7. The 129th value, 0x80, no longer fits the full literal group and follows as a group of
  // its own, "00 80".
  for (int i = 0; i < 128; ++i) distinctHex += " " + std::to_string(i / 16) + "0123456789abcdef"[i % 16];
  std::string onesHex = "7f";
  // Head 0x7f promises 64 nibbles, two to a byte, so 32 bytes of 0x11 carry them. The 65th one
  // needs the extra group "40 01".
  for (int i = 0; i < 32; ++i) onesHex += " 11";
  struct Case {
    const char* name;
    bool xorRow;
    ByteVec above, want;
    std::string encoded;
  } cases[] = {
      {"300 equal bytes", true, {}, ByteVec(300, 0x55), "80 55 80 55 d7 55"},
      {"a run of four", true, {}, {0x10, 0x10, 0x10, 0x10}, "fd 10"},
      {"a run of zeros, a literal", true, {}, {0, 0, 0, 1}, "fe 00 00 01"},
      {"no run below three", true, {}, {1, 2, 2}, "02 01 02 02"},
      {"130 equal bytes", true, {}, ByteVec(130, 7), "80 07 00 07"},
      {"129 distinct bytes", true, {}, distinct, distinctHex + " 00 80"},
      {"XOR into the row above", true, {1, 2, 3, 4}, {1, 2, 3, 5}, "fe 00 00 01"},
      {"first 24-bit row, one pixel", false, {}, {0x10, 0x20, 0x30}, "02 10 10 10"},
      {"the same pixel next row", false, {0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}, "c2"},
      {"two pixels of 50 50 50", false, {}, ByteVec(6, 0x50), "00 50 c4"},
      {"one zero", false, {}, Sums(ByteVec(1, 0)), "c0"},
      {"two zeros", false, {}, Sums(ByteVec(2, 0)), "c1"},
      {"64 zeros", false, {}, Sums(ByteVec(64, 0)), "ff"},
      {"65 zeros", false, {}, Sums(ByteVec(65, 0)), "ff c0"},
      {"128 zeros", false, {}, Sums(ByteVec(128, 0)), "ff ff"},
      {"129 zeros", false, {}, Sums(ByteVec(129, 0)), "ff ff c0"},
      {"nibbles then a literal", false, {}, Sums({1, 2, 3, 0x40}), "42 21 03 00 40"},
      {"single nibble form", false, {}, Sums({3, 0x40, 0x41}), "83 01 40 41"},
      {"65 ones", false, {}, Sums(ones), onesHex + " 40 01"},
      {"last zero stays literal", false, {}, Sums({0x40, 0x41, 0}), "02 40 41 00"},
      {"three codes pack literally", false, {}, Sums({0x40, 1, 2}), "02 40 01 02"},
      {"the other reading decodes too", false, {}, Sums({0x40, 1, 2}), "00 40 41 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec enc = HexBytes(c.encoded);
    // Both decoders work in place: the row passed in holds the row above and is changed into the
    // new one. The first row therefore starts as zeros, and its length tells the decoder how many
    // bytes to produce.
    ByteVec row = c.above.empty() ? ByteVec(c.want.size(), 0) : c.above;
    const RowResult r = c.xorRow ? UnpackXorRow(enc, row) : UnpackDeltaRow(enc, row);
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.overrun);
    // Complete alone would not notice encoded bytes left over after the row is full, and in an
    // image those bytes would be taken as the start of the next row.
    EXPECT_EQ(r.consumed, enc.size());
    EXPECT_EQ(row, c.want);
  }
}

// Two limits are kept apart in the result: overrun means that a group wanted to write past the
// row, while complete is false when the input ran out before the row was filled. In both cases the
// decoder stays within its buffers.
TEST(JournalCodecs, RowDecodersStopAtTheInputEndAndTheRowEnd) {
  ByteVec row(4, 0);
  // A literal group of five bytes into a row of four: cut at the row's end.
  RowResult r = UnpackXorRow(HexBytes("04 01 02 03 04 05"), row);
  EXPECT_TRUE(r.overrun);
  EXPECT_EQ(row, (ByteVec{1, 2, 3, 4}));
  // A run of 129 into four bytes: the row stays intact and the run is cut.
  row.assign(4, 0);
  r = UnpackXorRow(HexBytes("80 ff"), row);
  EXPECT_TRUE(r.overrun);
  EXPECT_EQ(row, ByteVec(4, 0xff));
  // Input that ends inside the row.
  row.assign(4, 0);
  r = UnpackXorRow(HexBytes("03 01 02"), row);
  EXPECT_FALSE(r.complete);
  // All three input bytes count as consumed, the head and the two literals that were there,
  // although the head promised four.
  EXPECT_EQ(r.consumed, 3u);
  row.assign(4, 0);
  r = UnpackDeltaRow(HexBytes("43 21"), row);  // four nibbles promised, two given
  EXPECT_FALSE(r.complete);
  r = UnpackDeltaRow(HexBytes("ff"), row);  // 64 zero codes into four bytes
  EXPECT_TRUE(r.overrun);
  // An inverting run over a 129-byte row.
  ByteVec wide(129, 0x0f);
  // A run may also cover the whole row with one group: 0x80 repeats 129 times, and 0x0f XOR 0xff
  // is 0xf0.
  r = UnpackXorRow(HexBytes("80 ff"), wide);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(wide, ByteVec(129, 0xf0));
}

// In a group head the upper five bits hold the point count less one, so 0xf8 means 32 points and a
// 33rd needs a second group. Bits 1 and 2 choose nibbles, bytes, words or dwords. With bit 0 clear
// the deltas are in units of 16, with it set they are taken as they are: "02 f8 00" is -8 * 16 =
// -128, "03 38 00" is 56. A nibble pair has x in the low half, so 0x12 is (32, 16).
TEST(JournalCodecs, PointGroupVectorsDecodeToTheirDeltas) {
  std::string thirtyThree = "f8";
  for (int i = 0; i < 32; ++i) thirtyThree += " 01";
  struct Case {
    const char* name;
    std::string groups;
    std::vector<PathPoint> deltas;
  } cases[] = {
      {"full precision bytes", "03 38 00", {{56, 0}}},
      {"whole-unit nibble", "00 12", {{32, 16}}},
      {"three groups", "00 12 03 38 00 00 11", {{32, 16}, {56, 0}, {16, 16}}},
      {"m = 8 needs bytes", "02 f8 00", {{-128, 0}}},
      {"33 points in two groups", thirtyThree + " 00 01", std::vector<PathPoint>(33, {16, 0})},
      {"words and dwords", "05 00 80 ff 7f 07 00 00 01 00 ff ff ff ff", {{-32768, 32767}, {65536, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One subpath without a begin point holding the groups: head with a DWORD count n - 1.
    ByteVec data = {0x06};
    // The count is stored as the number of points less one, because without a begin point a stored
    // c stands for c + 1 points. It is written low byte first.
    const uint32_t count = static_cast<uint32_t>(c.deltas.size() - 1);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(count >> (8 * i)));
    const ByteVec g = HexBytes(c.groups);
    data.insert(data.end(), g.begin(), g.end());
    std::vector<Subpath> subs;
    ASSERT_TRUE(DecodePath(data, subs, nullptr));
    ASSERT_EQ(subs.size(), 1u);
    std::vector<PathPoint> want;
    PathPoint at;
    // The encoded values are deltas, but the decoder returns positions, so the expected points are
    // running sums from (0, 0). For "three groups" they are (32, 16), (88, 16) and (104, 32).
    for (const PathPoint& d : c.deltas) want.push_back(at = {at.x + d.x, at.y + d.y});
    EXPECT_EQ(subs[0].points, want);
  }
}

// Bit 0 of a subpath head says that a flags byte follows. Bits 1 and 2 give the size of the count:
// 0 keeps it in the head's upper bits, 1 uses a byte, 3 a DWORD. A count c gives c + 1 points, or
// 3 * (c + 1) for a Bezier, and a begin flag adds one. The all-ones DWORD acts as -1, which leaves
// just the begin point, or nothing at all.
TEST(JournalCodecs, SubpathsCountsAndTheirResets) {
  std::vector<Subpath> subs;
  // A lone move-to of (160, 160), flags begin + end.
  ASSERT_TRUE(DecodePath(HexBytes("07 03 ff ff ff ff 02 0a 0a"), subs, nullptr));
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].info.total, 1u);
  EXPECT_EQ(subs[0].points, (std::vector<PathPoint>{{160, 160}}));
  // No points at all: no group follows.
  ASSERT_TRUE(DecodePath(HexBytes("06 ff ff ff ff"), subs, nullptr));
  EXPECT_TRUE(subs[0].points.empty());
  // A Bezier subpath with c = 0: begin point and three control points; then a subpath that
  // continues (no begin) and one that begins a new figure, reset to (0, 0).
  ASSERT_TRUE(DecodePath(HexBytes("01 11 1a 01 01 01 00 01 00 01 00"   // head 0x01, c inline 0
                                  "00 00 11"                             // continue: one point
                                  "03 01 00 0a 02 02 02 02"),            // begin, BYTE count 0: two points
                         subs, nullptr));
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0].info.total, 4u);
  EXPECT_EQ(subs[0].points.back(), (PathPoint{64, 16}));
  // The continuing subpath adds its delta (16, 16) to the last point of the one before: (64, 16)
  // becomes (80, 32). The next one begins a figure, so its first delta (32, 32) is counted from
  // the origin and not from (80, 32).
  EXPECT_EQ(subs[1].points, (std::vector<PathPoint>{{80, 32}}));
  EXPECT_EQ(subs[2].points, (std::vector<PathPoint>{{32, 32}, {64, 64}}));
  // Faults: a group longer than its subpath, data that ends early.
  PathError err;
  EXPECT_FALSE(DecodePath(HexBytes("00 08 11 11"), subs, &err));  // c = 0: one point, group of two
  // The count 5 asks for six points, but the only data left is one group head, 0x11, without its
  // deltas. In the next case even the DWORD count is cut after two bytes.
  EXPECT_FALSE(DecodePath(HexBytes("06 05 00 00 00 00 11"), subs, &err));
  EXPECT_FALSE(DecodePath(HexBytes("07 03 ff ff"), subs, &err));
}

// Tiles are numbered row by row from the left, and those at the right and bottom edges are cut to
// the image. The sides here are 256 pixels, but 512 at 1 bit per pixel. Row bytes are rounded up
// to a whole byte and not padded further: 5 pixels of 24 bits take 15 bytes, a single 4-bit pixel
// takes 1.
TEST(JournalCodecs, TileGeometry) {
  struct Case {
    uint32_t width, rows;
    unsigned bpp;
    uint64_t tiles;
    std::vector<std::array<uint32_t, 5>> want;  // x, y, width, height, row bytes
  } cases[] = {
      {600, 300, 8, 6,
       {{0, 0, 256, 256, 256}, {256, 0, 256, 256, 256}, {512, 0, 88, 256, 88},
        {0, 256, 256, 44, 256}, {256, 256, 256, 44, 256}, {512, 256, 88, 44, 88}}},
      {600, 600, 1, 4, {{0, 0, 512, 512, 64}, {512, 0, 88, 512, 11}, {0, 512, 512, 88, 64}, {512, 512, 88, 88, 11}}},
      {5, 1, 24, 1, {{0, 0, 5, 1, 15}}},
      {257, 1, 4, 2, {{0, 0, 256, 1, 128}, {256, 0, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    const BitmapShape shape{c.width, c.rows, c.bpp};
    const TileGrid grid = TileGridOf(shape);
    ASSERT_EQ(grid.count(), c.tiles);
    for (uint64_t n = 0; n < grid.count(); ++n) {
      const Tile t = TileAt(shape, grid, n);
      EXPECT_EQ((std::array<uint32_t, 5>{t.x, t.y, t.width, t.height, static_cast<uint32_t>(t.rowBytes)}), c.want[n])
          << c.width << "x" << c.rows << " tile " << n;
    }
  }
}

// Pixel rows of a test pattern: every byte a function of its place.
std::vector<ByteVec> Pattern(uint32_t width, uint32_t rows, unsigned bpp) {
  // Neighbouring bytes differ by 7 and the rows are shifted against each other, so equal bytes do
  // not simply run through the image. Values wrap at 256.
  std::vector<ByteVec> out(rows, ByteVec(RowBytes(bpp, width)));
  for (uint32_t y = 0; y < rows; ++y)
    for (size_t i = 0; i < out[y].size(); ++i) out[y][i] = static_cast<uint8_t>((i * 7 + y * 13) ^ (y / 3));
  return out;
}

TEST(JournalCodecs, BuilderBitmapsDecodeToTheirPixels) {
  // The sizes are signed because the height is negated below. They cover several tiles in both
  // directions, widths just past a tile edge (513 pixels at 4 bits), and images smaller than one
  // tile.
  for (const auto& [w, h, bpp] : std::vector<std::array<int32_t, 3>>{
           {600, 300, 8}, {600, 600, 1}, {300, 20, 24}, {70, 3, 16}, {33, 2, 32}, {513, 1, 4}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(bpp));
    velq::test::JBitmap bm;
    bm.width = w;
    // The negative height marks rows stored top first, as in a Windows DIB. This is why the
    // decoded image can be compared with bm.rows in order, without turning it over.
    bm.height = -h;
    bm.bpp = static_cast<uint16_t>(bpp);
    bm.rows = Pattern(static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<unsigned>(bpp));
    JournalBuilder b;
    velq::test::JBlit blit;
    blit.source = bm;
    b.Blit(blit);
    const ByteVec file = b.Build();
    ASSERT_EQ(velq::test::JournalLint(file, true), "");
    Journal j;
    ASSERT_TRUE(OpenJournal(file, j, nullptr));
    Record rec;
    // No page was begun, yet the blit still comes right after record 1, at 251. This time the
    // parser needs the bitmap sizes read by OpenJournal, and the records end where the bitmap list
    // starts.
    ASSERT_TRUE(ParseRecord({j.bytes, &j.bitmapSizes}, 251, j.trailer.bitmapListPos, rec, nullptr));
    ASSERT_TRUE(rec.blit.hasSource);
    const BitmapShape shape{static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<unsigned>(bpp)};
    ByteVec image;
    TileWalkResult r;
    ASSERT_TRUE(DecodeTiledImage(shape, rec.blit.source.data, image, &r, limits::kMaxBitmapBytes));
    EXPECT_EQ(r.consumed, rec.blit.source.data.size());
    ByteVec want;
    for (const ByteVec& row : bm.rows) want.insert(want.end(), row.begin(), row.end());
    EXPECT_EQ(image, want);
    // A cap below the image refuses it before anything is allocated.
    EXPECT_FALSE(DecodeTiledImage(shape, rec.blit.source.data, image, nullptr, want.size() - 1));
  }
}

// The optional fields are all filled in every case, so only the flags, and for the order tables
// also the kind, decide what is written. A part that is written but not read, or read but not
// written, would move the end of the record away from the trailer.
TEST(JournalRecords, JobFinishOptionalPartsAreReadAndSkippedExactly) {
  struct Case {
    const char* name;
    uint16_t flags, kind;
  } cases[] = {
      {"repeat count", 0x400, 1},
      {"order tables", 0x40, 4},
      {"order flag without kind 4", 0x40, 2},
      {"message text", 0x10, 1},
      {"message id wins over text", 0x18, 1},
      {"all of them", 0x450, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velq::test::JJobFinish jf;
    jf.wJobFinishFlags = c.flags;
    jf.wPageLayoutKind = c.kind;
    jf.wNupColumns = 3;
    jf.wNupRows = 2;
    jf.repeat = 7;
    jf.orderPortrait = {6, 5, 4, 3, 2, 1};
    jf.orderLandscape = {1, 2, 3, 4, 5, 6};
    jf.messageId = 15231;
    jf.messageText = {'H', 0, 'i', 0, 0, 0};
    JournalBuilder b;
    // This sets the values for record 4, which still lands after the page and the summary when the
    // journal is built, so it can be called before BuildF1 adds its page.
    b.JobFinish(jf);
    const ByteVec file = BuildF1(b).Build();
    EXPECT_EQ(velq::test::JournalLint(file, true), "");
    Journal j;
    ASSERT_TRUE(OpenJournal(file, j, nullptr));
    Record rec;
    ASSERT_TRUE(ParseRecord({j.bytes, nullptr}, j.trailer.jobFinishPos, j.trailerPos, rec, nullptr));
    EXPECT_EQ(rec.end, j.trailerPos);
    const JobFinish& got = rec.jobFinish;
    EXPECT_EQ(got.rec.wJobFinishFlags, c.flags);
    EXPECT_EQ(got.rec.wNupColumns, 3);
    // The test never sets this angle; 270 is the builder's default, the "0e 01" in the fixtures.
    EXPECT_EQ(got.rec.wAngleLandscape, 270);
    EXPECT_EQ(got.hasRepeat, (c.flags & 0x400) != 0);
    if (got.hasRepeat) {
      EXPECT_EQ(got.repeat, 7u);
    }
    EXPECT_EQ(got.hasOrder, (c.flags & 0x40) != 0 && c.kind == 4);
    if (got.hasOrder) {
      // The tables have no count of their own in the expectations: 3 columns by 2 rows give 6
      // cells. Each cell is a 32-bit value, so offset 20 is the sixth.
      EXPECT_EQ(got.orderCells, 6u);
      EXPECT_EQ(Le32(got.orderPortrait.data()), 6u);
      EXPECT_EQ(Le32(got.orderLandscape.data() + 20), 6u);
    }
    EXPECT_EQ(got.hasMessageId, (c.flags & 0x08) != 0);
    EXPECT_EQ(got.hasMessageText, (c.flags & 0x18) == 0x10);
    if (got.hasMessageText) {
      // Six bytes are "Hi" in UTF-16 with its terminating zero, which counts as part of the text.
      EXPECT_EQ(got.messageText.size(), 6u);
    }
  }
}

// Beginning a page closes the one before, and Build closes the last, so three empty pages are
// three single bytes at 251, 252 and 253.
TEST(JournalRecords, PageSummaryCarriesTheDevmodeInForce) {
  JournalBuilder b;
  b.BeginPage(9, 1);
  b.BeginPage(5, 2, velq::test::MarkedDevmode(5, 2));
  b.BeginPage(5, 2);
  const ByteVec file = b.Build();
  Journal j;
  ASSERT_TRUE(OpenJournal(file, j, nullptr));
  std::vector<SummaryPage> pages;
  uint64_t end = 0;
  ASSERT_TRUE(ReadPageSummary(j, pages, &end, nullptr));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(end, j.trailer.jobFinishPos);
  EXPECT_EQ(pages[0].resetPos, 0u);
  // The new DEVMODE is stored in the summary itself, after the 33-byte entry of page 1 and before
  // the entry of page 2. Page 3 brings none and inherits that position and its contents, while 0
  // on page 1 means that no reset has happened yet.
  EXPECT_EQ(pages[1].resetPos, j.trailer.summaryPos + 33);
  EXPECT_EQ(pages[2].resetPos, pages[1].resetPos);
  EXPECT_EQ(Le16(pages[2].resetDevmode.data() + devmode::kPaperSize), 5);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].entry.pageNo, i + 1);
    EXPECT_EQ(pages[i].entry.pos, 251 + i);
    EXPECT_EQ(pages[i].entry.length, 1u);
  }
}

TEST(JournalRecords, AFailedReadSetsTheLastError) {
  SetLastError(0);
  Journal j;
  ParseError err;
  // 23 bytes are one short of the 24-byte trailer, so the size rule must fail before any field is
  // read.
  EXPECT_FALSE(OpenJournal(ByteVec(23, 0), j, &err));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(err.rule, "trailer.size");
  // Cleared again, since otherwise the error left by OpenJournal would satisfy the next check even
  // if ParseRecord set nothing.
  SetLastError(0);
  Record rec;
  const ByteVec unknown = {99};
  EXPECT_FALSE(ParseRecord({unknown, nullptr}, 0, 1, rec, &err));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(err.rule, "record.unknown");
}

TEST(JournalBytes, WriterAndReaderAreLittleEndianAndBounded) {
  ByteVec buf;
  le::Writer w(buf);
  w.U8(0x01);
  w.U16(0x0302);
  w.U32(0x07060504);
  w.I32(-2);
  w.F32(1.5f);
  EXPECT_TRUE(w.PatchU32(1, 0xAABBCCDD));
  // A patch must fit wholly inside the bytes already written. The buffer has 15 bytes, and four
  // bytes from offset 12 would need 16, so nothing is changed.
  EXPECT_FALSE(w.PatchU32(buf.size() - 3, 0));
  EXPECT_EQ(buf, HexBytes("01 dd cc bb aa 06 07 fe ff ff ff 00 00 c0 3f"));
  le::Reader r(buf);
  uint8_t b = 0;
  uint16_t h = 0;
  uint32_t d = 0;
  int32_t i = 0;
  // The three 16-bit reads cross the patched area: 0xccdd, 0xaabb, then 0x0706 from the untouched
  // end of the first U32. With the U8 and the I32 that makes 1 + 6 + 4 = 11 bytes, and the float's
  // four remain.
  ASSERT_TRUE(r.U8(b) && r.U16(h) && r.U16(h) && r.U16(h) && r.I32(i));
  EXPECT_EQ(h, 0x0706);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(r.remaining(), 4u);
  EXPECT_FALSE(r.Skip(5));
  Bytes part;
  EXPECT_FALSE(r.Take(5, part));
  EXPECT_EQ(r.pos(), 11u);  // a refused read leaves the position
  EXPECT_TRUE(r.U32(d));
  EXPECT_EQ(LeF32(buf.data() + 11), 1.5f);
  EXPECT_FALSE(r.U8(b));
  // Seeking one past the buffer's end is refused, just like a read there.
  EXPECT_FALSE(r.Seek(buf.size() + 1));
}

TEST(JournalRecords, NamesOfTheTable) {
  EXPECT_EQ(RecordName(1), "JR_DOCHEAD");
  EXPECT_EQ(RecordName(13), "JR_DESTROYOBJECT");
  EXPECT_EQ(RecordName(41), "JR_WRITEDEV");
  // The type numbers have gaps. For a number without a record the name is empty, which lets
  // callers tell it from a known type.
  for (unsigned t : {6u, 9u, 18u, 19u, 21u, 27u, 32u, 38u, 42u, 255u}) EXPECT_TRUE(RecordName(t).empty()) << t;
}

}  // namespace
