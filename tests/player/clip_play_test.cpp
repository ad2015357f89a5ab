// Clip lists over the recording printer: kinds 0, 1, 3 and 5, each intersected with the logical
// page's clip; the rectangles turn with pages turned by 90 degrees and shrink by a unit on each
// side on pages turned by 180 degrees, while the page's paths, turned on their own, show where the
// rectangles belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;

struct Box {
  int l = 0, t = 0, r = 0, b = 0;
  bool operator==(const Box&) const = default;
  bool operator<(const Box& o) const { return std::tie(l, t, r, b) < std::tie(o.l, o.t, o.r, o.b); }
  Box Shrunk() const { return {l + 1, t + 1, r - 1, b - 1}; }
};

void PrintTo(const Box& x, std::ostream* os) { *os << x.l << "," << x.t << "," << x.r << "," << x.b; }

Box ParseBox(const std::string& s, size_t at) {
  Box x;
  std::sscanf(s.c_str() + at, "%d,%d,%d,%d", &x.l, &x.t, &x.r, &x.b);
  return x;
}

// A blit of the trace: its target, its clip's kind letter, bounds and rectangles.
struct Blit {
  Box target, bounds;
  char kind = '?';
  std::vector<Box> rects;
};

Blit ParseBlit(const std::string& line) {
  Blit b;
  b.target = ParseBox(line, line.find("trg=") + 4);
  const size_t clip = line.find("clip=") + 5;
  b.kind = line[clip];
  b.bounds = ParseBox(line, clip + 2);
  if (b.kind == 'C') {
    const size_t open = line.find('[', clip), close = line.find(']', clip);
    for (size_t at = open + 1; at < close;) {
      b.rects.push_back(ParseBox(line, at));
      const size_t space = line.find(' ', at);
      if (space == std::string::npos || space > close) break;
      at = space + 1;
    }
  }
  return b;
}

JJobFinish TwoUp(uint16_t rotKind, uint16_t rotPortrait, uint8_t flip) {
  JJobFinish jf;  // 2 x 1, N-up
  jf.wRotKind = rotKind;
  jf.wRotPortrait = rotPortrait;
  jf.bRotFlip1 = flip;
  return jf;
}

JPathRecord Clipped(JRect fill, JClip clip) {
  JPathRecord p = FilledPath(0x800000FF, RectPoints(fill.left, fill.top, fill.right, fill.bottom));
  p.clip = std::move(clip);
  return p;
}

TEST_F(VectorTest, ClipListsTurnShrinkAndMeetThePageClip) {
  struct Case {
    const char* name;
    JJobFinish jf;
    bool turned, half;
  } cases[] = {
      {"one page upright", PlainJobFinish(), false, false},
      {"2-up upright", TwoUp(2, 0, 0), false, false},
      {"2-up turned by 90 degrees", TwoUp(1, 2, 0), true, false},
      {"2-up turned by 180 degrees", TwoUp(1, 1, 1), false, true},
      {"2-up turned by 90 and 180 degrees", TwoUp(1, 2, 1), true, true},
  };
  const JRect wide{100, 100, 300, 200}, left{100, 100, 200, 200}, r1{100, 100, 150, 150}, r2{250, 150, 300, 200};
  const JRect huge{-100000, -100000, 100000, 100000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    JournalBuilder b = Builder();
    b.JobFinish(c.jf);
    b.BeginPage();
    // Where the rectangles belong: each filled alone.
    for (const JRect& r : {wide, left, r1, r2, huge}) b.Path(Clipped(r, {}));
    // The same fills under clips.
    b.Path(Clipped(wide, {1, {left}, {}}));
    b.Path(Clipped(wide, {3, {r1, r2}, {}}));
    b.Path(Clipped(huge, {1, {huge}, {}}));
    JClip triangle{5, {}, {}};
    triangle.path.subpaths = {{0x0B, {{1600, 1600}, {4800, 1600}, {1600, 3200}}}};
    b.Path(Clipped(wide, triangle));
    b.EndPage();
    ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
    std::vector<Blit> blits;
    for (const std::string& l : Drawing())
      if (l.rfind("ddi BitBlt", 0) == 0) blits.push_back(ParseBlit(l));
    ASSERT_EQ(blits.size(), 9u);
    const Box tWide = blits[0].target, tLeft = blits[1].target, t1 = blits[2].target, t2 = blits[3].target;
    const Box page = blits[4].bounds;  // the huge fill, clipped to the logical page alone
    auto own = [&](const Box& x) { return c.half ? x.Shrunk() : x; };
    // The page turns the rectangles: the wide one stands upright on a turned page.
    EXPECT_EQ(tWide.b - tWide.t > tWide.r - tWide.l, c.turned);
    // Kind 1: the clip is the left half's own place.
    EXPECT_EQ(blits[5].target, blits[5].bounds);  // the fill, cut to its clip
    EXPECT_EQ(blits[5].bounds, own(tLeft));
    // Kind 3: both rectangles, each in its own place.
    ASSERT_EQ(blits[6].kind, 'C');
    std::vector<Box> want = {own(t1), own(t2)}, got = blits[6].rects;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    // A clip beyond the page is held to the page's clip.
    EXPECT_EQ(blits[7].bounds, page);
    // Kind 5: the triangle (100,100) (300,100) (100,200), whose box is the wide rectangle's, as an
    // outline of many rows.
    ASSERT_EQ(blits[8].kind, 'C');
    const Box& tri = blits[8].bounds;
    EXPECT_TRUE(tri.l >= tWide.l - 1 && tri.t >= tWide.t - 1 && tri.r <= tWide.r + 1 && tri.b <= tWide.b + 1);
    EXPECT_GT((tri.r - tri.l) * 2, tWide.r - tWide.l);
    EXPECT_GT((tri.b - tri.t) * 2, tWide.b - tWide.t);
    EXPECT_GT(blits[8].rects.size(), 4u);
  }
}

}  // namespace
