// Drawing through the real core module on the small paper (1 x 1 inch at 600 dpi), judged by
// Ghostscript pixel by pixel: winding fills with holes, split strokes, wide lines in a clip,
// hatches and pattern tiles with brush origins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"
#include "tests/pscore/fixtures/draw_fixture.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/ghostscript.h"
#include "tests/support/line_builders.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_paper.h"

namespace velq::pscore::test {
namespace {

using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::ClipBuilder;
using velq::test::LineAttrs;
using velq::test::PathBuilder;
using velq::test::PtFx;
using velq::test::Raster;
using velq::test::XlateBuilder;
constexpr int kSize = velq::test::kSmallPaperPixels;
// The whole-job fixture's page mark starts at (600, 600) and touches the page's last pixel.
constexpr int kFree = kSize - 1;

// What one page draws: the core's drawing slots, the device surface and its PDEV.
struct Canvas {
  DrawSlots slots;
  SURFOBJ* so;
};
using Drawing = std::function<void(int page, Canvas&)>;

class DrawPixelTest : public DocumentJobTest {
 protected:
  // A job of the pages on the small paper, its stream checked and rendered at 600 dpi.
  JobResult Job(const Drawing& draw, bool colour = false, int pages = 1, Edit more = {}) {
    JobSpec spec;
    spec.modelData = velq::test::SmallPaperModel();
    spec.pages = pages;
    spec.settings = [colour, more](_CDEVMODE* dm) {
      velq::test::SetSmallPaper(dm);
      SetField(dm, "fBitmapSmoothing", 0);
      if (colour) {
        SetField(dm, "iColourModel", 1);
        dm->dm.dmColor = DMCOLOR_COLOR;
        dm->dm.dmFields |= DM_COLOR;
      }
      if (more) more(dm);
    };
    spec.draw = [&draw](int page, PDEVHEADER* header) {
      auto device = CoreDevice(Modules().table, reinterpret_cast<DHPDEV>(header));
      Canvas canvas{DrawSlots(Modules().table), device->surface()};
      draw(page, canvas);
    };
    return Run(spec);
  }
  std::vector<Raster> Render(const JobResult& job, bool colour = false) {
    velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, velq::test::kSmallPaperDpi, colour, GsArgs());
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
    for (const Raster& page : r.pages) {
      EXPECT_EQ(page.width, kSize);
      EXPECT_EQ(page.height, kSize);
    }
    return r.pages;
  }
  Raster Page(const Drawing& draw, bool colour = false) {
    JobResult job = Job(draw, colour);
    std::vector<Raster> pages = Render(job, colour);
    if (pages.size() != 1) {
      ADD_FAILURE() << "pages: " << pages.size();
      return Raster{};
    }
    return pages[0];
  }
};

bool Dark(const Raster& r, int x, int y) { return r.Grey(x, y) < 128; }
// Whether a pixel within one of (x, y) is dark: lines of the page sit a quarter pixel up and left
// of the pixel grid, so a thin line covers one or two rows.
bool NearDark(const Raster& r, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Dark(r, x + dx, y + dy)) return true;
  return false;
}

// A polygon as one closed figure.
void Polygon(PathBuilder& p, const std::vector<POINTL>& pts) {
  p.MoveTo(PtFx(pts[0].x, pts[0].y));
  for (size_t i = 1; i < pts.size(); ++i) p.LineTo(PtFx(pts[i].x, pts[i].y));
  p.Close();
}

