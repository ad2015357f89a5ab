// The path encoder: the point-group and subpath vectors byte for byte, and random paths (lines,
// Beziers, closed and open figures, lone move-tos, long runs, coordinates at the ends of 28.4)
// decoded back through the format library's path decoder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "finishing/core/jf_draw.h"
#include "finishing/journal/path.h"
#include "platform/engine/objects.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/ddi_builders.h"

namespace velq::finishing::test {
namespace {

using Bytes = std::vector<BYTE>;

struct InRecord {
  FLONG flags;
  std::vector<POINTFIX> points;
};

class PathEncoder : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  // The records one after the other, the previous point carried on as the path writer does.
  Bytes Encode(const std::vector<InRecord>& records) {
    JfStream s;
    InitStream(&s, buffer_, sizeof buffer_);
    // Points are stored as differences from the one before. Each call starts from `last` and moves
    // it on, so one variable has to serve the whole sequence; a record with PD_BEGINSUBPATH is
    // measured from (0, 0) again.
    POINTFIX last{0, 0};
    for (const InRecord& r : records) {
      EXPECT_TRUE(EncodePathRecord(&s, r.flags, r.points.data(), static_cast<ULONG>(r.points.size()), &last));
    }
    // The bytes are read through s.lpBuffer, not buffer_, because a long path cannot fit the 64
    // bytes there, and they are copied out before the flush.
    Bytes out(s.lpBuffer, s.lpBuffer + StreamLength(&s));
    EXPECT_EQ(StreamFlush(&s, nullptr, nullptr, TRUE), 0u);
    return out;
  }
  BYTE buffer_[64];
};

std::string Hex(const Bytes& b) {
  std::string s;
  // Two hex digits, a space and the terminator.
  char t[4];
  for (BYTE v : b) {
    std::snprintf(t, sizeof t, "%02x ", v);
    s += t;
  }
  return s;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(PathEncoder, Vectors) {
  // Runs without flags after a (0, 0) start: the head is the count (points less one) alone.
  std::vector<POINTFIX> run33(33, POINTFIX{16, 0});
  // Each point lies one unit to the right of the last, so each is stored as 0x01. The count c = 32
  // no longer fits the head and follows 0x02 as a byte; 0xf8 then heads 32 points and 0x00 the
  // last one.
  for (size_t i = 1; i < run33.size(); ++i) run33[i].x = run33[i - 1].x + 16;
  // In the head byte, bit 0 says that a flags byte follows, bits 1 and 2 give the width of the
  // count, and the upper five bits hold a small count. The count is points less one without flags,
  // points less two in the begin records, and segments less one in the Bezier record, so a lone
  // move-to stores -1 as the DWORD 0xffffffff.
  struct Case {
    const char* name;
    std::vector<InRecord> records;
    // After the head come groups. A group byte holds its points less one in the upper five bits
    // and the storage form in the lower three. Form 0 packs whole units into nibbles with x low,
    // so (2, 1) is 0x12. Forms 2 and 4 are whole units in bytes and words, 3 and 5 are sixteenths
    // in bytes and words, and 7 is sixteenths in DWORDs.
    Bytes encoded;
  } cases[] = {
      {"(3.5, 0): full precision, bytes", {{0, {{56, 0}}}}, {0x00, 0x03, 0x38, 0x00}},
      {"(2, 1) units: whole units, a nibble", {{0, {{32, 16}}}}, {0x00, 0x00, 0x12}},
      {"three groups", {{0, {{32, 16}, {88, 16}, {104, 32}}}}, {0x10, 0x00, 0x12, 0x03, 0x38, 0x00, 0x00, 0x11}},
      {"-8 units needs bytes", {{0, {{-128, 0}}}}, {0x00, 0x02, 0xf8, 0x00}},
      {"33 points: a group of 32 and one of 1", {{0, run33}},
       Cat({{0x02, 0x20, 0xf8}, Bytes(32, 0x01), {0x00, 0x01}})},
      {"lone move-to", {{PD_BEGINSUBPATH | PD_ENDSUBPATH, {{160, 160}}}},
       {0x07, 0x03, 0xff, 0xff, 0xff, 0xff, 0x02, 0x0a, 0x0a}},
      {"the closed rectangle 100..200 as the engine enumerates it",
       {{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE,
         {{1600, 1600}, {3200, 1600}, {3200, 3200}, {1600, 3200}}}},
       {0x11, 0x0f, 0x1a, 0x64, 0x64, 0x64, 0x00, 0x00, 0x64, 0x9c, 0x00}},
      {"a whole-unit point joins a full-precision group of its width", {{0, {{257, 0}, {257 + 3200, 0}}}},
       {0x08, 0x0d, 0x01, 0x01, 0x00, 0x00, 0x80, 0x0c, 0x00, 0x00}},
      {"a whole-unit point narrower than the group opens a new one", {{0, {{8, 0}, {8 + 16, 16}}}},
       {0x08, 0x03, 0x08, 0x00, 0x00, 0x11}},
      {"a wider point closes the group", {{0, {{16, 0}, {16 + 16 * 8, 0}}}}, {0x08, 0x00, 0x01, 0x02, 0x08, 0x00}},
      {"words and DWORDs", {{0, {{16 * 200, -16 * 0x7FFF}, {16 * 200 + 0x8001, -16 * 0x7FFF}}}},
       {0x08, 0x04, 0xc8, 0x00, 0x01, 0x80, 0x07, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"a Bezier record after its begin record, the point carried on",
       {{PD_BEGINSUBPATH, {{16, 16}}}, {PD_BEZIERS | PD_ENDSUBPATH, {{32, 16}, {48, 16}, {48, 32}}}},
       {0x07, 0x01, 0xff, 0xff, 0xff, 0xff, 0x00, 0x11, 0x01, 0x12, 0x10, 0x01, 0x01, 0x10}},
      {"a new figure starts again from (0, 0)",
       {{PD_BEGINSUBPATH | PD_ENDSUBPATH, {{16, 16}, {32, 16}}}, {PD_BEGINSUBPATH | PD_ENDSUBPATH, {{16, 16}}}},
       {0x01, 0x03, 0x08, 0x11, 0x01, 0x07, 0x03, 0xff, 0xff, 0xff, 0xff, 0x00, 0x11}},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Encode(c.records)), Hex(c.encoded)) << c.name;
}

TEST_F(PathEncoder, CountWidths) {
  // c = 31 fits the head, 32 takes a BYTE, 256 a WORD, 65,536 a DWORD.
  for (size_t points : {32u, 33u, 257u, 65537u}) {
    // Identical points make each difference zero, so the records differ in their counts and not in
    // how wide a point is stored.
    std::vector<POINTFIX> pts(points, POINTFIX{0, 0});
    const Bytes b = Encode({{0, pts}});
    const uint64_t c = points - 1;
    // For 257 points c is 256, one more than a BYTE holds, which gives code 2, a WORD.
    const int width = c <= 31 ? 0 : c <= 255 ? 1 : c <= 0xFFFF ? 2 : 3;
    EXPECT_EQ((b[0] >> 1) & 3, width) << points;
    std::vector<journal::Subpath> sub;
    ASSERT_TRUE(journal::DecodePath(b, sub, nullptr)) << points;
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].points.size(), points);
  }
}

