// N-up geometry: the sheet's turn for its cells, the cells' order, origins and sizes with the
// space of their borders, and the border widths and margins of the present models' border types.
// Every expected number is worked out by hand from the synthetic sizes of the fixture.
#include <array>

#include "tests/player/geometry_fixture.h"

namespace {

namespace pl = velq::player;
using velq::test::GeometryTest;

class NupGeometryTest : public GeometryTest {
 protected:
  void Nup(uint16_t columns, uint16_t rows, uint16_t kind, uint16_t flags = 0x240) {
    Set("wLayoutType", 3);
    Set("wNupColumns", columns);
    Set("wNupRows", rows);
    Set("wPageLayoutKind", kind);
    Set("wPosition", 0x11);
    Set("wJobFinishFlags", flags);
    Set("wRotKind", 2);
    Set("wRotMode", 2);
  }
};

TEST_F(NupGeometryTest, TwoUpTurnsThePortraitSheetAndKeepsThePagesUpright) {
  // One column, two rows on a portrait sheet of paper 1,100 x 1,500: a cell is 1,100 wide and
  // 750 high, wider than high, so the sheet turns.
  Nup(1, 2, 1);
  pl::PhysicalPage portrait = Side();
  BOOL turn = FALSE;
  ASSERT_TRUE(pl::GetMultiUpLayout(&g_, &portrait, &turn));
  EXPECT_TRUE(turn);
  // Two columns of one row give cells of 550 x 1,500, higher than wide: that sheet stays upright,
  // its two pages side by side at the top. Each fits its column of 500 x 1,400 as 500 x 682
  // (1,500 x 500 / 1,100 = 681.8), margins 23 (50 x 500 / 1,100 = 22.7).
  Nup(2, 1, 1);
  pl::PhysicalPage upright = Side();
  ASSERT_TRUE(pl::GetMultiUpLayout(&g_, &upright, &turn));
  EXPECT_FALSE(turn);
  pl::LogicalPage left = Page(), right = Page();
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &upright, &left, 0));
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &upright, &right, 1));
  EXPECT_EQ(left.dwFlags & pl::kLogTurned, 0u);
  EXPECT_EQ(Viewport(left), "23,23 454x636");
  EXPECT_EQ(Viewport(right), "523,23 454x636");
  Nup(1, 2, 1);

  // On the landscape sheet (printable 1,400 x 1,000) the grid is two columns of 700 x 1,000; the
  // portrait page of paper 1,100 x 1,500 fits as 700 x 955 (1,500 x 700 / 1,100 = 954.5), its
  // margins of 50 as 32 (50 x 700 / 1,100 = 31.8).
  pl::PhysicalPage p = Side(true);
  pl::LogicalPage first = Page(), second = Page();
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &first, 0));
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &second, 1));
  EXPECT_EQ(first.dwFlags & pl::kLogTurned, 0u);
  EXPECT_EQ(second.dwFlags & pl::kLogTurned, 0u);
  EXPECT_EQ(Viewport(first), "32,32 636x891");
  EXPECT_EQ(Viewport(second), "732,32 636x891");
  EXPECT_EQ(second.iClipX, 732);
  EXPECT_EQ(second.iClipWidth, 637);
  EXPECT_EQ(second.iClipHeight, 892);
  EXPECT_EQ(second.iWindowExtX, 1000);
  EXPECT_EQ(second.iWindowExtY, 1400);
  EXPECT_EQ(Text(RECT{second.iBorderX, second.iBorderY, second.iBorderWidth, second.iBorderHeight}),
            "732,32,636,891");
  // The cell of 700 x 1,000 holds the landscape side's printable area (1,400 x 1,000, turned) at
  // the smaller ratio 700 / 1,000; the border scale is the width's whole percent times 10.
  EXPECT_EQ(p.iScale, 700);
  EXPECT_EQ(g_.iBorderScale, 710);

  // The fixed sheet rule decides alone, and takes its flip into the mirror flag.
  Set("wRotKind", 1);
  Set("wRotPortrait", 1);
  Set("bRotFlip1", 1);
  pl::PhysicalPage fixed = Side();
  ASSERT_TRUE(pl::GetMultiUpLayout(&g_, &fixed, &turn));
  EXPECT_FALSE(turn);
  EXPECT_NE(fixed.dwFlags & pl::kPhysNupTurned, 0u);
}

