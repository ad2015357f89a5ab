// Border lines and crop marks by position: drawn on a page of the recording printer with the side of
// the synthetic measurer (1,000 x 1,400 printable at 100 dpi) and widths in 1/100 inch, so that a
// width of n is n device units. Each stroke the driver gets is one line "x0,y0 x1,y1".
#include <gtest/gtest.h>

#include <sstream>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi_objects.h"
#include "player/geometry.h"
#include "tests/player/geometry_fixture.h"
#include "tests/player/player_fixture.h"

namespace {

using velq::player::BorderBox;

class BorderTest : public velq::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    g_.hdc = CreateDCW(u"winspool", u"P", nullptr, nullptr);
    ASSERT_NE(g_.hdc, nullptr);
    velq::test::DocInfo di(u"Borders", output_);
    ASSERT_GT(StartDocW(g_.hdc, di.get()), 0);
    ASSERT_GT(StartPage(g_.hdc), 0);
    side_ = velq::test::SyntheticSide();
    g_.lpCurPhysPage = &side_;
    g_.iBorderScale = 1000;
    Set("wJobFinishFlags", 0x80);
    Set("wBorderUnits", 100);
    Set("wLineStyle", 2);
    Set("wLineWidth", 4);
  }
  void TearDown() override {
    if (g_.hdc != nullptr) {
      EndPage(g_.hdc);
      EndDoc(g_.hdc);
      DeleteDC(g_.hdc);
    }
    g_.hdc = nullptr;
    g_.lpCurPhysPage = nullptr;
    PlayerTest::TearDown();
  }
  void Set(std::string_view name, uint32_t value) { velq::test::SetJobFinishField(g_, name, value); }

  // The strokes since the trace was cleared: "x0,y0 x1,y1" each.
  std::vector<std::string> Strokes() const {
    std::vector<std::string> out;
    for (const std::string& line : LinesOf("ddi StrokePath ")) {
      const size_t at = line.find("path={M ");
      const size_t end = line.find('}', at);
      if (at == std::string::npos || end == std::string::npos) {
        out.push_back("? " + line);
        continue;
      }
      std::string path = line.substr(at + 8, end - at - 8);
      const size_t l = path.find(" L ");
      if (l != std::string::npos) path.replace(l, 3, " ");
      out.push_back(path);
    }
    return out;
  }
  // The line attributes of the first stroke.
  std::string FirstPen() const {
    const std::vector<std::string> lines = LinesOf("ddi StrokePath ");
    if (lines.empty()) return "<none>";
    const size_t at = lines[0].find(" la={");
    return lines[0].substr(at + 5, lines[0].find('}', at) - at - 5);
  }

  velq::player::PlayerGlobals g_;
  velq::player::PhysicalPage side_{};
};

using StrokeList = std::vector<std::string>;

