// Where a single logical page lands: scaled, fitted and placed pages, the placement rule with its
// mirroring on back sides, fitting, and the play-time mapping and coordinate turns. Every
// expected number is worked out by hand from the synthetic sizes of the fixture.
#include <climits>

#include "tests/player/geometry_fixture.h"

namespace {

namespace pl = velq::player;
using velq::test::GeometryTest;

TEST_F(GeometryTest, HalfScalePageSitsWhereItsPositionSays) {
  // 50 % of 1,000 x 1,400 is 500 x 700 in an area of 1,000 x 1,400; the scaled layouts keep their
  // borders inside the area (0x200), and there are none here.
  Set("wLayoutType", 5);
  Set("wScalePercent", 50);
  Set("wJobFinishFlags", 0x200);
  struct Case {
    uint16_t position;
    const char* viewport;
  } cases[] = {
      {0x11, "0,0 500x700"},   {0x12, "500,0 500x700"},   {0x14, "250,0 500x700"},
      {0x21, "0,350 500x700"}, {0x22, "500,350 500x700"}, {0x24, "250,350 500x700"},  // centred: the middle
      {0x41, "0,700 500x700"}, {0x42, "500,700 500x700"}, {0x44, "250,700 500x700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Set("wPosition", c.position);
    pl::PhysicalPage p = Side();
    pl::LogicalPage lp = Page();
    ASSERT_TRUE(pl::GetLogicalSize(&g_, &p, &lp, 0, FALSE));
    EXPECT_EQ(Viewport(lp), c.viewport);
    EXPECT_EQ(lp.iClipX, lp.iViewportOrgX);
    EXPECT_EQ(lp.iClipY, lp.iViewportOrgY);
    EXPECT_EQ(lp.iClipWidth, 500);
    EXPECT_EQ(lp.iClipHeight, 700);
    EXPECT_EQ(lp.iWindowExtX, 1000);
    EXPECT_EQ(lp.iWindowExtY, 1400);
    EXPECT_EQ(Text(lp.rcMarkMargins), "25,25,25,25");
    EXPECT_EQ(g_.iBorderScale, 500);
  }
}

TEST_F(GeometryTest, FitShrinksALargerPageByItsTighterSide) {
  // 100 x 1,000 / 2,000 = 50 and 100 x 1,400 / 2,100 = 66: 50 % of 2,000 x 2,100.
  Set("wLayoutType", 2);
  Set("wJobFinishFlags", 0x200);
  pl::PhysicalPage p = Side();
  pl::LogicalPage lp = Page(2000, 2100, 60);
  ASSERT_TRUE(pl::GetLogicalSize(&g_, &p, &lp, 0, FALSE));
  EXPECT_EQ(Viewport(lp), "0,0 1000x1050");
  EXPECT_EQ(Text(lp.rcMarkMargins), "30,30,30,30");
  EXPECT_EQ(lp.iWindowExtX, 2000);
  EXPECT_EQ(g_.iBorderScale, 500);

  // An instruction page is printed at 100 percent whatever the job's layout.
  pl::LogicalPage instruction = Page();
  Set("wPosition", 0x22);
  ASSERT_TRUE(pl::GetLogicalSize(&g_, &p, &instruction, 0, TRUE));
  EXPECT_EQ(Viewport(instruction), "0,0 1000x1400");
}

TEST_F(GeometryTest, PlacedPageMirrorsOnTheBackSideByTheFrontsDuplex) {
  // A page of paper 800 x 1,000 (margins 40) placed top right on a side printable 1,000 x 1,400:
  // the box of the side sits at x = 800 - 1,000 = -200 in the page's paper, so the page's paper
  // starts at 200 on the side.
  Set("wLayoutType", 7);
  Set("wPosition", 0x12);
  Set("wJobFinishFlags", 0);
  struct Case {
    const char* name;
    bool back;
    uint16_t frontDuplex;
    bool frontLandscape;
    const char* viewport;
    const char* box;
  } cases[] = {
      {"front", false, 2, false, "240,40 720x920", "200,0,800,1000"},
      {"long-edge back: right becomes left", true, 2, false, "40,40 720x920", "0,0,800,1000"},
      {"short-edge back of a portrait sheet: top becomes bottom", true, 3, false, "240,440 720x920",
       "200,400,800,1000"},
      {"back of a turned front: both ways", true, 2, true, "40,440 720x920", "0,400,800,1000"},
      {"back of a turned short-edge front: unchanged", true, 3, true, "240,40 720x920", "200,0,800,1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pl::PhysicalPage front = Side(c.frontLandscape);
    front.wDuplex = c.frontDuplex;
    pl::PhysicalPage p = Side();
    if (c.back) {
      p.dwFlags |= pl::kPhysBack;
      p.prev = &front;
    }
    pl::LogicalPage lp = Page(720, 920, 40);
    ASSERT_TRUE(pl::GetLogicalSize(&g_, &p, &lp, 0, FALSE));
    EXPECT_EQ(Viewport(lp), c.viewport);
    EXPECT_EQ(Text(RECT{lp.iBorderX, lp.iBorderY, lp.iBorderWidth, lp.iBorderHeight}), c.box);
    EXPECT_EQ(lp.wBorderRows, 1);
    EXPECT_EQ(Text(lp.rcMarkMargins), "40,40,40,40");
  }
}

TEST_F(GeometryTest, PlacementOutsideTheAreaWidensItByTheBorderMargins) {
  // Without 0x200 the area grows by the margins and the result moves back by the left and top.
  pl::PhysicalPage p = Side();
  p.iBorderLeft = 10;
  p.iBorderTop = 20;
  p.iBorderRight = 30;
  p.iBorderBottom = 40;
  Set("wPosition", 0x44);
  const POINT outside = pl::ViewportPlacement(&g_, &p, nullptr, 100, 200, 40, 60, FALSE);
  EXPECT_EQ(outside.x, (140 - 40) / 2 - 10);
  EXPECT_EQ(outside.y, (260 - 60) - 20);
  Set("wJobFinishFlags", 0x200);
  const POINT inside = pl::ViewportPlacement(&g_, &p, nullptr, 100, 200, 40, 60, FALSE);
  EXPECT_EQ(inside.x, 30 + 10);
  EXPECT_EQ(inside.y, 140 + 20);
}

TEST_F(GeometryTest, SwapPlacementTradesSidesAndCentresTheRest) {
  EXPECT_EQ(pl::SwapPlacement(0x11, 0x0F), 0x12);
  EXPECT_EQ(pl::SwapPlacement(0x12, 0x0F), 0x11);
  EXPECT_EQ(pl::SwapPlacement(0x14, 0x0F), 0x14);
  EXPECT_EQ(pl::SwapPlacement(0x11, 0xF0), 0x41);
  EXPECT_EQ(pl::SwapPlacement(0x42, 0xF0), 0x12);
  EXPECT_EQ(pl::SwapPlacement(0x21, 0xFF), 0x22);
  EXPECT_EQ(pl::SwapPlacement(0x00, 0xFF), 0x24);  // no position: centre both ways
}

TEST_F(GeometryTest, ScaleImageSizeFitsTheTighterSideAndNeverEnlarges) {
  struct Case {
    int32_t limitX, limitY, w, h;
    BOOL fit;
    int32_t outW, outH;
  } cases[] = {
      {700, 1000, 1100, 1500, TRUE, 700, 955},    // width tighter: 1,500 x 700 / 1,100 = 954.5
      {1000, 700, 1100, 1500, TRUE, 513, 700},    // height tighter: 1,100 x 700 / 1,500 = 513.3
      {500, 500, 1000, 1000, TRUE, 500, 500},     // a tie takes the height
      {2000, 3000, 1100, 1500, TRUE, 1100, 1500},  // smaller than the limits: unchanged
      {700, 1000, 1100, 1500, FALSE, 1100, 1500},  // without the fit flag: unchanged
      {0, 1000, 1100, 1500, TRUE, 1100, 1500},     // a zero limit is no limit to divide by
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    pl::ScaleImageSize(c.limitX, c.limitY, &w, &h, c.fit);
    EXPECT_EQ(w, c.outW) << c.limitX << "x" << c.limitY;
    EXPECT_EQ(h, c.outH) << c.limitX << "x" << c.limitY;
    EXPECT_LE(w, c.w);
    EXPECT_LE(h, c.h);
  }
}

TEST_F(GeometryTest, MappingTurnsByHalfARoundAndMovesBookletPagesByGutterAndCreep) {
  pl::PhysicalPage p = Side(true);
  pl::LogicalPage lp = Page();
  lp.iWindowExtX = 1000;
  lp.iWindowExtY = 1400;
  lp.iViewportOrgX = 100;
  lp.iViewportOrgY = 50;
  lp.iViewportExtX = 600;
  lp.iViewportExtY = 800;
  lp.iClipX = 100;
  lp.iClipY = 50;
  lp.iClipWidth = 600;
  lp.iClipHeight = 800;
  lp.dwFlags = pl::kLogMirrored;
  pl::PageMapping m;
  ASSERT_TRUE(pl::MappingForLogicalPage(&g_, &p, &lp, 0, FALSE, &m));
  EXPECT_EQ(m.windowOrgX, 1000);
  EXPECT_EQ(m.windowOrgY, 1400);
  EXPECT_EQ(m.windowExtX, -1000);
  EXPECT_EQ(m.windowExtY, -1400);
  EXPECT_EQ(m.viewportOrgX, 100);
  EXPECT_EQ(Text(m.clip), "100,50,700,850");

  // A booklet of signatures of 8 pages (2 sheets), gutter 10 and creep 5 in 1/100 inch, printed at
  // 200 dpi: the inner sheet of a signature has the gutter, the outer one gutter and creep.
  // The first page of a side moves towards the fold's other side.
  Set("wBooklet", 1);
  Set("wSignaturePages", 8);
  Set("wBookletGutter", 10);
  Set("wBookletCreep", 5);
  Set("wBorderUnits", 100);
  p.iResolutionX = 200;
  struct Case {
    int32_t sheet;
    uint32_t index;
    bool landscape;
    LONG x, y;
  } cases[] = {
      {0, 0, true, -30, 0}, {0, 1, true, 30, 0}, {1, 1, true, 20, 0},  // (10 + 5) x 2, then 10 x 2
      {2, 1, true, 30, 0},                                          // the next signature's outer sheet
      {3, 0, false, 0, -20},                                        // portrait sheets move vertically
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet * 10 + c.index);
    pl::PhysicalPage side = Side(c.landscape);
    side.iResolutionX = 200;
    side.iSheetIndex = c.sheet;
    POINT d{};
    ASSERT_TRUE(pl::BookletOffset(&g_, &side, c.index, FALSE, &d));
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, c.y);
    ASSERT_TRUE(pl::BookletOffset(&g_, &side, c.index, TRUE, &d));  // instruction pages stay put
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
  }

  const pl::PageMapping one = pl::MappingForPhysicalPage(&p);
  EXPECT_EQ(one.windowExtX, 1400);
  EXPECT_EQ(one.viewportExtX, 1400);
  EXPECT_EQ(one.windowExtY, 1000);
  EXPECT_EQ(one.viewportExtY, 1000);
  EXPECT_EQ(one.viewportOrgX, 0);
}

TEST_F(GeometryTest, TurnedCoordinatesUseThirtyTwoBits) {
  // Extent 40,000 (A3 at 2,400 dpi is 39,685 units high): beyond 16 bits.
  struct Case {
    DWORD flags;
    POINT in, out;
  } points[] = {
      {0x3, {32767, 32000}, {32000, 7233}},   // (y, E - x)
      {0x1, {32767, 32000}, {8000, 32767}},   // (E - y, x)
      {0x0, {32767, 32000}, {32767, 32000}},  // not turned
  };
  for (const Case& c : points) {
    const POINT r = pl::RotatePoint(40000, c.flags, c.in);
    EXPECT_EQ(r.x, c.out.x) << c.flags;
    EXPECT_EQ(r.y, c.out.y) << c.flags;
  }
  const pl::RectXYWH a = pl::RotateRect_XYWH(40000, 0x3, {32000, 100, 2000, 1000});
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, 40000 - 2000 - 32000);
  EXPECT_EQ(a.width, 1000);
  EXPECT_EQ(a.height, 2000);
  const pl::RectXYWH b = pl::RotateRect_XYWH(40000, 0x1, {32000, 100, 2000, 1000});
  EXPECT_EQ(b.x, 40000 - 1000 - 100);
  EXPECT_EQ(b.y, 32000);

