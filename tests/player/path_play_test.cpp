// Path records over the recording printer: the path data's forms decoded into the DC's path, the
// batches of 256 points, the rectangle shortcut and its conditions, PolyDraw and its emulation,
// and the random forms of the builder playing as the plainest one.
#include <gtest/gtest.h>

#include "finishing/journal/le.h"
#include "platform/gdi/paths.h"
#include "tests/finishing/journal_fixtures.h"
#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;

// A stroke of encoded path data with a thin black pen: the path as the data give it.
JPathRecord Stroked(JournalBuilder& b, const std::string& hex) {
  // The pen is made in the same builder that takes the path, because penId refers to a pen of that
  // journal. Only encoded is filled and subpaths stays empty, so the bytes under test reach the
  // player as written.
  JPathRecord p;
  p.flags = 1;
  p.penId = b.GeometricPen(0x80000000, 0x10000, 1, 10);
  p.path.encoded = HexBytes(hex);
  return p;
}

TEST_F(VectorTest, PathDataFormsDecodeIntoTheDcPath) {
  // Grows the case of 33 points: 32 equal steps in one group, then a second group with one more
  // step. Every step goes one unit right, so the expected line runs from 11,10 to 43,10.
  std::string run33 = "07 01 20 00 00 00 02 0a 0a f8", line33 = "M 10,10 L";
  for (int i = 0; i < 32; ++i) run33 += " 01";
  run33 += " 00 01";
  for (int i = 1; i <= 33; ++i) line33 += " " + std::to_string(10 + i) + ",10";
  // data is the hex text of the encoded bytes and path the figure expected in whole units, where
  // one unit is sixteen steps of the stored precision. A move by (-16, 32) from 10,10 is thus -1
  // and +2 units and ends at 9,12.
  struct Case {
    const char* name;
    std::string data;
    std::string path;
  } cases[] = {
      {"head 0x11 with flags 0x01: a move-to and three line-tos", "11 01 1a 0a 0a 0a 00 00 0a f6 00",
       "{M 10,10 L 20,10 20,20 10,20}"},
      {"run 0x00 0x2F moves by (-16, 32) sixteenths", "01 01 02 0a 0a 00 2f", "{M 10,10 L 9,12}"},
      {"a lone move-to, then three groups continuing from it",
       "07 01 ff ff ff ff 02 0a 0a 06 02 00 00 00 00 12 03 38 00 00 11", "{M 10,10 L 12,11 15.5,11 16.5,12}"},
      {"a delta of -128 needs bytes", "07 01 00 00 00 00 02 14 0a 02 f8 00", "{M 20,10 L 12,10}"},
      {"33 points in two groups", run33, "{" + line33 + "}"},
      {"a Bezier segment", "01 11 1a 0a 0a 01 00 01 01 01 00", "{M 10,10 C 11,10 12,11 13,11}"},
      {"a closed triangle", "09 09 12 0a 0a 0a 00 00 0a", "{M 10,10 L 20,10 20,20 Z}"},
      {"full-precision DWORDs", "07 01 00 00 00 00 07 a0 00 00 00 a0 00 00 00 07 08 00 00 00 f8 ff ff ff",
       "{M 10,10 L 10.5,9.5}"},
      {"whole-unit WORDs", "05 01 00 00 04 0a 00 0a 00 04 2c 01 00 00", "{M 10,10 L 310,10}"},
      {"a closed lone move-to closes nothing", "07 0b ff ff ff ff 02 0a 0a 01 01 02 14 14 00 10", "{M 20,20 L 20,21}"},
      {"a new figure resets to (0, 0)", "01 01 02 0a 0a 00 01 01 01 02 14 14 00 10", "{M 10,10 L 11,10 M 20,20 L 20,21}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PlayPage([&](JournalBuilder& b) { b.Path(Stroked(b, c.data)); }), 0) << debug_;
    EXPECT_EQ(DrawnPath(), c.path);
  }
}

// Watches the batches handed to myPolyDraw: their sizes and first point types.
struct Batches {
  // The player calls the hook through a plain function pointer, so the object comes back as the
  // cookie. types[0] tells whether a batch opens a figure (PT_MOVETO) or goes on from the last
  // point.
  std::vector<std::pair<int, BYTE>> seen;
  static void Note(void* self, const BYTE* types, int count) {
    static_cast<Batches*>(self)->seen.push_back({count, types[0]});
  }
};

TEST_F(VectorTest, BatchesHold256PointsAndNeverSplitABezier) {
  struct Case {
    const char* name;
    std::vector<JSubpath> subpaths;
    std::vector<std::pair<int, BYTE>> batches;
  };
  // Coordinates are in sixteenths, hence the factor 16: the points start at 10,10 and go on with
  // 11,11 and 12,10. 300 points fill one batch of 256 and leave 44 for the next.
  JSubpath line300{0x01, {}};
  for (int i = 0; i < 300; ++i) line300.points.push_back({16 * (10 + i), 16 * (10 + i % 2)});
  // 254 points of a line, then Beziers: the triple that would cross the edge opens the second batch.
  JSubpath line254{0x01, {}};
  for (int i = 0; i < 254; ++i) line254.points.push_back({16 * (10 + i), 160});
  JSubpath curves{0x10, {}};
  // Flag 0x01 is absent here, so these nine points have no move-to and form three Beziers starting
  // at the line's end. After 254 points a batch has two places left, one too few for a triple, so
  // it closes short and all nine go into the second.
  for (int i = 0; i < 9; ++i) curves.points.push_back({16 * (300 + i), 16 * (10 + i % 3)});
  const Case cases[] = {
      {"300 points", {line300}, {{256, PT_MOVETO}, {44, PT_LINETO}}},
      {"a Bezier at the edge", {line254, curves}, {{254, PT_MOVETO}, {9, PT_BEZIERTO}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    JournalBuilder b = Builder();
    b.BeginPage();
    JPathRecord p = FilledPath(0x80000000, {});
    p.path.subpaths = c.subpaths;
    b.Path(p);
    b.EndPage();
    Batches batches;
    // The hook has to be set in the globals before the job plays, which is why this test calls
    // PlayInto with its own globals. batches is declared first and outlives the play that writes
    // to it.
    velq::player::PlayerGlobals g;
    g.onPathBatch = &Batches::Note;
    g.pathBatchCookie = &batches;
    ASSERT_EQ(PlayInto(g, Write(b.Build()), false), 0) << debug_;
    EXPECT_EQ(batches.seen, c.batches);
    // One figure: the second batch continues from the current position.
    const std::string path = DrawnPath();
    // The figure's own move-to follows a brace and does not match " M ", so a hit would mean that
    // a later batch had started a new figure.
    EXPECT_EQ(path.find(" M "), std::string::npos) << path;
    // rfind with position 0 is a prefix test. It stops after "11," because the second point is
    // 11,11 in one case and 11,10 in the other.
    EXPECT_EQ(path.rfind("{M 10,10 L 11,", 0), 0u) << path;
  }
}

TEST_F(VectorTest, AFilledRectangleWithoutPenIsOnePatBlt) {
  // The first two cases meet every condition of the shortcut, and each later one breaks a single
  // condition, so a failure names the check concerned. Points are in sixteenths: 1600 is 100 and
  // 3200 is 200. The low byte of mix is the foreground mode and the high byte the background mode,
  // so 0x0D0D is R2_COPYPEN for both.
  struct Case {
    const char* name;
    std::vector<std::array<int32_t, 2>> points;
    uint8_t subpathFlags;
    bool pen, beginPath;
    uint16_t mix;
    bool patBlt;
  } cases[] = {
      {"four corners, closed", RectPoints(100, 100, 200, 200), 0x0B, false, false, 0x0D0D, true},
      {"five points back onto the start", {{1600, 1600}, {1600, 3200}, {3200, 3200}, {3200, 1600}, {1600, 1600}},
       0x0B, false, false, 0x0D0D, true},
      {"with a pen", RectPoints(100, 100, 200, 200), 0x0B, true, false, 0x0D0D, false},
      {"inside BEGIN_PATH", RectPoints(100, 100, 200, 200), 0x0B, false, true, 0x0D0D, false},
      {"under R2_XORPEN", RectPoints(100, 100, 200, 200), 0x0B, false, false, 0x0707, false},
      // A transparent background (R2_NOP behind R2_COPYPEN): a blit would paint the hatch's gaps.
      {"with a transparent background", RectPoints(100, 100, 200, 200), 0x0B, false, false, 0x0B0D, false},
      {"not closed", RectPoints(100, 100, 200, 200), 0x01, false, false, 0x0D0D, false},
      {"slanted", {{1600, 1600}, {3200, 1700}, {3200, 3200}, {1600, 3200}}, 0x0B, false, false, 0x0D0D, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
      JPathRecord p = FilledPath(0x800000FF, c.points, c.subpathFlags);
      p.mix = c.mix;
      if (c.pen) p.penId = b.GeometricPen(0x80000000, 0x10000, 4, 10);
      // The two escapes must enclose the path record: while the bracket is open the rectangle
      // belongs to the application's path, and a blit would draw it at once and leave it out of
      // that path.
      if (c.beginPath) b.Escape(4096, {});
      b.Path(p);
      if (c.beginPath) b.Escape(4098, {});
    }), 0) << debug_;
    const std::vector<std::string> drawing = Drawing();
    std::vector<std::string> blits;
    // The part of the line from " src=" up to " rop4=" is cut out, so that the comparison rests on
    // the target rectangle and the raster operation alone.
    for (const std::string& l : drawing)
      if (l.rfind("ddi BitBlt", 0) == 0) blits.push_back(l.substr(0, l.find(" src=")) + l.substr(l.find(" rop4=")));
    if (c.patBlt) {
      // The target is the rectangle's corners in whole units. 0xF0 is the PATCOPY operation, given
      // for both foreground and background. No path may be drawn besides, or the area would be
      // painted twice.
      EXPECT_EQ(blits, (std::vector<std::string>{"ddi BitBlt trg=100,100,200,200 rop4=0xF0F0"}));
      EXPECT_EQ(DrawnPath(), "none");
    } else {
      // A refused rectangle has to appear as an ordinary path from its first corner, not vanish
      // along with the blit.
      EXPECT_TRUE(blits.empty());
      EXPECT_NE(DrawnPath().find(" Z}"), c.subpathFlags == 0x0B ? std::string::npos : 0u) << DrawnPath();
      EXPECT_EQ(DrawnPath().rfind("{M 100,100 L ", 0), 0u) << DrawnPath();
    }
  }
}

// Lines, Beziers, closed figures, moves and continuations on one page.
void MixedFigures(JournalBuilder& b) {
  JPathRecord p = FilledPath(0x8000FF00, {});
  p.path.subpaths = {
      {0x01, {{160, 160}, {480, 160}, {480, 200}}},
      {0x10, {{500, 220}, {520, 260}, {560, 300}, {600, 320}, {640, 330}, {700, 400}}},
      {0x08, {{720, 420}, {740, 500}}},
      {0x03, {{900, 900}}},
      {0x19, {{1000, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1100}}},
      {0x00, {}},
  };
  b.Path(p);
  // The copy keeps the subpaths and changes only how they are drawn, so the same figures go
  // through both filling and stroking.
  JPathRecord stroked = p;
  stroked.flags = 1;
  stroked.penId = b.GeometricPen(0x800000FF, 0x10000, 3, 10);
  b.Path(stroked);
  b.Path(FilledPath(0x80FF0000, RectPoints(30, 40, 50, 60)));
}

TEST_F(VectorTest, PolyDrawAndItsEmulationGiveTheSamePath) {
  ASSERT_EQ(PlayPage(MixedFigures), 0) << debug_;
  const std::vector<std::string> byPolyDraw = Drawing();
  // Set only after the first run, which serves as the reference. The comparison covers the Escape
  // 15210 line too, so both runs have to ask the driver in the same way.
  Script("drv.polydraw=1");
  ASSERT_EQ(PlayPage(MixedFigures), 0) << debug_;
  const std::vector<std::string> emulated = Drawing();
  EXPECT_EQ(emulated, byPolyDraw);
  // Asked once a job, before the first path that is no rectangle.
  size_t asked = 0;
  for (const std::string& l : emulated) asked += l.rfind("ddi Escape 15210", 0) == 0 ? 1 : 0;
  EXPECT_EQ(asked, 1u);
  ASSERT_FALSE(emulated.empty());
  // The question has to come before all drawing, since its answer decides how the first path is
  // sent.
  EXPECT_EQ(emulated.front().rfind("ddi Escape 15210", 0), 0u);
}

TEST_F(VectorTest, RandomPathFormsPlayAsThePlainestOnes) {
  ASSERT_EQ(PlayPage(MixedFigures), 0) << debug_;
  const std::vector<std::string> plain = Drawing();
  // The seed picks the encoded forms while the figures stay the same, so the drawing must equal
  // the plain one line for line. The trace names the seed, with which a failure can be repeated.
  for (uint32_t seed : {1u, 2u, 3u, 47u, 1000u}) {
    SCOPED_TRACE(seed);
    ClearTrace();
    JournalBuilder b = Builder();
    // Has to come before the figures are added, because the builder encodes them with the variety
    // in force.
    b.PathVariety(seed);
    b.BeginPage();
    MixedFigures(b);
    b.EndPage();
    const ByteVec varied = b.Build();
    ASSERT_EQ(Play(Write(varied)), 0) << debug_;
    EXPECT_EQ(Drawing(), plain);
  }
}

}  // namespace
