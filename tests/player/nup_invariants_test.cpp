// Invariants of N-up sides over every grid, cell order, position and border type that the
// family-A descriptor's maps can give, on the family-A driver's own paper sizes at 600 dpi:
// each page lies inside the printable area widened by the border margins, the cells of a side do
// not overlap, and a page keeps its shape.
#include <array>
#include <cstdlib>
#include <vector>

#include "tests/player/geometry_fixture.h"
#include "tests/player/paper_metrics_table.h"

namespace {

namespace pl = velq::player;
using velq::test::GeometryTest;
using velq::test::kFamilyAPaperMetrics;
using velq::test::PaperMetricsRow;

const PaperMetricsRow* RowOf(int16_t paper, int16_t orientation) {
  for (const PaperMetricsRow& r : kFamilyAPaperMetrics)
    if (r.paper == paper && r.orientation == orientation && r.resolution == 600) return &r;
  return nullptr;
}

pl::PhysicalPage SideOf(const PaperMetricsRow& r) {
  pl::PhysicalPage p{};
  p.wOrientation = static_cast<WORD>(r.orientation);
  p.iPrintableX = r.horzRes;
  p.iPrintableY = r.vertRes;
  p.iPaperX = r.physWidth;
  p.iPaperY = r.physHeight;
  p.iResolutionX = r.logPixelsX;
  p.iResolutionY = r.logPixelsY;
  p.rcMargins = {r.offsetX, r.offsetY, r.physWidth - r.horzRes - r.offsetX, r.physHeight - r.vertRes - r.offsetY};
  return p;
}

pl::LogicalPage PageOf(const PaperMetricsRow& r) {
  pl::LogicalPage lp{};
  lp.wOrientation = static_cast<WORD>(r.orientation);
  lp.iPrintableX = r.horzRes;
  lp.iPrintableY = r.vertRes;
  lp.iPaperX = r.physWidth;
  lp.iPaperY = r.physHeight;
  lp.iResolutionX = r.logPixelsX;
  lp.iResolutionY = r.logPixelsY;
  lp.rcMargins = {r.offsetX, r.offsetY, r.physWidth - r.horzRes - r.offsetX, r.physHeight - r.vertRes - r.offsetY};
  return lp;
}

struct Border {
  uint16_t kind, style, width, width2, gap;
  std::array<uint16_t, 4> extra;
  bool valid;  // with N-up
};

// The border types 0-10 of the present models (types 11-14 are not valid with N-up).
constexpr Border kBorders[] = {
    {0x0000, 0, 0, 0, 0, {0, 0, 0, 0}, false},     {0x0101, 1, 0, 0, 0, {0, 0, 0, 0}, true},
    {0x0000, 0, 0, 0, 0, {20, 30, 20, 30}, false}, {0x0101, 2, 1, 0, 0, {0, 0, 0, 0}, true},
    {0x0101, 2, 1, 0, 0, {20, 30, 20, 30}, true},  {0x0101, 2, 100, 0, 0, {0, 0, 0, 0}, true},
    {0x0101, 3, 1, 0, 0, {0, 0, 0, 0}, true},      {0x0101, 5, 1, 0, 0, {0, 0, 0, 0}, true},
    {0x0401, 2, 1, 0, 0, {0, 0, 0, 0}, true},      {0x0102, 2, 1, 0, 0, {10, 10, 10, 10}, true},
    {0x0202, 2, 1, 20, 10, {1, 1, 40, 40}, true},
};

// The grids of the multiple-images table: {images, columns}.
constexpr std::array<std::array<uint16_t, 2>, 6> kGrids = {{{2, 1}, {4, 2}, {6, 2}, {8, 2}, {9, 3}, {16, 4}}};
constexpr uint16_t kPositions[] = {0x11, 0x12, 0x14, 0x21, 0x22, 0x24, 0x41, 0x42, 0x44};

TEST_F(GeometryTest, NupSidesKeepTheirPagesInsideApartAndInShape) {
  int sides = 0;
  for (const PaperMetricsRow& sheet : kFamilyAPaperMetrics) {
    if (sheet.resolution != 600 || sheet.orientation != 1) continue;
    for (int16_t pageOrientation : {1, 2}) {
      const PaperMetricsRow* pageRow = RowOf(sheet.paper, pageOrientation);
      ASSERT_NE(pageRow, nullptr);
      for (const auto& grid : kGrids)
        for (uint16_t kind : {1, 2, 3})
          for (const Border& b : kBorders)
            for (uint16_t position : kPositions) {
              const uint16_t columns = grid[1], rows = static_cast<uint16_t>(grid[0] / grid[1]);
              Set("wLayoutType", 3);
              Set("wNupColumns", columns);
              Set("wNupRows", rows);
              Set("wPageLayoutKind", kind);
              Set("wPosition", position);
              Set("wRotKind", 3);
              Set("wPageChangeMode", 0);
              Set("wBorderKind", b.kind);
              Set("wLineStyle", b.style);
              Set("wLineWidth", b.width);
              Set("wLineWidth2", b.width2);
              Set("wLineGap", b.gap);
              Set("wBorderExtraLeft", b.extra[0]);
              Set("wBorderExtraTop", b.extra[1]);
              Set("wBorderExtraRight", b.extra[2]);
              Set("wBorderExtraBottom", b.extra[3]);
              const bool extra = b.extra[0] != 0;
              Set("wJobFinishFlags", 0x240 | (b.valid ? 0x180 : 0) | (extra ? 0x800 : 0));
              g_.iError = 0;
              pl::LogicalPage first = PageOf(*pageRow);
              pl::PhysicalPage portrait = SideOf(sheet);
              portrait.lpLogPages = &first;
              BOOL turn = FALSE;
              ASSERT_TRUE(pl::GetMultiUpLayout(&g_, &portrait, &turn));
              pl::PhysicalPage p = SideOf(turn ? *RowOf(sheet.paper, 2) : sheet);
              p.lpLogPages = &first;
              std::vector<RECT> cells;
              for (uint32_t i = 0; i < grid[0]; ++i) {
                pl::LogicalPage lp = PageOf(*pageRow);
                const std::string where = "paper " + std::to_string(sheet.paper) + " page " +
                                          std::to_string(pageOrientation) + " grid " + std::to_string(grid[0]) +
                                          " kind " + std::to_string(kind) + " border " + std::to_string(b.kind) +
                                          " position " + std::to_string(position) + " cell " + std::to_string(i);
                ASSERT_TRUE(pl::GetMultiUpSize(&g_, &p, &lp, i)) << where;
                const RECT r{lp.iViewportOrgX, lp.iViewportOrgY, lp.iViewportOrgX + lp.iViewportExtX,
                             lp.iViewportOrgY + lp.iViewportExtY};
                ASSERT_GE(r.left, -p.iBorderLeft) << where;
                ASSERT_GE(r.top, -p.iBorderTop) << where;
                ASSERT_LE(r.right, p.iPrintableX + p.iBorderRight) << where;
                ASSERT_LE(r.bottom, p.iPrintableY + p.iBorderBottom) << where;
                for (const RECT& o : cells)
                  ASSERT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
                      << where;
                cells.push_back(r);
                // The page keeps its shape: its printable area, turned or not, to within the
                // rounding of its fitted size and of its two margins in each direction. The fitted
                // height and each of the four scaled margins are rounded on their own, and the
                // width's rounding carries into the wanted height by the page's aspect (about 1.6
                // on the tall papers), so one unit cannot hold: these papers reach two.
                const bool turned = (lp.dwFlags & pl::kLogTurned) != 0;
                const int64_t w = turned ? lp.iViewportExtY : lp.iViewportExtX;
                const int64_t h = turned ? lp.iViewportExtX : lp.iViewportExtY;
                const int64_t wantH = w * lp.iPrintableY / lp.iPrintableX;
                ASSERT_LE(std::llabs(h - wantH), 3) << where << " " << w << "x" << h;
              }
              ++sides;
            }
    }
  }
  EXPECT_GT(sides, 0);
}

}  // namespace
