// The builder's forms of path data: chosen forms meet hand-made vectors byte for byte, every count
// width and group form decodes to its points, and the random forms decode as the plainest one.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "finishing/journal/path.h"
#include "tests/finishing/journal_fixtures.h"
#include "tests/support/path_forms.h"

namespace {

using namespace velq::journal;
using velq::test::EncodePathData;
using velq::test::HexBytes;
using velq::test::JSubpath;
using velq::test::PathForm;
using ByteVec = std::vector<uint8_t>;

// Count widths 0 to 3 put the count inside the head byte or after it in 1, 2 or 4 bytes. Group
// forms 0 to 3 store a coordinate as a nibble, BYTE, WORD or DWORD. `whole` stores values divided
// by 16, which suits deltas that are multiples of 16. `groupSize` is 1 to 32, as the group byte
// holds it less one in five bits.
PathForm Chosen(uint8_t countWidth, uint8_t groupForm, bool whole, uint8_t groupSize) {
  PathForm f;
  f.mode = PathForm::Mode::Chosen;
  f.countWidth = countWidth;
  f.groupForm = groupForm;
  f.wholeUnits = whole;
  f.groupSize = groupSize;
  return f;
}

// The decoded points of every subpath, in order.
std::vector<std::vector<PathPoint>> Decoded(const ByteVec& data, std::vector<SubpathInfo>* infos = nullptr) {
  std::vector<Subpath> subs;
  PathError e;
  // EXPECT and not ASSERT: a fatal assertion cannot stand in a function that returns a value.
  // After a failure the caller still gets whatever points are in `subs`.
  EXPECT_TRUE(DecodePath(data, subs, &e)) << e.what << " at " << e.offset;
  std::vector<std::vector<PathPoint>> out;
  for (const Subpath& s : subs) {
    out.push_back(s.points);
    if (infos) infos->push_back(s.info);
  }
  return out;
}

std::vector<std::vector<PathPoint>> Expected(const std::vector<JSubpath>& subs) {
  std::vector<std::vector<PathPoint>> out;
  for (const JSubpath& s : subs) {
    out.emplace_back();
    for (const auto& p : s.points) out.back().push_back({p[0], p[1]});
  }
  return out;
}

TEST(JournalPathForms, ChosenFormsMeetTheVectors) {
  // In whole units 1600 is 100, or 0x64, and later points are stored as deltas: (100, 100), (100,
  // 0), (0, 100), (-100, 0). The upper five bits of the head 0x11 hold the count c = 2 for these
  // four points: the begin point is not counted, and c is one less than the rest.
  const std::vector<JSubpath> rectangle = {{0x0B, {{1600, 1600}, {3200, 1600}, {3200, 3200}, {1600, 3200}}}};
  struct Case {
    const char* name;
    std::vector<JSubpath> subs;
    PathForm form;
    const char* bytes;
  } cases[] = {
      {"the plainest form", {{0x01, {{16, 32}, {17, 32}}}}, PathForm{}, "07 01 00 00 00 00 07 10 00 00 00 20 00 00 00 07 01 00 00 00 00 00 00 00"},
      {"F2's rectangle: inline count, one whole-unit byte group", rectangle, Chosen(0, 1, true, 32),
       "11 0b 1a 64 64 64 00 00 64 9c 00"},
      {"a lone move-to", {{0x03, {{160, 160}}}}, Chosen(0, 1, true, 32), "07 03 ff ff ff ff 02 0a 0a"},
      {"full precision bytes", {{0x00, {{56, 0}}}}, Chosen(0, 1, false, 1), "00 03 38 00"},
      {"whole-unit nibble", {{0x00, {{32, 16}}}}, Chosen(0, 0, true, 1), "00 00 12"},
      {"a BYTE count", {{0x00, {{16, 0}}}}, Chosen(1, 0, true, 1), "02 00 00 01"},
      {"a WORD count, WORD group", {{0x00, {{-32768, 32767}}}}, Chosen(2, 2, false, 1), "04 00 00 05 00 80 ff 7f"},
      {"a flags byte of 0", {{0x00, {{16, 0}}}}, [] {
         // The other cases with flags of 0 have no flags byte. Forcing it sets bit 0 of the head,
         // so the head is 01 and a 00 follows it.
         PathForm f = Chosen(0, 0, true, 1);
         f.flagsByte = true;
         return f;
       }(), "01 00 00 01"},
      {"no points at all", {{0x00, {}}}, Chosen(0, 0, true, 32), "06 ff ff ff ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec data = EncodePathData(c.subs, c.form);
    // Comparing bytes as well as points matters, because a mistake shared by the builder and the
    // decoder would cancel out in the round trip.
    EXPECT_EQ(data, HexBytes(c.bytes));
    EXPECT_EQ(Decoded(data), Expected(c.subs));
  }
}

// Lines, a Bezier run, a closed figure and a continuation, all small enough for every form.
std::vector<JSubpath> SmallFigures() {
  std::vector<JSubpath> subs;
  JSubpath line{0x01, {{112, 96}}};
  int32_t x = 112, y = 96;
  // In units of 16, the line begins at (7, 6) and moves at most 2 in x and 1 in y per step, so a
  // whole-unit nibble can hold each value.
  for (int i = 1; i <= 40; ++i) line.points.push_back({x += 16 * (i % 5 - 2), y += 16 * (i % 3 - 1)});
  subs.push_back(line);
  JSubpath curve{0x10, {}};  // continues from the line's last point
  // Six points make two Bezier segments of three. Without the begin flag 0x01 there is no start
  // point of its own, so `x` and `y` must carry on from the line's loop.
  for (int i = 0; i < 6; ++i) curve.points.push_back({x += 16, y += i % 2 == 0 ? -16 : 16});
  subs.push_back(curve);
  subs.push_back({0x0B, {{32, 32}, {96, 32}, {96, 96}, {32, 96}}});
  subs.push_back({0x11, {{48, 48}, {64, 48}, {64, 64}, {48, 64}}});
  return subs;
}

TEST(JournalPathForms, EveryCountWidthAndGroupFormDecodesToItsPoints) {
  const std::vector<JSubpath> subs = SmallFigures();
  for (uint8_t width = 0; width <= 3; ++width)
    for (uint8_t form = 0; form <= 3; ++form)
      for (bool whole : {false, true})
        for (uint8_t size : {1, 5, 32}) {
          SCOPED_TRACE(testing::Message() << "width " << int{width} << " form " << int{form} << " whole " << whole
                                          << " size " << int{size});
          // Full-precision nibbles hold only deltas up to 7 sixteenths: those figures scaled down.
          std::vector<JSubpath> s = subs;
          // All the coordinates are multiples of 16, so dividing is exact and the figures keep
          // their shape: 112 becomes 7, the largest value a signed nibble holds.
          if (form == 0 && !whole)
            for (JSubpath& sp : s)
              for (auto& p : sp.points) p = {p[0] / 16, p[1] / 16};
          const ByteVec data = EncodePathData(s, Chosen(width, form, whole, size));
          std::vector<SubpathInfo> infos;
          EXPECT_EQ(Decoded(data, &infos), Expected(s));
          ASSERT_EQ(infos.size(), s.size());
          // The first subpath's head and first group carry the chosen width, form and precision.
          EXPECT_EQ((infos[0].head >> 1) & 3, width == 0 ? 1 : width);  // 40 points: c = 39 needs a BYTE
          // Steps over the head, the flags byte (present because the line's flags are 0x01) and
          // the count. Width 0 counts as one byte, for the widening checked above.
          const uint8_t group = data[infos[0].offset + 2 + (width == 0 ? 1 : width == 1 ? 1 : width == 2 ? 2 : 4)];
          // Bits 1 and 2 of the group byte are the value form, bit 0 is set for full precision,
          // and the upper five bits are the group's size less one.
          EXPECT_EQ((group >> 1) & 3, form);
          EXPECT_EQ((group & 1) == 0, whole);
          EXPECT_EQ((group >> 3) + 1, size);
        }
}

TEST(JournalPathForms, RandomFormsDecodeAsThePlainest) {
  // One engine with a fixed seed feeds all the rounds, so one more or one fewer draw changes all
  // figures after it.
  std::mt19937 random(47);
  std::set<int> widths, forms;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    // Random figures: lines and Bezier runs with deltas of every size, closed or not, lone begin
    // points and empty subpaths.
    std::vector<JSubpath> subs;
    const int n = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < n; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 4)(random);
      JSubpath sp;
      // Kind 1 is a Bezier run, 2 a closed figure, 3 a lone begin point, 4 an empty subpath with
      // no flags, and 0 plain open lines.
      sp.flags = static_cast<uint8_t>(kind == 4 ? 0x00 : 0x01 | (kind == 1 ? 0x10 : 0) | (kind == 2 ? 0x08 : 0));
      int points = kind == 3 ? 1 : kind == 4 ? 0 : std::uniform_int_distribution<int>(1, 80)(random);
      // A Bezier run needs its begin point and three points per segment, 4 to 37 in all. Lines get
      // one extra point, so they have at least two.
      if (kind == 1) points = 1 + 3 * std::uniform_int_distribution<int>(1, 12)(random);
      else if (kind != 3 && kind != 4) points += 1;
      const int scale = std::uniform_int_distribution<int>(0, 4)(random);
      // Each reach asks for another value size: 7 fits a nibble, 120 a byte, 2000 a byte in whole
      // units (125), 40000 a WORD in whole units (2500), and 5000000 a DWORD even then.
      const int32_t reach[] = {7, 120, 2000, 40000, 5000000};
      int32_t x = 0, y = 0;
      for (int k = 0; k < points; ++k) {
        std::uniform_int_distribution<int32_t> d(-reach[scale], reach[scale]);
        const bool whole = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        // Rounds the delta and not the position, since deltas are what a group stores: -37 becomes
        // -32. The sums stay inside 32 bits, as 81 steps of 5,000,000 reach 405,000,000.
        x += whole ? d(random) / 16 * 16 : d(random);
        y += whole ? d(random) / 16 * 16 : d(random);
        sp.points.push_back({x, y});
      }
      subs.push_back(sp);
    }
    PathForm variety;
    variety.mode = PathForm::Mode::Variety;
    variety.seed = seed;
    const ByteVec random_form = EncodePathData(subs, variety);
    const ByteVec plain = EncodePathData(subs, PathForm{});
    std::vector<SubpathInfo> infos;
    ASSERT_EQ(Decoded(random_form, &infos), Decoded(plain)) << "seed " << seed;
    for (const SubpathInfo& i : infos) widths.insert((i.head >> 1) & 3);
    // The first group byte of a subpath with points.
    for (const SubpathInfo& i : infos) {
      // An empty subpath has no group byte, so the index computed below would land on the next
      // subpath or past the data.
      if (i.total == 0) continue;
      const int w = (i.head >> 1) & 3;
      // The flags byte is optional in these forms, so bit 0 of the head decides whether to step
      // over it before the count.
      const size_t at = i.offset + 1 + ((i.head & 1) != 0 ? 1 : 0) + (w == 0 ? 0 : w == 1 ? 1 : w == 2 ? 2 : 4);
      forms.insert(random_form[at] & 7);
    }
  }
  // Proves that the 300 rounds really used all the forms. Without these two checks, the comparison
  // above would still pass if the variety mode kept to a single form.
  EXPECT_EQ(widths, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(forms, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));  // four value forms in both precisions
}

}  // namespace