TEST_F(NupGeometryTest, LandscapePagesTurnIntoPortraitCells) {
  // 2 x 2 on a portrait sheet: cells of 500 x 700; a landscape page (paper 1,500 x 1,100) turns,
  // to the 90-degree side when the reference (the first page, portrait here) asks for 90.
  Nup(2, 2, 1);
  pl::PhysicalPage p = Side();
  pl::LogicalPage ref = Page();
  p.lpLogPages = &ref;
  pl::LogicalPage lp = Page(1400, 1000);
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &lp, 1));
  EXPECT_NE(lp.dwFlags & pl::kLogTurned, 0u);
  EXPECT_NE(lp.dwFlags & pl::kLogTurnDirection, 0u);
  // Fitted into the exchanged cell 700 x 500, the height is tighter (1,000 x 500 / 1,100 = 454 is
  // below 1,000 x 700 / 1,500 = 466): 1,500 x 1,100 becomes 682 x 500 (1,500 x 500 / 1,100 =
  // 681.8); margins 50 x 682 / 1,500 = 22.7, so 23. The extents come back exchanged.
  EXPECT_EQ(lp.iViewportExtX, 500 - 46);
  EXPECT_EQ(lp.iViewportExtY, 682 - 46);
  EXPECT_EQ(lp.iWindowExtX, 1000);
  EXPECT_EQ(lp.iWindowExtY, 1400);
  // With no orientation matching (wPageChangeMode 0x200) nothing turns.
  Set("wPageChangeMode", 0x200);
  pl::LogicalPage kept = Page(1400, 1000);
  ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &kept, 1));
  EXPECT_EQ(kept.dwFlags & pl::kLogTurned, 0u);
}

TEST_F(NupGeometryTest, FourUpKindTwoFillsColumnsWithHalfBordersBetweenCells) {
  // Cell borders of single lines 10 units wide (device units): margins 10, half widths 5, and the
  // grid lines take 10 x 3 = 30 in each direction. Pitch 500 x 700; usable cell (1,000 - 30) / 2 =
  // 485 by (1,400 - 30) / 2 = 685. The page (paper 1,100 x 1,500) fits as 485 x 661 (1,500 x 485
  // / 1,100 = 661.4) with margins 22 (50 x 485 / 1,100 = 22.05); it sits at the cell's border
  // margin (10) inside the cell, less the half border after the first column or row.
  Nup(2, 2, 2, 0x2C0);
  Set("wBorderKind", 0x0101);
  Set("wLineStyle", 2);
  Set("wLineWidth", 10);
  pl::PhysicalPage p = Side();
  const char* expected[] = {"32,32 441x617", "32,727 441x617", "527,32 441x617", "527,727 441x617"};
  for (uint32_t i = 0; i < 4; ++i) {
    pl::LogicalPage lp = Page();
    ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &lp, i));
    EXPECT_EQ(Viewport(lp), expected[i]) << "page " << i + 1;
    EXPECT_EQ(Text(lp.rcMarkMargins), "10,10,10,10");
  }
  EXPECT_EQ(p.iBorderSizeX, 30);
  EXPECT_EQ(p.iHalfBorderX, 5);
  EXPECT_EQ(p.wCellColumns, 2);
  EXPECT_EQ(p.iCellWidth, (1000 - 10) / 2);  // borders inside the cells: less the right margin
}