  g_.iRotateExtent = 40000;
  g_.dwPageFlags = 0x1;
  const RECT r = pl::RotateRectC(&g_, {100, 200, 33000, 34000});
  EXPECT_EQ(Text(r), "6000,100,39800,33000");  // corners (39,800, 100) and (6,000, 33,000)
  const pl::RectXYWH c = pl::RotateRectC_XYWH(&g_, {0, 0, 10, 20});
  EXPECT_EQ(c.x, 40000 - 20);

  // An extent at the end of the range is held there, never wrapped to a negative value.
  const POINT held = pl::RotatePoint(INT_MAX, 0x3, {-100, 5});
  EXPECT_EQ(held.y, INT_MAX);
}

TEST_F(GeometryTest, RecordsThatWouldDivideByZeroOrOverflowFailOrAreHeld) {
  struct Case {
    const char* name;
    uint16_t layout, percent;
    int32_t printableX;
    bool ok;
  } cases[] = {
      {"a measured size of 0", 5, 50, 0, false},
      {"a scale of 0 percent", 5, 0, 1000, false},
      {"a fit of a page a hundred times too large", 2, 100, 1000, false},
      {"a scale of 65535 percent", 5, 65535, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_.iError = 0;
    Set("wLayoutType", c.layout);
    Set("wScalePercent", c.percent);
    pl::PhysicalPage p = Side();
    p.iPrintableX = c.printableX;
    pl::LogicalPage lp = c.layout == 2 ? Page(200000, 200000) : Page();
    EXPECT_EQ(pl::GetLogicalSize(&g_, &p, &lp, 0, FALSE), c.ok ? TRUE : FALSE);
    EXPECT_EQ(g_.iError, c.ok ? 0 : 1);
  }
  // Gutter and creep of 65535 at 2,400 dpi: held to the side's printable size.
  g_.iError = 0;
  Set("wBooklet", 1);
  Set("wSignaturePages", 16);
  Set("wBookletGutter", 65535);
  Set("wBookletCreep", 65535);
  Set("wBorderUnits", 1);
  pl::PhysicalPage side = Side(true);
  side.iResolutionX = 2400;
  POINT d{};
  ASSERT_TRUE(pl::BookletOffset(&g_, &side, 1, FALSE, &d));
  EXPECT_EQ(d.x, 1400);
  ASSERT_TRUE(pl::BookletOffset(&g_, &side, 0, FALSE, &d));
  EXPECT_EQ(d.x, -1400);
  // A signature that is not whole sheets has no sheet index to count creep by.
  Set("wSignaturePages", 6);
  EXPECT_FALSE(pl::BookletOffset(&g_, &side, 0, FALSE, &d));
  EXPECT_EQ(g_.iError, 1);
}

}  // namespace