TEST_F(BorderTest, CellLinesOfASideStartHalfAWidthInAndStepByTheCell) {
  // A 2 x 2 grid over the side: the grid lines take 3 x 4 units each way, so the cells are 494 x 694.
  Set("wBorderKind", 0x0101);
  ASSERT_TRUE(velq::player::InitializePhysicalBorders(&g_, &side_, 1000, 1400, 2, 2, FALSE, nullptr));
  ASSERT_EQ(side_.iCellWidth, 494);
  ASSERT_EQ(side_.iCellHeight, 694);
  struct Case {
    const char* name;
    uint16_t kind;
    StrokeList strokes;
  };
  const Case kCases[] = {
      {"single lines", 0x0101,
       {"2,0 2,1392", "496,0 496,1392", "990,0 990,1392", "0,2 992,2", "0,696 992,696", "0,1390 992,1390"}},
      {"without the outer frame", 0x0401, {"496,0 496,1392", "0,696 992,696"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Set("wBorderKind", c.kind);
    ClearTrace();
    velq::player::DrawBordersOnPhysicalPage(&g_, &side_);
    EXPECT_EQ(Strokes(), c.strokes);
  }
  // A geometric pen of the line's width with flat ends, whatever the style asks for.
  EXPECT_NE(FirstPen().find("geo"), std::string::npos) << FirstPen();
  EXPECT_NE(FirstPen().find("cap=flat w=4"), std::string::npos) << FirstPen();
}

TEST_F(BorderTest, LinesAroundALogicalPageLieOutsideItsBoxWithTheirShadowAndCropMarks) {
  velq::player::LogicalPage lp{};
  velq::player::InitializeLogicalBorder(&lp, 100, 200, 300, 400);
  const StrokeList frame = {"98,196 98,604", "402,196 402,604", "96,198 404,198", "96,602 404,602"};
  auto with = [&frame](StrokeList more) {
    StrokeList all = frame;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    uint16_t kind;
    bool halfTurn;
    StrokeList strokes;
  };
  // Second line 6 wide (half 3) at a gap of 10; crop marks 20 long at a gap of 10 from the corners of
  // the box widened by the pen (96,196 and 404,604).
  const Case kCases[] = {
      {"single lines", 0x0102, false, frame},
      {"with the shadow", 0x0202, false, with({"407,210 407,617", "110,607 417,607"})},
      {"with the shadow turned 180 degrees", 0x0202, true, with({"97,183 97,590", "83,197 390,197"})},
      {"crop marks", 0x1002, false,
       {"86,196 66,196", "96,186 96,166", "414,196 434,196", "404,186 404,166", "414,604 434,604", "404,614 404,634",
        "86,604 66,604", "96,614 96,634"}},
      {"centred crop marks", 0x2002, false,
       {"76,196 116,196", "96,176 96,216", "384,196 424,196", "404,176 404,216", "384,604 424,604", "404,584 404,624",
        "76,604 116,604", "96,584 96,624"}},
      // Cell borders alone draw nothing around a logical page.
      {"cell borders only", 0x0101, false, {}},
  };
  Set("wLineWidth2", 6);
  Set("wLineGap", 10);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Set("wBorderKind", c.kind);
    Set("wLineWidth2", (c.kind >> 8) >= 0x10 ? 20 : 6);
    g_.dwPageFlags = c.halfTurn ? 0x4 : 0;
    ClearTrace();
    velq::player::DrawBordersOnLogicalPage(&g_, &lp);
    EXPECT_EQ(Strokes(), c.strokes);
  }
}

TEST_F(BorderTest, WidthsPensAndTheCasesThatDrawNothing) {
  velq::player::LogicalPage lp{};
  velq::player::InitializeLogicalBorder(&lp, 100, 200, 300, 400);
  // Both border kinds together draw one-unit lines: a cosmetic dashed pen for a dashed style.
  Set("wBorderKind", 0x0103);
  Set("wLineStyle", 3);
  ClearTrace();
  velq::player::DrawBordersOnLogicalPage(&g_, &lp);
  EXPECT_EQ(Strokes(), (StrokeList{"100,200 100,601", "401,200 401,601", "100,200 401,200", "100,601 401,601"}));
  EXPECT_EQ(FirstPen().substr(0, 4), "cos ") << FirstPen();
  EXPECT_EQ(FirstPen().find("style=[]"), std::string::npos) << FirstPen();
  // Scaled borders: 4 units at half scale are 2.
  Set("wBorderKind", 0x0102);
  Set("wLineStyle", 2);
  Set("wJobFinishFlags", 0x180);
  g_.iBorderScale = 500;
  ClearTrace();
  velq::player::DrawBordersOnLogicalPage(&g_, &lp);
  EXPECT_EQ(Strokes(), (StrokeList{"99,198 99,602", "401,198 401,602", "98,199 402,199", "98,601 402,601"}));
  g_.iBorderScale = 1000;
  Set("wJobFinishFlags", 0x80);
  // Nothing without the borders flag, with no line, on an instruction page, or on a back side when
  // the marks leave out backs; the DC's state is the same after a drawing.
  const int rop = GetROP2(g_.hdc);
  struct Off {
    const char* name;
    uint16_t flags, style, marks;
    DWORD sideFlags;
  };
  const Off kOff[] = {
      {"no borders flag", 0x00, 2, 0, 0},
      {"no line", 0x80, 1, 0, 0},
      {"instruction page", 0x80, 2, 0, velq::player::kPhysInstruction},
      {"back side", 0x80, 2, 22, velq::player::kPhysBack},
  };
  for (const Off& o : kOff) {
    SCOPED_TRACE(o.name);
    Set("wJobFinishFlags", o.flags);
    Set("wLineStyle", o.style);
    Set("wBorderMarks", o.marks);
    side_.dwFlags = o.sideFlags;
    ClearTrace();
    velq::player::DrawBordersOnLogicalPage(&g_, &lp);
    EXPECT_TRUE(Strokes().empty());
  }
  // A back side is drawn on when the marks do not leave out backs.
  Set("wJobFinishFlags", 0x80);
  Set("wLineStyle", 2);
  Set("wBorderMarks", 0);
  ClearTrace();
  velq::player::DrawBordersOnLogicalPage(&g_, &lp);
  EXPECT_EQ(Strokes().size(), 4u);
  EXPECT_EQ(GetROP2(g_.hdc), rop);
  EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_PEN), GetStockObject(BLACK_PEN));
}

}  // namespace