// Random figures through the decoder: the same points, flags and counts come back. Differences
// beyond 32 bits are stored modulo 2^32, so points are compared as 32-bit values.
TEST_F(PathEncoder, RandomPathsDecodeToTheSamePoints) {
  // The fixed seed repeats the same paths on each run, so a failing round can be reproduced.
  std::mt19937 rng(4106);
  // FIX values are sixteenths of a unit. A step between the two extreme kinds can reach
  // 0xFFFFFFE0, more than a signed 32-bit difference holds, which exercises the wrap-around.
  auto coord = [&](int kind) -> FIX {
    switch (kind) {
      case 0: return static_cast<FIX>(rng() % 64) - 32;                  // fractions near the origin
      case 1: return static_cast<FIX>(rng() % 4000) * 16 - 32000;       // whole units
      case 2: return static_cast<FIX>(0x7FFFFFF0 - (rng() % 64));        // near +2^27 units
      default: return static_cast<FIX>(-0x7FFFFFF0 + (rng() % 64));      // near -2^27 units
    }
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<InRecord> records;
    const int figures = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < figures; ++f) {
      const int runs = static_cast<int>(rng() % 4);  // 0: a lone move-to
      const FLONG close = rng() % 2 ? PD_CLOSEFIGURE : 0u;
      InRecord begin{PD_BEGINSUBPATH | PD_RESETSTYLE, {}};
      begin.points.push_back({coord(static_cast<int>(rng() % 4)), coord(static_cast<int>(rng() % 4))});
      if (runs == 0) begin.flags |= PD_ENDSUBPATH | close;
      for (int r = 0; r < runs; ++r) {
        const bool bezier = rng() % 2 != 0;
        // Bezier points must come in threes, here 3 to 36. Line runs of 1 to 70 points cross both
        // the 32-point limit of a group and the largest count the head holds.
        const size_t n = bezier ? 3 * (1 + rng() % 12) : 1 + rng() % 70;
        InRecord rec{bezier ? PD_BEZIERS : 0u, {}};
        if (r == runs - 1) rec.flags |= PD_ENDSUBPATH | close;
        // One kind of x serves the whole run while y picks a new kind for each point, so the width
        // needed changes within a run.
        const int kind = static_cast<int>(rng() % 4);
        for (size_t i = 0; i < n; ++i) rec.points.push_back({coord(kind), coord(static_cast<int>(rng() % 4))});
        if (r == 0 && rng() % 2) {
          // The begin point in the same record as the first run.
          rec.flags |= begin.flags;
          // The begin point goes in front of the run, so a Bezier record then holds 3n + 1 points.
          // Clearing `begin` keeps it from being pushed a second time below.
          rec.points.insert(rec.points.begin(), begin.points[0]);
          begin.points.clear();
        }
        if (!begin.points.empty()) records.push_back(begin);
        begin.points.clear();
        records.push_back(rec);
      }
      // Still filled only when there were no runs: the lone move-to.
      if (!begin.points.empty()) records.push_back(begin);
    }
    const Bytes data = Encode(records);
    std::vector<journal::Subpath> sub;
    journal::PathError error;
    ASSERT_TRUE(journal::DecodePath(data, sub, &error)) << error.what << " at " << error.offset;
    // The decoder gives one subpath per record, not per figure, so a figure of several runs comes
    // back as several entries.
    ASSERT_EQ(sub.size(), records.size()) << round;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(sub[i].info.flags, records[i].flags) << round << "/" << i;
      ASSERT_EQ(sub[i].points.size(), records[i].points.size()) << round << "/" << i;
      for (size_t k = 0; k < records[i].points.size(); ++k) {
        EXPECT_EQ(static_cast<int32_t>(sub[i].points[k].x), records[i].points[k].x) << round << "/" << i << "/" << k;
        EXPECT_EQ(static_cast<int32_t>(sub[i].points[k].y), records[i].points[k].y) << round << "/" << i << "/" << k;
      }
    }
  }
}