TEST_F(NupGeometryTest, CellOrderByKindDirectionAndMirror) {
  struct Case {
    const char* name;
    uint16_t kind, flags;
    uint32_t columns, rows;
    BOOL mirror;
    const char* cells;  // (column, row) of k = 0, 1, ...
  } cases[] = {
      {"across, then down", 1, 0, 2, 2, FALSE, "00 10 01 11"},
      {"down, then across", 2, 0, 2, 2, FALSE, "00 01 10 11"},
      {"up, then across", 3, 0, 2, 2, FALSE, "01 00 11 10"},
      {"the order table [3,1,4,2]", 4, 0, 2, 2, FALSE, "10 11 00 01"},
      {"right to left", 1, 0x20, 2, 2, FALSE, "10 00 11 01"},
      {"right to left leaves the order table alone", 4, 0x20, 2, 2, FALSE, "10 11 00 01"},
      {"mirrored", 1, 0, 2, 2, TRUE, "11 01 10 00"},
      {"6-up column by column", 2, 0, 2, 3, FALSE, "00 01 02 10 11 12"},
  };
  DWORD table[] = {3, 1, 4, 2, 0};
  DWORD landscape[] = {1, 2, 3, 4, 0};
  g_.lpNupOrder = table;
  g_.lpNupOrderLandscape = landscape;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Nup(static_cast<uint16_t>(c.columns), static_cast<uint16_t>(c.rows), c.kind, c.flags);
    std::string cells;
    for (uint32_t k = 0; k < c.columns * c.rows; ++k) {
      const POINT at = pl::GetMultiUpPosition(&g_, k, c.columns, c.rows, FALSE, c.mirror);
      cells += (k == 0 ? "" : " ") + std::to_string(at.x) + std::to_string(at.y);
    }
    EXPECT_EQ(cells, c.cells);
  }
  // A landscape sheet reads the landscape table.
  Nup(2, 2, 4);
  const POINT at = pl::GetMultiUpPosition(&g_, 0, 2, 2, TRUE, FALSE);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  g_.lpNupOrder = g_.lpNupOrderLandscape = nullptr;
}

TEST_F(NupGeometryTest, BorderWidthsInDeviceUnits) {
  velq::journal::JobFinishRec jf{};
  jf.wBorderUnits = 300;
  EXPECT_EQ(pl::GetBorderWidth(jf, 4, 600, 1000), 8);
  jf.wJobFinishFlags = 0x100;
  EXPECT_EQ(pl::GetBorderWidth(jf, 4, 600, 500), 4);  // scaled with a 2-up page of 500 thousandths
  EXPECT_EQ(pl::GetBorderWidth(jf, 0, 600, 500), 1);  // never thinner than one unit
  jf.wBorderUnits = 0;
  jf.wJobFinishFlags = 0;
  EXPECT_EQ(pl::GetBorderWidth(jf, 7, 600, 500), 7);  // device units
}

