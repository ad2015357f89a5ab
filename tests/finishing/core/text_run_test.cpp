// The glyph run of a text call: advances and extent as a table, the increment's placement
// (forward, reversed, vertical), enumeration in batches, and hostile runs refused cleanly.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "finishing/core/jf_text.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/font_builders.h"

namespace velq::finishing::test {
namespace {

// Tests the path from a string object to a measured glyph run. GatherTextRun collects origins and
// glyphs, either from the position array, from a fixed increment or by enumerating batches, and
// ComputeAdvances turns origins into a step for each glyph and the extent of the run. CeilSqrt is
// checked alone, near the top of the 64-bit range too. The gathering tests need CoreHeapInit
// first, and a run gathered with success is given back through FreeTextRun. A refused run has to
// come back empty, with nothing to free.
TEST(TextRun, CeilSqrtIsTheSmallestRootNotBelow) {
  struct Case {
    uint64_t v;
    uint64_t r;
  } const cases[] = {{0, 0},   {1, 1},   {2, 2},   {4, 2},
                     {5, 3},   {99, 10}, {100, 10}, {101, 11},
                     {uint64_t{0xFFFFFFFE} * 0xFFFFFFFE, 0xFFFFFFFE},
                     {uint64_t{0xFFFFFFFE} * 0xFFFFFFFE + 1, 0xFFFFFFFF},
                     {UINT64_MAX, uint64_t{1} << 32}};
  for (const Case& c : cases) EXPECT_EQ(CeilSqrt(c.v), c.r) << c.v;
}

// Beside every square of roots spread over the whole range (where a floating estimate is off by
// one), the root is the smallest whose square is not below the value.
TEST(TextRun, CeilSqrtBesideSquares) {
  // Starting at 2 matters: for a root of 1, the value below its square is 0, whose root is 0 and
  // not 1. The second value mirrors k from the top of the range, and both squares fit in 64 bits.
  for (uint64_t k = 2; k < (uint64_t{1} << 32); k = k * 3 + 7) {
    for (const uint64_t kk : {k, (uint64_t{1} << 32) - k}) {
      const uint64_t sq = kk * kk;
      EXPECT_EQ(CeilSqrt(sq), kk);
      EXPECT_EQ(CeilSqrt(sq - 1), kk) << sq - 1;
      EXPECT_EQ(CeilSqrt(sq + 1), kk + 1) << sq + 1;
    }
  }
}

TEST(TextRun, AdvancesAndExtent) {
  // An advance is the distance to the next origin rounded up, so (1, 1) gives 2. It is positive
  // while the run moves away from its start, even leftward, and negative when it turns back. The
  // last glyph has no next one and gets 1, or -1 in the rows that run downward. The extent reaches
  // to the farthest origin, not to the last.
  struct Case {
    const char* what;
    std::vector<POINTL> origins;
    std::vector<LONG> advances;
    POINTL extent;
  } const cases[] = {
      {"horizontal", {{100, 200}, {110, 200}, {125, 200}}, {10, 15, 1}, {25, 0}},
      {"vertical, downward", {{100, 200}, {100, 210}, {100, 230}}, {10, 20, -1}, {0, 30}},
      {"diagonal rounds up", {{0, 0}, {1, 1}}, {2, -1}, {1, 1}},
      {"upward stays positive", {{0, 100}, {0, 90}, {0, 70}}, {10, 20, 1}, {0, -30}},
      {"leftward", {{100, 200}, {90, 200}, {75, 200}}, {10, 15, 1}, {-25, 0}},
      {"one shared origin", {{40, 50}, {40, 50}, {40, 50}}, {0, 0, 1}, {0, 0}},
      {"a single glyph", {{7, 8}}, {1}, {0, 0}},
      {"farthest not last", {{0, 0}, {30, 0}, {20, 0}}, {30, -10, 1}, {30, 0}},
      {"3-4-5", {{10, 10}, {13, 14}}, {5, -1}, {3, 4}},
  };
  for (const Case& c : cases) {
    // Both results start with values no case expects, so an entry that is left unwritten shows,
    // above all for the single glyph.
    std::vector<LONG> adv(c.origins.size(), 12345);
    POINTL extent{-1, -1};
    ASSERT_EQ(ComputeAdvances(c.origins.data(), static_cast<ULONG>(c.origins.size()), adv.data(), &extent), 0u)
        << c.what;
    EXPECT_EQ(adv, c.advances) << c.what;
    EXPECT_EQ(extent.x, c.extent.x) << c.what;
    EXPECT_EQ(extent.y, c.extent.y) << c.what;
  }
}

TEST(TextRun, StepsBeyondThirtyTwoBitsAreRefused) {
  // From INT_MIN to INT_MAX is 2^32 - 1, too far for a signed 32-bit step. In the last run both
  // offsets from the start fit, yet the step between them is -(2^32 - 2).
  const std::vector<std::vector<POINTL>> runs = {
      {{INT_MIN, 0}, {INT_MAX, 0}},
      {{0, INT_MIN}, {0, INT_MAX}},
      {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
      {{0, 0}, {0, INT_MAX}, {0, INT_MIN + 1}},  // each offset fits, the step does not
  };
  for (const auto& r : runs) {
    std::vector<LONG> adv(r.size());
    POINTL extent{};
    EXPECT_EQ(ComputeAdvances(r.data(), static_cast<ULONG>(r.size()), adv.data(), &extent),
              ERROR_INVALID_PARAMETER);
  }
}

class TextRunGather : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  std::vector<POINTL> Origins(STROBJ* pstro, DWORD* error) {
    JfTextRun run;
    *error = GatherTextRun(pstro, &run);
    // Copied before the run is freed. After a refusal this yields an empty vector, as origins is
    // null and count 0 then.
    std::vector<POINTL> out(run.origins, run.origins + run.count);
    FreeTextRun(&run);
    return out;
  }
};

TEST_F(TextRunGather, TheIncrementPlacesTheGlyphs) {
  std::vector<GLYPHPOS> gp(3);
  gp[0].ptl = POINTL{100, 200};
  gp[1].ptl = POINTL{1, 1};  // ignored under an increment
  gp[2].ptl = POINTL{2, 2};
  // The increment counts only when it is not zero and a direction flag is set; otherwise the
  // stored positions are used. Reversed subtracts it, so 100 with 12 gives 88 and 76.
  struct Case {
    const char* what;
    FLONG accel;
    ULONG inc;
    std::vector<std::pair<LONG, LONG>> want;
  } const cases[] = {
      {"horizontal", SO_HORIZONTAL, 12, {{100, 200}, {112, 200}, {124, 200}}},
      {"reversed", SO_HORIZONTAL | SO_REVERSED, 12, {{100, 200}, {88, 200}, {76, 200}}},
      {"vertical", SO_VERTICAL, 7, {{100, 200}, {100, 207}, {100, 214}}},
      {"vertical reversed", SO_VERTICAL | SO_REVERSED, 7, {{100, 200}, {100, 193}, {100, 186}}},
      {"no direction: the positions", 0, 12, {{100, 200}, {1, 1}, {2, 2}}},
      {"no increment: the positions", SO_HORIZONTAL, 0, {{100, 200}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    STROBJ so{};
    so.cGlyphs = 3;
    so.flAccel = c.accel;
    so.ulCharInc = c.inc;
    so.pgp = gp.data();
    // Starts non-zero, so the zero checked below must have come from GatherTextRun.
    DWORD error = 1;
    const std::vector<POINTL> got = Origins(&so, &error);
    ASSERT_EQ(error, 0u) << c.what;
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.want[i].first) << c.what << " glyph " << i;
      EXPECT_EQ(got[i].y, c.want[i].second) << c.what << " glyph " << i;
    }
  }
}

TEST_F(TextRunGather, AnIncrementThatLeavesThirtyTwoBitsIsRefused) {
  std::vector<GLYPHPOS> gp(3);
  gp[0].ptl = POINTL{INT_MAX - 10, 0};
  STROBJ so{};
  so.cGlyphs = 3;
  so.flAccel = SO_HORIZONTAL;
  // The increment is unsigned. Taken as a signed value it would be -1 and the glyphs would fit, so
  // the refusal also shows that it is widened correctly.
  so.ulCharInc = 0xFFFFFFFFu;
  so.pgp = gp.data();
  DWORD error = 0;
  EXPECT_TRUE(Origins(&so, &error).empty());
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST_F(TextRunGather, BatchesGiveTheSameRunAsTheArray) {
  using velq::test::FontObjectBuilder;
  using velq::test::StringObjectBuilder;
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"),
                                                           FontObjectBuilder::Upright(24));
  ASSERT_NE(font.get(), nullptr);
  const std::u16string text = u"Batches of three glyphs";
  StringObjectBuilder whole = StringObjectBuilder::Text(font, text, POINTL{50, 80});
  // A batch size of 3 leaves pgp null, which forces enumeration. The text has 23 characters, so
  // the last batch holds only two glyphs.
  StringObjectBuilder batched = StringObjectBuilder::Text(font, text, POINTL{50, 80}, 3);
  ASSERT_NE(whole.get()->pgp, nullptr);
  ASSERT_EQ(batched.get()->pgp, nullptr);
  JfTextRun a, b;
  ASSERT_EQ(GatherTextRun(whole.get(), &a), 0u);
  ASSERT_EQ(GatherTextRun(batched.get(), &b), 0u);
  ASSERT_EQ(a.count, text.size());
  ASSERT_EQ(b.count, a.count);
  for (ULONG i = 0; i < a.count; ++i) {
    EXPECT_EQ(a.origins[i].x, b.origins[i].x) << i;
    EXPECT_EQ(a.origins[i].y, b.origins[i].y) << i;
    EXPECT_EQ(a.glyphs[i], b.glyphs[i]) << i;
    // Ties the run to the source positions; otherwise two runs that are wrong in the same way
    // would pass.
    EXPECT_EQ(a.origins[i].x, whole.get()->pgp[i].ptl.x) << i;
  }
  FreeTextRun(&a);
  FreeTextRun(&b);
}

TEST_F(TextRunGather, HostileCountsAreRefused) {
  using velq::test::FontObjectBuilder;
  using velq::test::StringObjectBuilder;
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"),
                                                           FontObjectBuilder::Upright(24));
  ASSERT_NE(font.get(), nullptr);
  StringObjectBuilder str = StringObjectBuilder::Text(font, u"four", POINTL{0, 0}, 3);
  ASSERT_EQ(str.get()->pgp, nullptr);
  const ULONG real = str.get()->cGlyphs;
  // The string really has four glyphs. Counts of 3 and 5 are found out only by enumerating, hence
  // the data error, while the huge count is rejected as a parameter.
  struct Case {
    const char* what;
    ULONG count;
    DWORD error;
  } const cases[] = {{"fewer than enumerated", real - 1, ERROR_INVALID_DATA},
                     {"more than enumerated", real + 1, ERROR_INVALID_DATA},
                     {"too many for a record", 0xFFFFFFFFu, ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    str.get()->cGlyphs = c.count;
    JfTextRun run;
    EXPECT_EQ(GatherTextRun(str.get(), &run), c.error) << c.what;
    EXPECT_EQ(run.origins, nullptr) << c.what;
    EXPECT_EQ(run.count, 0u) << c.what;
  }
  // Puts back the count the string was built with before its builder goes out of scope.
  str.get()->cGlyphs = real;
}

}  // namespace
}  // namespace velq::finishing::test