TEST_F(PathEncoder, EngineFiguresThroughTheEnumeration) {
  velq::test::PathBuilder path;
  path.Rectangle(RECTL{100, 100, 200, 200});
  path.MoveTo(velq::test::PtFx(5, 5)).BezierTo({81, 90}, velq::test::PtFx(7, 30), velq::test::PtFx(40, 2));
  path.LineTo({-3, 1000}).Close();
  JfStream s;
  InitStream(&s, buffer_, sizeof buffer_);
  // EncodePath returns 0 on success, whereas EncodePathRecord returns TRUE.
  ASSERT_EQ(EncodePath(&s, path.get()), 0u);
  const Bytes data(s.lpBuffer, s.lpBuffer + StreamLength(&s));
  StreamFlush(&s, nullptr, nullptr, TRUE);
  std::vector<journal::Subpath> sub;
  ASSERT_TRUE(journal::DecodePath(data, sub, nullptr));
  // The expected records come from enumerating the same path, so the test does not depend on how
  // the enumeration divides the figures.
  const std::vector<velq::test::PathRecord> want = velq::test::EnumeratePath(path.get());
  ASSERT_EQ(sub.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sub[i].info.flags, want[i].flags);
    ASSERT_EQ(sub[i].points.size(), want[i].points.size());
    for (size_t k = 0; k < want[i].points.size(); ++k) {
      EXPECT_EQ(sub[i].points[k].x, want[i].points[k].x);
      EXPECT_EQ(sub[i].points[k].y, want[i].points[k].y);
    }
  }
}

TEST_F(PathEncoder, ABezierRecordOfBrokenSegmentsFails) {
  JfStream s;
  InitStream(&s, buffer_, sizeof buffer_);
  POINTFIX last{0, 0};
  const POINTFIX pts[2] = {{1, 1}, {2, 2}};
  // Two points are not a whole number of three-point segments. The call has to return FALSE and
  // also leave the error in the stream.
  EXPECT_FALSE(EncodePathRecord(&s, PD_BEZIERS, pts, 2, &last));
  EXPECT_NE(s.dwError, 0u);
  StreamFlush(&s, nullptr, nullptr, TRUE);
}

}  // namespace
}  // namespace velq::finishing::test