TEST_F(NupGeometryTest, BorderMarginsOfEachBorderTypeWithNup) {
  // The present models' border types with N-up: valid types carry 0x80 and, by the models'
  // scaled-borders condition, 0x100; types with extra margins carry 0x800. Device units at
  // 600 dpi, border scale 1000.
  struct Case {
    int type;
    uint16_t kind, style, width, width2, gap;
    std::array<uint16_t, 4> extra;
    uint16_t flags;
    const char* margins;  // left, top, right, bottom, half width
  } cases[] = {
      {0, 0x0000, 0, 0, 0, 0, {0, 0, 0, 0}, 0x240, "0,0,0,0 0"},
      {1, 0x0101, 1, 0, 0, 0, {0, 0, 0, 0}, 0x3C0, "1,1,1,1 0"},
      {2, 0x0000, 0, 0, 0, 0, {20, 30, 20, 30}, 0xA40, "20,30,20,30 0"},
      {3, 0x0101, 2, 1, 0, 0, {0, 0, 0, 0}, 0x3C0, "1,1,1,1 0"},
      {4, 0x0101, 2, 1, 0, 0, {20, 30, 20, 30}, 0xBC0, "20,30,20,30 0"},
      {5, 0x0101, 2, 100, 0, 0, {0, 0, 0, 0}, 0x3C0, "100,100,100,100 50"},
      {6, 0x0101, 3, 1, 0, 0, {0, 0, 0, 0}, 0x3C0, "1,1,1,1 0"},
      {7, 0x0101, 5, 1, 0, 0, {0, 0, 0, 0}, 0x3C0, "1,1,1,1 0"},
      {8, 0x0401, 2, 1, 0, 0, {0, 0, 0, 0}, 0x3C0, "0,0,0,0 0"},
      {9, 0x0102, 2, 1, 0, 0, {10, 10, 10, 10}, 0xBC0, "10,10,10,10 0"},
      {10, 0x0202, 2, 1, 20, 10, {1, 1, 40, 40}, 0xBC0, "1,1,40,40 0"},
      {11, 0x1002, 2, 1, 300, 10, {0, 0, 0, 0}, 0x240, "0,0,0,0 0"},  // crop marks are not valid with N-up
      // The same kinds where they are valid (the place layout): length plus gap, the length, a
      // second line.
      {11, 0x1002, 2, 1, 300, 10, {0, 0, 0, 0}, 0x180, "310,310,310,310 0"},
      {12, 0x2002, 2, 1, 150, 0, {0, 0, 0, 0}, 0x180, "150,150,150,150 0"},
      {-1, 0x0201, 2, 3, 5, 0, {0, 0, 0, 0}, 0x180, "3,3,8,8 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Set("wBorderKind", c.kind);
    Set("wLineStyle", c.style);
    Set("wLineWidth", c.width);
    Set("wLineWidth2", c.width2);
    Set("wLineGap", c.gap);
    Set("wBorderExtraLeft", c.extra[0]);
    Set("wBorderExtraTop", c.extra[1]);
    Set("wBorderExtraRight", c.extra[2]);
    Set("wBorderExtraBottom", c.extra[3]);
    Set("wJobFinishFlags", c.flags);
    g_.iBorderScale = 1000;
    pl::PhysicalPage p = Side();
    p.iResolutionX = 600;
    pl::GetBorderMargins(&g_, &p, FALSE);
    EXPECT_EQ(Text(RECT{p.iBorderLeft, p.iBorderTop, p.iBorderRight, p.iBorderBottom}) + " " +
                  std::to_string(p.iHalfBorderX),
              c.margins);
  }
  // Both border bits: lines of one unit, and one more unit all round unless the caller's flag.
  Set("wBorderKind", 0x0103);
  Set("wJobFinishFlags", 0x80);
  Set("wBorderExtraLeft", 0);
  Set("wBorderExtraTop", 0);
  Set("wBorderExtraRight", 0);
  Set("wBorderExtraBottom", 0);
  pl::PhysicalPage p = Side();
  pl::GetBorderMargins(&g_, &p, FALSE);
  EXPECT_EQ(Text(RECT{p.iBorderLeft, p.iBorderTop, p.iBorderRight, p.iBorderBottom}), "2,2,2,2");
  EXPECT_EQ(pl::FindTotalBorderSize(&g_, &p, 2, 3).x, 1 * 4 + 4);  // lines of 1, plus columns + 1
  pl::GetBorderMargins(&g_, &p, TRUE);
  EXPECT_EQ(p.iBorderLeft, 1);
}

TEST_F(NupGeometryTest, GridsThatWouldDivideByZeroFail) {
  struct Case {
    const char* name;
    uint16_t columns, rows;
    int32_t resolution;
  } cases[] = {
      {"no columns", 0, 2, 100},
      {"no rows", 2, 0, 100},
      {"more cells than a side holds", 17, 1, 100},
      {"a page measured without a resolution", 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_.iError = 0;
    Nup(c.columns, c.rows, 1);
    pl::PhysicalPage p = Side();
    pl::LogicalPage lp = Page();
    lp.iResolutionX = c.resolution;
    EXPECT_FALSE(pl::GetMultiUpSize(&g_, &p, &lp, 0));
    EXPECT_EQ(g_.iError, 1);
  }
  // Borders wider than the cells leave no room.
  g_.iError = 0;
  Nup(2, 2, 1, 0xC0);
  Set("wBorderKind", 0x0101);
  Set("wLineWidth", 400);
  pl::PhysicalPage p = Side();
  pl::LogicalPage lp = Page();
  EXPECT_FALSE(pl::GetMultiUpSize(&g_, &p, &lp, 0));
  EXPECT_EQ(g_.iError, 1);
}

}  // namespace
