// Masked blits over the recording printer: the mask's set pixels, stretched onto the destination
// as the source is, become the clip of the drawing. A StretchBlt draws its source inside them; a
// BitBlt its low byte's operation inside and its high byte's outside; the record's clip bounds
// both.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;

class MaskedBlitTest : public VectorTest {
 protected:
  // The drawing calls of the trace: their name, rop4 (when they have one) and clip.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      std::string name;
      for (const char* n : {"ddi BitBlt", "ddi CopyBits", "ddi StretchBlt"})
        if (line.rfind(std::string(n) + " ", 0) == 0) name = n + 4;
      if (name.empty()) continue;
      const size_t rop = line.find(" rop4=");
      if (rop != std::string::npos) name += " " + line.substr(rop + 6, 6);
      // The clip's bounds and rectangles, without the outline the trace adds.
      const size_t clip = line.find(" clip="), end = line.find_first_of("{ ", line.find(']', clip));
      out.push_back(name + " " + line.substr(clip + 6, end - clip - 6));
    }
    return out;
  }
};

JBitmap Grey(int32_t w, int32_t h) {
  JBitmap bm;
  bm.width = w;
  bm.height = -h;
  bm.bpp = 8;
  for (int y = 0; y < h; ++y) {
    ByteVec row;
    for (int x = 0; x < w; ++x) row.push_back(static_cast<uint8_t>(16 * y + x));
    bm.rows.push_back(row);
  }
  return bm;
}

// A 1-bit mask, top row first.
JBitmap Mask(int32_t w, std::vector<ByteVec> rows) {
  JBitmap bm;
  bm.width = w;
  bm.height = -static_cast<int32_t>(rows.size());
  bm.bpp = 1;
  bm.rows = std::move(rows);
  return bm;
}

