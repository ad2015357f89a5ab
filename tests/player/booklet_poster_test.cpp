// Booklet halves against the fold and poster tiles, on the fixture's synthetic sizes; the
// expected numbers are worked out by hand.
#include "player/page_tables.h"
#include "tests/player/geometry_fixture.h"

namespace {

namespace pl = velq::player;
using velq::test::GeometryTest;

TEST_F(GeometryTest, BookletHalvesSitAgainstTheFoldOutsideTheirMargins) {
  // A landscape sheet (paper 1,500 x 1,100, margins 50) folds at 750. Pages printable 650 x 950
  // with margins 25: the first ends 25 before the fold, 750 - 50 - 650 - 25 = 25 on the side; the
  // second starts 25 after it, 750 + 25 - 50 = 725. A portrait sheet folds at 750 across.
  Set("wBooklet", 1);
  Set("wLayoutType", 1);
  struct Case {
    const char* name;
    bool landscapeSheet;
    int32_t w, h;
    uint16_t pageChange;
    bool turned;
    const char* first;
    const char* second;
  } cases[] = {
      {"portrait pages on a landscape sheet", true, 650, 950, 0, false, "25,0 650x950", "725,0 650x950"},
      {"landscape pages on a landscape sheet turn", true, 950, 650, 0, true, "25,0 650x950", "725,0 650x950"},
      {"landscape pages on a portrait sheet", false, 950, 650, 0, false, "0,25 950x650", "0,725 950x650"},
      {"no turning with 0x800", true, 950, 650, 0x800, false, "-275,0 950x650", "725,0 950x650"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("wPageChangeMode", c.pageChange);
    pl::PhysicalPage p = Side(c.landscapeSheet);
    pl::LogicalPage first = Page(c.w, c.h, 25), second = Page(c.w, c.h, 25);
    ASSERT_TRUE(pl::GetBookletSize(&g_, &p, &first, 0));
    ASSERT_TRUE(pl::GetBookletSize(&g_, &p, &second, 1));
    EXPECT_EQ(Viewport(first), c.first);
    EXPECT_EQ(Viewport(second), c.second);
    EXPECT_EQ((second.dwFlags & pl::kLogTurned) != 0, c.turned);
    EXPECT_EQ(second.iClipX, second.iViewportOrgX);
    EXPECT_EQ(second.iClipWidth, second.iViewportExtX);
    EXPECT_EQ(second.iWindowExtX, c.turned ? c.h : c.w);
    EXPECT_EQ(Text(second.rcMarkMargins), "25,25,25,25");
  }
}

TEST_F(GeometryTest, ScaledBookletPagesFitTheirHalfLessTheGutter) {
  // Signatures of 8 pages (2 sheets), gutter 20 and creep 10 in device units: the outermost sheet's
  // gutter is 20 + 10 x (2 - 1) = 30. On the landscape sheet (printable 1,400 x 1,000) a half is
  // (1,400 - 30) / 2 = 685 by 1,000; the page (1,000 x 1,400) fits as 685 x 959 (1,400 x 685 /
  // 1,000 = 959), margins 50 x 685 / 1,000 = 34. Against the fold at 750: 750 - 50 - 685 - 34 =
  // -19 and 750 + 34 - 50 = 734; centred down the sheet: (1,100 - 959) / 2 - 50 = 20.
  Set("wBooklet", 1);
  Set("wLayoutType", 4);
  Set("wSignaturePages", 8);
  Set("wBookletGutter", 20);
  Set("wBookletCreep", 10);
  Set("wJobFinishFlags", 0x200);
  pl::PhysicalPage p = Side(true);
  pl::LogicalPage first = Page(), second = Page();
  ASSERT_TRUE(pl::GetScaledBookletSize(&g_, &p, &first, 0));
  ASSERT_TRUE(pl::GetScaledBookletSize(&g_, &p, &second, 1));
  EXPECT_EQ(Viewport(first), "-19,20 685x959");
  EXPECT_EQ(Viewport(second), "734,20 685x959");
  EXPECT_EQ(Text(second.rcMarkMargins), "34,34,34,34");
  EXPECT_EQ(second.iWindowExtX, 1000);

  // At play time each sheet of a signature moves its pages apart by its own gutter and creep:
  // the inner sheet (index 1, 3, ...) by the gutter, the outer one by gutter and creep.
  const LONG expected[] = {30, 20, 30, 20, 30};
  for (int32_t sheet = 0; sheet < 5; ++sheet) {
    pl::PhysicalPage side = Side(true);
    side.iSheetIndex = sheet;
    POINT d{};
    ASSERT_TRUE(pl::BookletOffset(&g_, &side, 1, FALSE, &d));
    EXPECT_EQ(d.x, expected[sheet]) << "sheet " << sheet;
  }

  // A gutter wider than the sheet leaves no room and fails.
  Set("wBookletGutter", 2000);
  pl::LogicalPage wide = Page();
  EXPECT_FALSE(pl::GetScaledBookletSize(&g_, &p, &wide, 0));
  EXPECT_EQ(g_.iError, 1);
}

TEST_F(GeometryTest, PosterTilesCoverTheScaledPageExactlyOnce) {
  struct Case {
    const char* name;
    uint16_t percent, position;
    int32_t tiles;  // in each direction
    const char* viewports;  // of every tile, "x,y" in tile order
  } cases[] = {
      {"200 % from the top left", 200, 0x11, 2, "0,0 -1000,0 0,-1400 -1000,-1400"},
      // 250 %: half a page to spare in each direction, a quarter page on each side.
      {"250 % centred", 250, 0x24, 3,
       "250,350 -750,350 -1750,350 250,-1050 -750,-1050 -1750,-1050 250,-2450 -750,-2450 -1750,-2450"},
      // From the right and bottom the spare half page comes first.
      {"250 % from the bottom right", 250, 0x42, 3,
       "500,700 -500,700 -1500,700 500,-700 -500,-700 -1500,-700 500,-2100 -500,-2100 -1500,-2100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("wLayoutType", 6);
    Set("wScalePercent", c.percent);
    Set("wPosition", c.position);
    Set("wJobFinishFlags", 0x200);
    const int64_t scaledW = int64_t{1000} * c.percent / 100, scaledH = int64_t{1400} * c.percent / 100;
    std::string viewports;
    int64_t coveredX = 0, coveredY = 0, area = 0;
    for (int32_t t = 0; t < c.tiles * c.tiles; ++t) {
      pl::PhysicalPage p = Side();
      pl::LogicalPage lp = Page();
      lp.iPosterTile = t;
      ASSERT_TRUE(pl::GetPosterSize(&g_, &p, &lp));
      EXPECT_EQ(p.iPosterTiles, c.tiles * c.tiles);
      EXPECT_EQ(lp.iViewportExtX, scaledW);
      EXPECT_EQ(lp.iViewportExtY, scaledH);
      viewports += (t == 0 ? "" : " ") + std::to_string(lp.iViewportOrgX) + "," + std::to_string(lp.iViewportOrgY);
      // The clip, in the scaled page's own coordinates, continues where the tile before ended.
      const int64_t fromX = int64_t{lp.iClipX} - lp.iViewportOrgX, fromY = int64_t{lp.iClipY} - lp.iViewportOrgY;
      if (t % c.tiles == 0) coveredX = 0;
      EXPECT_EQ(fromX, coveredX);
      coveredX += lp.iClipWidth;
      if (t % c.tiles == 0) {
        EXPECT_EQ(fromY, coveredY);
        coveredY += lp.iClipHeight;
      }
      area += int64_t{lp.iClipWidth} * lp.iClipHeight;
      EXPECT_LE(int64_t{lp.iClipX} + lp.iClipWidth, 1000);
      EXPECT_LE(int64_t{lp.iClipY} + lp.iClipHeight, 1400);
    }
    EXPECT_EQ(coveredX, scaledW);
    EXPECT_EQ(coveredY, scaledH);
    EXPECT_EQ(area, scaledW * scaledH);
    EXPECT_EQ(viewports, c.viewports);
    EXPECT_EQ(g_.iBorderScale, c.percent * 10);
  }
  // A tile beyond the poster's count fails.
  pl::PhysicalPage p = Side();
  pl::LogicalPage lp = Page();
  lp.iPosterTile = 9;
  EXPECT_FALSE(pl::GetPosterSize(&g_, &p, &lp));
  EXPECT_EQ(g_.iError, 1);
}

// A booklet's sheets: any printed portrait page forces landscape sheets (0), landscape pages only
// turn them (1); blank cells do not count. A scaled booklet takes the paper of page 1 everywhere.
TEST_F(GeometryTest, BookletSheetsFollowTheirPrintedPagesAndThePaperOfPageOne) {
  struct Case {
    WORD first, second;
    DWORD secondFlags;
    int want;
  };
  constexpr Case kCases[] = {
      {2, 2, 0, 1}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, pl::kLogBlank, 1},
  };
  for (const Case& c : kCases) {
    pl::LogicalPage a = Page(), b = Page();
    a.wOrientation = c.first;
    b.wOrientation = c.second;
    b.dwFlags = c.secondFlags;
    a.iPageNumber = 2;
    b.iPageNumber = 1;
    pl::SetEntryPaper(a.PageEntry, 9);
    pl::SetEntryPaper(b.PageEntry, 8);
    pl::PhysicalPage s1 = Side(true), s2 = Side(true);
    s1.lpLogPages = &a;
    s2.lpLogPages = &b;
    s1.next = &s2;
    g_.lpPhysPages = &s1;
    EXPECT_EQ(pl::CheckBookletOrientation(&g_), c.want) << c.first << "/" << c.second;
    pl::SetScaledBookletPaperSize(&g_);
    EXPECT_EQ(pl::EntryPaper(s1.PageEntry), 8);
    EXPECT_EQ(pl::EntryPaper(s2.PageEntry), 8);
    g_.lpPhysPages = nullptr;
  }
}

}  // namespace