// The page's origin sits a quarter pixel up and left of the pixel grid, and a pixel that a shape
// touches is painted: the area [left, right) x [top, bottom) paints pixels left - 1 to right - 1.
TEST_F(DrawPixelTest, DeviceUnitsArePixels) {
  BrushBuilder black = BrushBuilder::Solid(0);
  Raster r = Page([&](int, Canvas& c) {
    PathBuilder p;
    p.Rectangle(RECTL{100, 100, 200, 150});
    EXPECT_TRUE(c.slots.fill(c.so, p.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  });
  ASSERT_EQ(r.width, kSize);
  EXPECT_EQ(r.CountDark(100, 100, 199, 149), 99 * 49);
  EXPECT_EQ(r.CountDark(0, 0, kFree, kFree), 101 * 51);
  EXPECT_FALSE(Dark(r, 200, 120));
  EXPECT_FALSE(Dark(r, 120, 150));
}

// Winding fills: a hole drawn against the outer figure's direction stays empty, whether the outer
// figure is written as one rectangle operator or not; one drawn the same way is filled.
TEST_F(DrawPixelTest, WindingFillsLeaveHolesDrawnTheOtherWay) {
  BrushBuilder black = BrushBuilder::Solid(0);
  const double k = 0.5523 * 100;  // a circle of radius 100 around (300, 300) in four curves
  auto circleAgainst = [&](PathBuilder& p) {
    // Counter-clockwise on the page (y runs down): right, top, left, bottom.
    auto P = [](double x, double y) { return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))}; };
    p.MoveTo(P(400, 300));
    p.BezierTo(P(400, 300 - k), P(300 + k, 200), P(300, 200));
    p.BezierTo(P(300 - k, 200), P(200, 300 - k), P(200, 300));
    p.BezierTo(P(200, 300 + k), P(300 - k, 400), P(300, 400));
    p.BezierTo(P(300 + k, 400), P(400, 300 + k), P(400, 300));
    p.Close();
  };
  const struct {
    const char* name;
    std::function<void(PathBuilder&)> hole;
    bool filled;  // the hole's middle is painted
  } cases[] = {
      {"curved hole against", circleAgainst, false},
      {"square hole against", [](PathBuilder& p) { Polygon(p, {{250, 250}, {250, 350}, {350, 350}, {350, 250}}); }, false},
      {"square the same way", [](PathBuilder& p) { p.Rectangle(RECTL{250, 250, 350, 350}); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobResult job = Job([&](int, Canvas& canvas) {
      PathBuilder p;
      p.Rectangle(RECTL{100, 100, 500, 500});
      c.hole(p);
      EXPECT_TRUE(canvas.slots.fill(canvas.so, p.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
    });
    EXPECT_NE(job.stream.find("400 400 100 100 B\n"), std::string::npos) << "the outer figure as one rectangle";
    std::vector<Raster> pages = Render(job);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Dark(pages[0], 150, 150));
    EXPECT_EQ(Dark(pages[0], 300, 300), c.filled);
    EXPECT_EQ(Dark(pages[0], 290, 310), c.filled);
  }
}

// A closed figure of 3000 vertices is stroked in two parts; it keeps its closing edge and has no
// chord from its last point to the point of the split.
TEST_F(DrawPixelTest, ASplitClosedStrokeKeepsItsClosingEdge) {
  BrushBuilder black = BrushBuilder::Solid(0);
  LineAttrs pen = LineAttrs::Cosmetic(1);
  std::vector<POINTL> pts;
  for (int i = 0; i < 1000; ++i) pts.push_back(POINTL{100, 500 - i * 400 / 1000});  // up the left side
  for (int i = 0; i < 1000; ++i) pts.push_back(POINTL{100 + i * 400 / 1000, 100});  // along the top
  for (int i = 0; i < 1000; ++i) pts.push_back(POINTL{500, 100 + (i + 1) * 400 / 1000});  // down to (500, 500)
  JobResult job = Job([&](int, Canvas& c) {
    PathBuilder p;
    Polygon(p, pts);
    EXPECT_TRUE(c.slots.stroke(c.so, p.get(), nullptr, nullptr, black.get(), nullptr, pen.get(), 0x0D0D));
  });
  EXPECT_NE(job.stream.find("a\ns\nM\n"), std::string::npos);
  std::vector<Raster> pages = Render(job);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& r = pages[0];
  for (int x = 120; x <= 480; x += 40) EXPECT_TRUE(NearDark(r, x, 500)) << "closing edge at x " << x;
  // The split falls on the top edge near (300, 100): a chord to it from (500, 500) would cross here.
  EXPECT_EQ(r.CountDark(150, 150, 450, 450), 0);
  EXPECT_TRUE(NearDark(r, 100, 300));
  EXPECT_TRUE(NearDark(r, 500, 300));
}

// A 40-pixel line along the inside of a rectangular clip paints nothing outside the clip.
TEST_F(DrawPixelTest, AWideLineStaysInsideItsClip) {
  BrushBuilder black = BrushBuilder::Solid(0);
  LineAttrs pen = LineAttrs::Geometric(40);
  ClipBuilder clip({RECTL{100, 100, 500, 500}});
  Raster r = Page([&](int, Canvas& c) {
    PathBuilder p;
    p.MoveTo(PtFx(120, 110)).LineTo(PtFx(480, 110)).LineTo(PtFx(480, 490));
    EXPECT_TRUE(c.slots.stroke(c.so, p.get(), clip.get(), nullptr, black.get(), nullptr, pen.get(), 0x0D0D));
  });
  EXPECT_EQ(r.CountDark(0, 0, kSize, 98), 0);
  EXPECT_EQ(r.CountDark(501, 0, kFree, kFree), 0);
  EXPECT_GT(r.CountDark(130, 101, 470, 128), 340 * 25);
  EXPECT_GT(r.CountDark(462, 130, 498, 480), 30 * 300);
}

// The six hatches: lines 40 pixels apart (600 dpi / 15) through the device origin, in the
// direction and slope of each style; an opaque rop paints the background with the palette's
// entry 0, a background byte of 0xAA leaves what was there.
TEST_F(DrawPixelTest, HatchesDrawTheirLinesAndBackgrounds) {
  BrushBuilder grey = BrushBuilder::Solid(0x808080);
  XlateBuilder palette = XlateBuilder::TableToRgb({0xFFFFFF, 0x000000});
  // On a line of the family: horizontal y = 0 mod 40, vertical x = 0, "/" x + y = 0, "\" x - y = 0.
  auto onH = [](int, int y) { return y % 40 == 0; };
  auto onV = [](int x, int) { return x % 40 == 0; };
  auto onB = [](int x, int y) { return (x + y) % 40 == 0; };
  auto onF = [](int x, int y) { return ((x - y) % 40 + 40) % 40 == 0; };
  const struct {
    ULONG style;
    std::vector<std::function<bool(int, int)>> families;
  } styles[] = {
      {HS_HORIZONTAL, {onH}}, {HS_VERTICAL, {onV}}, {HS_FDIAGONAL, {onF}},
      {HS_BDIAGONAL, {onB}},  {HS_CROSS, {onH, onV}}, {HS_DIAGCROSS, {onB, onF}},
  };
  for (const auto& st : styles) {
    for (ROP4 mix : {0x0D0Du, 0x0B0Du}) {
      SCOPED_TRACE("style " + std::to_string(st.style) + (mix == 0x0D0D ? " opaque" : " transparent"));
      Raster r = Page([&](int, Canvas& c) {
        PathBuilder p;
        p.Rectangle(RECTL{100, 100, 500, 500});
        EXPECT_TRUE(c.slots.fill(c.so, p.get(), nullptr, grey.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
        BrushBuilder hatch = BrushBuilder::Hatch(st.style, c.so, palette.get());
        EXPECT_TRUE(c.slots.fill(c.so, p.get(), nullptr, hatch.get(), nullptr, mix, FP_WINDINGMODE));
      });
      ASSERT_EQ(r.width, kSize);
      int on = 0, off = 0;
      for (int y = 110; y < 490; y += 7) {
        for (int x = 110; x < 490; x += 11) {
          bool line = false, near = false;
          for (const auto& f : st.families) {
            line = line || f(x, y);
            for (int d = -3; d <= 3; ++d) near = near || f(x + d, y) || f(x, y + d);
          }
          if (line) {
            ++on;
            EXPECT_TRUE(NearDark(r, x, y)) << "line at " << x << "," << y;
          } else if (!near) {
            ++off;
            const int g = r.Grey(x, y);
            if (mix == 0x0D0D) {
              EXPECT_GT(g, 240) << "background at " << x << "," << y;
            } else {
              EXPECT_NEAR(g, 128, 40) << "left alone at " << x << "," << y;
            }
          }
        }
      }
      EXPECT_GT(on, 10);
      EXPECT_GT(off, 100);
      EXPECT_EQ(r.CountDark(0, 0, kSize, 98), 0) << "inside the figure only";
    }
  }
}

// One visual pattern, given in several forms and stored either way, tiles the device pixel grid:
// device pixel (x, y) shows pattern pixel ((x + ox') mod cx, (y + oy') mod cy), whatever the
// area's left and top and the brush origin.
TEST_F(DrawPixelTest, PatternsTileByTheBrushOrigin) {
  // 0 black, 1 white, 2 grey.
  auto visual8 = [](int x, int y) { return (x * 3 + y * 5) % 8 < 3 ? 0 : 1; };
  auto visual8c = [&](int x, int y) { return x == 6 && y == 1 ? 2 : visual8(x, y); };
  auto visual6 = [](int x, int y) { return (x + 2 * y) % 6 < 2 || (x == 5 && y == 0) ? 0 : 1; };
  enum Kind { kOneBit, kTwoColour, kThreeColour };
  const struct {
    const char* name;
    Kind kind;
    int size;
    bool topDown;
    std::function<int(int, int)> visual;
  } cases[] = {
      {"1-bit top-down", kOneBit, 8, true, visual8},          {"1-bit bottom-up", kOneBit, 8, false, visual8},
      {"24-bit two colours top-down", kTwoColour, 8, true, visual8},
      {"24-bit two colours bottom-up", kTwoColour, 8, false, visual8},
      {"24-bit three colours top-down", kThreeColour, 8, true, visual8c},
      {"24-bit three colours bottom-up", kThreeColour, 8, false, visual8c},
      {"6 x 6 1-bit", kOneBit, 6, true, visual6},             {"6 x 6 1-bit bottom-up", kOneBit, 6, false, visual6},
  };
  const POINTL origins[] = {{0, 0}, {3, 0}, {5, 3}};
  const RECTL areas[] = {{53, 37, 173, 157}, {253, 37, 373, 157}, {453, 237, 573, 357}};
  XlateBuilder mono = XlateBuilder::TableToRgb({0x000000, 0xFFFFFF});
  const int levels[3] = {0, 255, 128};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ULONG format = c.kind == kOneBit ? BMF_1BPP : BMF_24BPP;
    BitmapSurface pattern(c.size, c.size, format, c.topDown);
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const int v = c.visual(x, y);
        if (c.kind == kOneBit) {
          if (v != 0) pattern.Row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        } else {
          for (int k = 0; k < 3; ++k) pattern.Row(y)[3 * x + k] = static_cast<BYTE>(levels[v]);
        }
      }
    }
    JobResult job = Job([&](int, Canvas& canvas) {
      PatternBrush brush(canvas.so, pattern.get(), c.kind == kOneBit ? mono.get() : nullptr);
      for (int i = 0; i < 3; ++i) {
        PathBuilder p;
        p.Rectangle(areas[i]);
        EXPECT_TRUE(canvas.slots.fill(canvas.so, p.get(), nullptr, brush.get(), const_cast<POINTL*>(&origins[i]), 0x0D0D,
                                      FP_WINDINGMODE));
      }
    });
    EXPECT_NE(job.stream.find(c.kind == kThreeColour ? " pbf\n" : " prf\n"), std::string::npos);
    std::vector<Raster> pages = Render(job);
    ASSERT_EQ(pages.size(), 1u);
    const Raster& r = pages[0];
    int wrong = 0;
    for (int i = 0; i < 3; ++i) {
      const RECTL& a = areas[i];
      const int ox = ((origins[i].x % c.size) + c.size) % c.size, oy = ((origins[i].y % c.size) + c.size) % c.size;
      for (int y = a.top; y < a.bottom - 1; ++y) {
        for (int x = a.left; x < a.right - 1; ++x) {
          const int want = levels[c.visual((x + ox) % c.size, (y + oy) % c.size)];
          if (std::abs(r.Grey(x, y) - want) > 24 && ++wrong <= 5) {
            ADD_FAILURE() << "area " << i << " pixel " << x << "," << y << ": " << r.Grey(x, y) << " for " << want;
          }
        }
      }
      EXPECT_EQ(r.CountDark(a.right + 1, a.top, a.right + 20, a.bottom), 0) << "area " << i << " stays inside";
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A pure red pattern stored blue first prints red in a colour job; so does an indexed pattern,
// and an index past the palette gives black.
TEST_F(DrawPixelTest, PatternColoursPrintInAColourJob) {
  BitmapSurface red(2, 2, BMF_24BPP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) red.Row(y)[3 * x + 2] = 0xFF;  // blue, green, red bytes
  auto bgr = velq::test::PaletteBuilder::Bgr();
  auto rgb = velq::test::PaletteBuilder::Rgb();
  XlateBuilder fromBgr(bgr, rgb);
  BitmapSurface indexed(4, 1, BMF_8BPP);
  const BYTE idx[4] = {0, 1, 2, 9};
  for (int x = 0; x < 4; ++x) indexed.Row(0)[x] = idx[x];
  XlateBuilder small = XlateBuilder::TableToRgb({0x0000FF, 0x00FF00, 0xFF0000});
  JobResult job = Job(
      [&](int, Canvas& c) {
        PatternBrush a(c.so, red.get(), fromBgr.get()), b(c.so, indexed.get(), small.get());
        PathBuilder p, q;
        p.Rectangle(RECTL{100, 100, 200, 200});
        q.Rectangle(RECTL{300, 100, 400, 200});
        EXPECT_TRUE(c.slots.fill(c.so, p.get(), nullptr, a.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
        EXPECT_TRUE(c.slots.fill(c.so, q.get(), nullptr, b.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
      },
      true);
  std::vector<Raster> pages = Render(job, true);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& r = pages[0];
  ASSERT_EQ(r.channels, 3);
  EXPECT_GT(r.Channel(150, 150, 0), 220);
  EXPECT_LT(r.Channel(150, 150, 1), 40);
  EXPECT_LT(r.Channel(150, 150, 2), 40);
  // Device pixel x shows pattern pixel x mod 4: red, green, blue, black.
  const int want[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  for (int x = 304; x < 312; ++x) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.Channel(x, 150, k), want[x % 4][k], 40) << x << " channel " << k;
  }
}


// The names a page of the stream executes: words outside comments, strings, hex strings and the
// resources that the page sends (which define, not use, their names); literal names are skipped.
std::vector<std::string> ExecutedNames(const std::string& page) {
  std::vector<std::string> names;
  size_t i = 0;
  bool inResource = false;
  while (i < page.size()) {
    const char ch = page[i];
    if (ch == '%') {
      const size_t end = page.find('\n', i);
      const std::string line = page.substr(i, end == std::string::npos ? std::string::npos : end - i);
      if (line.rfind("%%BeginResource", 0) == 0) inResource = true;
      if (line.rfind("%%EndResource", 0) == 0) inResource = false;
      i = end == std::string::npos ? page.size() : end + 1;
    } else if (inResource) {
      ++i;
    } else if (ch == '(') {
      int depth = 0;
      for (; i < page.size(); ++i) {
        if (page[i] == '\\') ++i;
        else if (page[i] == '(') ++depth;
        else if (page[i] == ')' && --depth == 0) break;
      }
      ++i;
    } else if (ch == '<' && i + 1 < page.size() && page[i + 1] == '<') {
      i += 2;
    } else if (ch == '<') {
      const size_t end = page.find('>', i);
      i = end == std::string::npos ? page.size() : end + 1;
    } else if (ch == '/') {
      ++i;
      while (i < page.size() && (std::isalnum(static_cast<unsigned char>(page[i])) || page[i] == '_' || page[i] == '#')) ++i;
    } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_' || ch == '#') {
      size_t end = i;
      while (end < page.size() && (std::isalnum(static_cast<unsigned char>(page[end])) || page[end] == '_' || page[end] == '#')) ++end;
      names.push_back(page.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Two pages with a pattern, a hatch and a dashed stroke on each: every name the pages execute is
// defined when it runs, gsave and grestore balance on every page, and the job renders, whether
// the job's DSC mode is 1 or 2 or its pages are independent (the procedures are sent again after
// the page's restore).
TEST_F(DrawPixelTest, PatternAndHatchPagesRenderInEveryDscMode) {
  BitmapSurface pattern(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 8; ++y) pattern.Row(y)[0] = static_cast<BYTE>(0xF0 >> (y % 4));
  XlateBuilder mono = XlateBuilder::TableToRgb({0x000000, 0xFFFFFF});
  BitmapSurface image(3, 3, BMF_24BPP);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 9; ++x) image.Row(y)[x] = static_cast<BYTE>(x * 28 + y * 40);
  XlateBuilder palette = XlateBuilder::TableToRgb({0xFFFFFF, 0x0000FF});
  LineAttrs dashed = LineAttrs::Geometric(3, JOIN_ROUND, ENDCAP_SQUARE, 10, {8, 4});
  BrushBuilder red = BrushBuilder::Solid(0x0000FF);
  const std::vector<std::pair<std::string, Edit>> modes = {
      {"fDSC 1", [](_CDEVMODE* dm) { SetField(dm, "fDSC", 1); }},
      {"fDSC 2", [](_CDEVMODE* dm) { SetField(dm, "fDSC", 2); }},
      {"fPerPage", [](_CDEVMODE* dm) { SetField(dm, "fPerPage", 1); }},
  };
  for (const auto& [name, edit] : modes) {
    SCOPED_TRACE(name);
    JobResult job = Job(
        [&](int, Canvas& c) {
          PatternBrush ones(c.so, pattern.get(), mono.get()), rgb(c.so, image.get(), nullptr);
          BrushBuilder hatch = BrushBuilder::Hatch(HS_DIAGCROSS, c.so, palette.get());
          PathBuilder a, b, d, line;
          a.Rectangle(RECTL{50, 50, 250, 250});
          b.Rectangle(RECTL{300, 50, 550, 250});
          d.Rectangle(RECTL{50, 300, 250, 550});
          line.MoveTo(PtFx(300, 300)).LineTo(PtFx(550, 550));
          ClipBuilder clip({RECTL{300, 300, 500, 500}, RECTL{520, 520, 560, 560}});
          EXPECT_TRUE(c.slots.fill(c.so, a.get(), nullptr, ones.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE));
          EXPECT_TRUE(c.slots.fill(c.so, b.get(), nullptr, hatch.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
          EXPECT_TRUE(c.slots.fill(c.so, d.get(), nullptr, rgb.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
          EXPECT_TRUE(c.slots.stroke(c.so, line.get(), clip.get(), nullptr, red.get(), nullptr, dashed.get(), 0x0D0D));
        },
        false, 2, edit);
    ASSERT_TRUE(job.startDoc && job.endDoc);
    // Each page: its names, its levels.
    std::vector<size_t> starts;
    for (size_t at = job.stream.find("%%Page:"); at != std::string::npos; at = job.stream.find("%%Page:", at + 1))
      starts.push_back(at);
    ASSERT_EQ(starts.size(), 2u);
    std::string checked = job.stream;
    for (size_t k = starts.size(); k-- > 0;) {
      const size_t end = job.stream.find("/fNUpDone 1 def", starts[k]);
      ASSERT_NE(end, std::string::npos);
      const std::string page = job.stream.substr(starts[k], end - starts[k]);
      int level = 0, lowest = 0;
      std::istringstream words(page);
      for (std::string w; words >> w;) {
        if (w == "gs") ++level;
        if (w == "gr") lowest = std::min(lowest, --level);
      }
      EXPECT_EQ(level, 0) << "page " << k + 1;
      EXPECT_EQ(lowest, 0) << "page " << k + 1;
      const std::vector<std::string> names = ExecutedNames(page);
      for (const char* used : {"prf", "pbf", "htxbd", "htxfd", "sd", "eoclip", "colspABC", "_i", "_s"}) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(used))) << used << " on page " << k + 1;
      }
      std::string check = "[";
      for (const std::string& n : names) check += " /" + n;
      check += "] {dup where {pop pop} {(UNDEFINED ) print =} ifelse} forall\n";
      checked.insert(end, check);
    }
    std::vector<Raster> pages = Render(JobResult{true, TRUE, TRUE, {}, {}, 0, checked});
    ASSERT_EQ(pages.size(), 2u);
    velq::test::ScratchDir dir("names");
    ASSERT_TRUE(velq::test::WriteFileBytes(dir / "job.ps", checked));
    velq::test::GsRun run = velq::test::RunGhostscript({"-sDEVICE=nullpage"}, dir / "job.ps");
    EXPECT_TRUE(run.ok()) << run.Transcript();
    EXPECT_EQ(run.out.find("UNDEFINED"), std::string::npos) << run.out;
    for (const Raster& r : pages) {
      EXPECT_GT(r.CountDark(60, 60, 240, 240), 1000);
      EXPECT_GT(r.CountDark(310, 60, 540, 240), 500);
      EXPECT_LT(r.Grey(400, 400), 200) << "the dashed line";
    }
  }
}

// Bad input from the application: a NaN or huge transform, width or dash entry fails the stroke
// with ERROR_INVALID_PARAMETER or prints saturated, and the stream renders either way.
TEST_F(DrawPixelTest, BadLineInputFailsCleanlyAndTheJobRenders) {
  BrushBuilder black = BrushBuilder::Solid(0);
  const FLOATL nan = std::numeric_limits<FLOATL>::quiet_NaN();
  XFORML nanXform{nan, 0, 0, 1, 0, 0}, hugeXform{1e30f, 0, 0, 1e30f, 0, 0};
  velq::test::XformBuilder nanX(nanXform), hugeX(hugeXform);
  struct Case {
    const char* name;
    LineAttrs line;
    XFORMOBJ* xform;
    bool fails;
  };
  std::vector<Case> cases = {
      {"NaN transform", LineAttrs::Geometric(2), nanX.get(), true},
      {"NaN width", LineAttrs::Geometric(nan), nullptr, true},
      {"NaN dash", LineAttrs::Geometric(2, JOIN_MITER, ENDCAP_BUTT, 10, {4, nan}), nullptr, true},
      {"huge width", LineAttrs::Geometric(1e30f), nullptr, false},
      {"huge dash", LineAttrs::Geometric(2, JOIN_MITER, ENDCAP_BUTT, 10, {1e30f, 1}), nullptr, false},
      {"huge transform", LineAttrs::Geometric(0.001f), hugeX.get(), false},
  };
  JobResult job = Job([&](int, Canvas& c) {
    for (Case& k : cases) {
      PathBuilder p;
      p.MoveTo(PtFx(100, 100)).LineTo(PtFx(300, 300));
      SetLastError(0);
      const BOOL ok = c.slots.stroke(c.so, p.get(), nullptr, k.xform, black.get(), nullptr, k.line.get(), 0x0D0D);
      EXPECT_EQ(ok, k.fails ? FALSE : TRUE) << k.name;
      if (k.fails) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << k.name;
      }
    }
  });
  EXPECT_EQ(job.stream.find("nan"), std::string::npos);
  std::vector<Raster> pages = Render(job);
  EXPECT_EQ(pages.size(), 1u);
}
}  // namespace
}  // namespace velq::pscore::test