TEST_F(MaskedBlitTest, TheMaskDecidesWhereEachOperationDraws) {
  struct Case {
    const char* name;
    JBlit blit;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases;
  {
    // Stretched twice in each direction: each mask pixel covers 2 x 2 destination pixels.
    JBlit b;
    b.call = 3 | (3 << 5);
    b.rop = 0xCCAA;
    b.dst = {10, 20, 8, 4};
    b.src = {0, 0, 4, 2};
    b.source = Grey(4, 2);
    b.mask = Mask(4, {{0xC0}, {0x30}});  // 1100 / 0011
    cases.push_back({"a StretchBlt draws its source where the mask is set", b,
                     {"StretchBlt C(10,20,18,24)[10,20,14,22 14,22,18,24]"}});
    // The mask origin picks the mask's area: columns 2-5 of rows 1-2.
    b.mask = Mask(8, {{0xFF}, {0x30}, {0x0C}});  // -, ..11...., ....11..
    b.maskOrigin = {2, 1};
    cases.push_back({"the mask origin places the area in the mask", b,
                     {"StretchBlt C(10,20,18,24)[10,20,14,22 14,22,18,24]"}});
    // A shrink: 8 x 4 mask pixels onto 4 x 2 destination pixels take every other one.
    b.dst = {10, 20, 4, 2};
    b.src = {0, 0, 8, 4};
    b.source = Grey(8, 4);
    b.mask = Mask(8, {{0x80}, {0xFF}, {0x20}, {0xFF}});
    b.maskOrigin = {0, 0};
    cases.push_back({"a shrunk mask keeps the pixels the stretch keeps", b,
                     {"StretchBlt C(10,20,12,22)[10,20,11,21 11,21,12,22]"}});
  }
  {
    // A BitBlt: SRCCOPY inside, DSTINVERT outside.
    JBlit b;
    b.call = 2;
    b.rop = 0x55CC;
    b.dst = {10, 20, 4, 2};
    b.src = {0, 0, 4, 2};
    b.source = Grey(4, 2);
    b.mask = Mask(4, {{0x60}, {0xF0}});  // .11. / 1111
    cases.push_back({"a BitBlt applies its low byte inside and its high byte outside", b,
                     {"CopyBits C(10,20,14,22)[11,20,13,21 10,21,14,22]",
                      "BitBlt 0x5555 C(10,20,14,21)[10,20,11,21 13,20,14,21]"}});
    // A brush through the mask, nothing outside, within the record's clip.
    b.rop = 0xAAF0;
    b.source.reset();
    b.src = {0, 0, 0, 0};
    b.brush = 0x80000000u | 0x0000FF;
    b.clip.kind = 1;
    b.clip.rects = {{12, 0, 100, 100}};
    cases.push_back({"a brush inside the mask, kept within the record's clip", b,
                     {"BitBlt 0xF0F0 C(12,20,14,22)[12,20,13,21 12,21,14,22]"}});
    b.mask = Mask(4, {{0x00}, {0x00}});
    cases.push_back({"an empty mask draws nothing", b, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PlayPage([&](JournalBuilder& jb) { jb.Blit(c.blit); }), 0) << debug_;
    EXPECT_EQ(Calls(), c.calls);
  }
}

// The device pixels of a trace's rectangles "l,t,r,b l,t,r,b ...".
std::set<std::pair<int, int>> PixelsOf(const std::string& rects) {
  std::set<std::pair<int, int>> out;
  std::istringstream in(rects);
  std::string one;
  while (in >> one) {
    int l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(one.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4) continue;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) out.insert({x, y});
  }
  return out;
}

// On a page scaled into its cell and turned either way, the masked StretchBlt's region covers the
// device pixels that PATCOPY blits of the mask's runs cover.
TEST_F(MaskedBlitTest, OnTurnedPagesTheRegionLandsWhereTheMasksRunsLand) {
  const std::vector<ByteVec> rows = {{0xC4}, {0x38}, {0x00}, {0x9C}};  // 6 pixels a row
  for (const uint16_t angle : {90, 270}) {
    SCOPED_TRACE(testing::Message() << "turned by " << angle);
    ClearTrace();
    JournalBuilder b = Builder();
    JJobFinish jf;  // 2-up on a sheet turned for its cells: the pages turn into them
    jf.wRotKind = 1;
    jf.wRotPortrait = 2;
    jf.wAnglePortrait = angle;
    b.JobFinish(jf);
    b.BeginPage();
    JBlit masked;
    masked.call = 3 | (3 << 5);
    masked.rop = 0xCCAA;
    masked.dst = {100, 200, 60, 40};
    masked.src = {0, 0, 6, 4};
    masked.source = Grey(6, 4);
    masked.mask = Mask(6, rows);
    b.Blit(masked);
    for (int v = 0; v < 4; ++v)
      for (int u = 0; u < 6;) {
        if (((rows[static_cast<size_t>(v)][0] >> (7 - u)) & 1) == 0) {
          ++u;
          continue;
        }
        int end = u + 1;
        while (end < 6 && ((rows[static_cast<size_t>(v)][0] >> (7 - end)) & 1) != 0) ++end;
        JBlit run;
        run.rop = 0xF0F0;
        run.brush = 0x80000000u;
        run.dst = {100 + 10 * u, 200 + 10 * v, 10 * (end - u), 10};
        b.Blit(run);
        u = end;
      }
    b.EndPage();
    ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
    std::set<std::pair<int, int>> region, runs;
    int blits = 0;
    for (const std::string& line : Lines()) {
      const size_t trg = line.find(" trg=");
      if (line.rfind("ddi BitBlt ", 0) == 0 && trg != std::string::npos) {
        const auto p = PixelsOf(line.substr(trg + 5, line.find(' ', trg + 5) - trg - 5));
        runs.insert(p.begin(), p.end());
        ++blits;
      }
      const size_t clip = line.find(" clip=C(");
      if (line.rfind("ddi StretchBlt ", 0) == 0 && clip != std::string::npos) {
        const size_t open = line.find('[', clip);
        region = PixelsOf(line.substr(open + 1, line.find(']', open) - open - 1));
      }
    }
    EXPECT_EQ(blits, 5);
    EXPECT_FALSE(region.empty());
    EXPECT_EQ(region, runs);
  }
}

}  // namespace
