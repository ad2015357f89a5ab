// The first drawing calls as the recording graphics DLL sees them: paths in 28.4 device points,
// the pen's line attributes, the brush, the mix, the rop4, the clip, and which hook gets the call.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;

// Draws through GDI calls on a DC whose driver records what it receives, then compares the
// recorded text. Draws returns the drawing lines since the last ClearTrace, Call extracts the
// hook's name and Field one value of a line, such as path, clip or la. Driver capabilities are
// scripted before Open, because the PDEV made there reports them. Pens, brushes, mapping and
// current position persist on the DC between steps, so later expectations often build on earlier
// calls. A test's own pens and brushes are replaced by stock objects before they are deleted.
TEST_F(DrawTest, LineToIsATwoPointStrokeWithTheDefaultPenAndMix) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(MoveToEx(hdc, 10, 20, nullptr));
  ASSERT_TRUE(LineTo(hdc, 30, 40));
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // The clip bounds exclude their right and bottom edges, so a line ending at 30,40 gives 31,41.
  // The default mix is R2_COPYPEN, 13 or 0x0D, in both bytes.
  EXPECT_EQ(draws[0],
            "ddi StrokePath pdev=1 path={M 10,20 L 30,40} clip=T(10,20,31,41) xform=1,0,0,1,0,0 brush=solid:000000 "
            "la={cos fl=0x0 w=1 style=[] state=0} org=0,0 mix=0x0D0D");
  POINT cp;
  ASSERT_TRUE(GetCurrentPositionEx(hdc, &cp));
  EXPECT_EQ(cp.x, 30);
  EXPECT_EQ(cp.y, 40);
}

// Each pen style, cap, join and user style, and the miter limit of the DC.
TEST_F(DrawTest, PensBecomeLineAttributes) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // A COLORREF holds blue in its high byte, so 0xFF0000 is blue and the trace shows the same
  // digits.
  const LOGBRUSH blue{BS_SOLID, 0xFF0000, 0};
  const DWORD user[2] = {2, 3};
  const DWORD geoUser[3] = {5, 7, 1};
  // CreatePen gives a cosmetic line up to width 1 and a geometric one with round joins and caps
  // above it. Built-in dashes grow with a geometric width: 3 1 at width 4 becomes 12 4, and dash
  // dot at width 2 becomes 6 2 2 2. User styles are lengths already, so 5 7 1 stays as it is at
  // width 4. In fl, 0x1 marks geometric, 0x2 alternate and 0x8 styled, hence 0x9 for a wide dashed
  // pen.
  struct Case {
    const char* what;
    HPEN pen;
    const char* la;
  } cases[] = {
      {"solid 0", CreatePen(PS_SOLID, 0, 0xFF0000), "{cos fl=0x0 w=1 style=[] state=0}"},
      {"solid 1", CreatePen(PS_SOLID, 1, 0xFF0000), "{cos fl=0x0 w=1 style=[] state=0}"},
      {"dash", CreatePen(PS_DASH, 1, 0xFF0000), "{cos fl=0x8 w=1 style=[3 1] state=0}"},
      {"dot", CreatePen(PS_DOT, 0, 0xFF0000), "{cos fl=0x8 w=1 style=[1 1] state=0}"},
      {"dash dot", CreatePen(PS_DASHDOT, 0, 0xFF0000), "{cos fl=0x8 w=1 style=[3 1 1 1] state=0}"},
      {"dash dot dot", CreatePen(PS_DASHDOTDOT, 0, 0xFF0000), "{cos fl=0x8 w=1 style=[3 1 1 1 1 1] state=0}"},
      {"inside frame", CreatePen(PS_INSIDEFRAME, 1, 0xFF0000), "{cos fl=0x0 w=1 style=[] state=0}"},
      {"wide solid", CreatePen(PS_SOLID, 4, 0xFF0000),
       "{geo fl=0x1 join=round cap=round w=4 miter=10 style=[] state=0}"},
      {"wide dash", CreatePen(PS_DASH, 4, 0xFF0000),
       "{geo fl=0x9 join=round cap=round w=4 miter=10 style=[12 4] state=0}"},
      {"wide dot", CreatePen(PS_DOT, 3, 0xFF0000), "{geo fl=0x9 join=round cap=round w=3 miter=10 style=[3 3] state=0}"},
      {"cosmetic alternate", ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &blue, 0, nullptr),
       "{cos fl=0x2 w=1 style=[] state=0}"},
      {"cosmetic user style", ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &blue, 2, user),
       "{cos fl=0x8 w=1 style=[2 3] state=0}"},
      {"square bevel", ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 6, &blue, 0, nullptr),
       "{geo fl=0x1 join=bevel cap=square w=6 miter=10 style=[] state=0}"},
      {"flat miter", ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &blue, 0, nullptr),
       "{geo fl=0x1 join=miter cap=flat w=6 miter=10 style=[] state=0}"},
      {"round round", ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 2, &blue, 0, nullptr),
       "{geo fl=0x1 join=round cap=round w=2 miter=10 style=[] state=0}"},
      {"geometric built-in dash", ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT, 2, &blue, 0, nullptr),
       "{geo fl=0x9 join=round cap=round w=2 miter=10 style=[6 2 2 2] state=0}"},
      {"geometric user style in logical units", ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 4, &blue, 3, geoUser),
       "{geo fl=0x9 join=round cap=round w=4 miter=10 style=[5 7 1] state=0}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.pen, nullptr);
    SelectObject(hdc, c.pen);
    ClearTrace();
    MoveToEx(hdc, 100, 100, nullptr);
    ASSERT_TRUE(LineTo(hdc, 200, 100));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Call(draws[0]), "StrokePath");
    EXPECT_EQ(Field(draws[0], "la"), c.la);
    EXPECT_EQ(Field(draws[0], "brush"), "solid:FF0000");
  }
  // The miter limit is the DC's.
  ASSERT_TRUE(SetMiterLimit(hdc, 4.0f, nullptr));
  // The table's last pen is still selected and the line goes on from 200,100, so of the attributes
  // only miter changes, from 10 to 4.
  ClearTrace();
  ASSERT_TRUE(LineTo(hdc, 300, 100));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "la"), "{geo fl=0x9 join=round cap=round w=4 miter=4 style=[5 7 1] state=0}");
  // A pen must not be deleted while a DC has it selected, so the stock pen goes in before the loop
  // below.
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  for (const Case& c : cases) DeleteObject(c.pen);
}

// A geometric width stays in world units with the device transform beside it; the call's bounds
// hold the pen's reach in device units.
TEST_F(DrawTest, GeometricWidthsUnderAScalingMap) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  // Window extent 1 against viewport extent 3 makes one logical unit three device units, so x 100
  // becomes 300 and 110 becomes 330.
  ASSERT_TRUE(SetWindowExtEx(hdc, 1, 1, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 3, 3, nullptr));
  HPEN pen = CreatePen(PS_SOLID, 4, 0x00FF00);
  SelectObject(hdc, pen);
  MoveToEx(hdc, 100, 100, nullptr);
  ASSERT_TRUE(LineTo(hdc, 110, 100));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Field(draws[0], "path"), "{M 300,300 L 330,300}");
  EXPECT_EQ(Field(draws[0], "xform"), "3,0,0,3,0,0");
  EXPECT_EQ(Field(draws[0], "la"), "{geo fl=0x1 join=round cap=round w=4 miter=10 style=[] state=0}");
  // The path runs from 300 to 330 at y 300. With a reach of 6 and exclusive right and bottom edges
  // that gives 294 to 337 across and 294 to 307 down.
  EXPECT_EQ(Field(draws[0], "clip"), "T(294,294,337,307)");  // 12 device units wide: 6 each side
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// Without GCAPS_GEOMETRICWIDE a wide line is widened here and filled (winding) with the pen's
// brush; a cosmetic line still goes to DrvStrokePath.
TEST_F(DrawTest, WideLinesAreWidenedForADeviceWithoutGeometricWide) {
  // Bit 0x2, GCAPS_GEOMETRICWIDE, is clear in this value, while bit 0x1, GCAPS_BEZIERS, is set. It
  // must be scripted before Open to reach the new PDEV.
  Script("drv.gcaps=0x211D");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const LOGBRUSH red{BS_SOLID, 0x0000FF, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 4, &red, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  SelectObject(hdc, pen);
  MoveToEx(hdc, 10, 10, nullptr);
  ASSERT_TRUE(LineTo(hdc, 30, 10));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Call(draws[0]), "FillPath");
  EXPECT_EQ(Field(draws[0], "fill"), "winding");
  EXPECT_EQ(Field(draws[0], "brush"), "solid:0000FF");
  // A flat-capped horizontal stroke of width 4: the rectangle 10..30 x 8..12.
  const std::string path = Field(draws[0], "path");
  // Only the corners are looked for, so the widened outline may start at any of them and run in
  // either direction.
  for (const char* corner : {"10,8", "30,8", "30,12", "10,12"}) EXPECT_NE(path.find(corner), std::string::npos) << path;
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  ClearTrace();
  // Starts at 30,10, where the wide line ended: filling the outline instead of stroking it still
  // moves the current position.
  ASSERT_TRUE(LineTo(hdc, 40, 10));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Call(Draws()[0]), "StrokePath");
  DeleteObject(pen);
}

// A window scaled by 16 (the player's paths) keeps the sixteenths in the path points.
TEST_F(DrawTest, AWindowScaledBy16KeepsSixteenthsInPathPoints) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  // The origin is in logical units: 80 maps to device 0, and 16 logical units make one device unit
  // on both axes.
  ASSERT_TRUE(SetWindowOrgEx(hdc, 16 * 5, 16 * 5, nullptr));
  ASSERT_TRUE(SetWindowExtEx(hdc, 16 * 100, 16 * 200, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 100, 200, nullptr));
  // The first point is 8 and 1 past the origin, which gives 8/16 = 0.5 and 1/16 = 0.0625. The
  // second is 35 and 16 past it, giving 2.1875 and 1. The third lies 17 and 15 before it, giving
  // -1.0625 and -0.9375. 28.4 numbers hold all of these exactly.
  const POINT pts[3] = {{16 * 5 + 8, 16 * 5 + 1}, {16 * 7 + 3, 16 * 6}, {16 * 4 - 1, 16 * 5 - 15}};
  ASSERT_TRUE(Polyline(hdc, pts, 3));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Field(draws[0], "path"), "{M 0.5,0.0625 L 2.1875,1 -1.0625,-0.9375}");
  // LPtoDP of the same points rounds to whole units, halves away from zero.
  POINT p = pts[0];
  ASSERT_TRUE(LPtoDP(hdc, &p, 1));
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 0);
}

TEST_F(DrawTest, PolylinesAndBeziersAreOneStrokeEach) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const POINT bez[4] = {{0, 0}, {10, 0}, {20, 10}, {20, 20}};
  const POINT more[3] = {{30, 20}, {40, 30}, {40, 40}};
  ASSERT_TRUE(PolyBezier(hdc, bez, 4));
  // PolyBezier neither uses nor moves the current position, so the start of the next curve has to
  // be set by hand.
  MoveToEx(hdc, 20, 20, nullptr);
  ASSERT_TRUE(PolyBezierTo(hdc, more, 3));
  // Goes on from 40,40, the end of the curve before it, and leaves the current position at 10,0.
  ASSERT_TRUE(PolylineTo(hdc, bez, 2));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(Field(draws[0], "path"), "{M 0,0 C 10,0 20,10 20,20}");
  EXPECT_EQ(Field(draws[1], "path"), "{M 20,20 C 30,20 40,30 40,40}");
  EXPECT_EQ(Field(draws[2], "path"), "{M 40,40 L 0,0 10,0}");
  POINT cp;
  GetCurrentPositionEx(hdc, &cp);
  EXPECT_EQ(cp.x, 10);
  // Counts that do not make whole curves are refused.
  SetLastError(0);
  // PolyBezier takes a start point plus three points per curve, so 4 or 7 but not 3. PolyBezierTo
  // starts at the current position and needs a multiple of three, and a polyline needs at least
  // two points.
  EXPECT_FALSE(PolyBezier(hdc, bez, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(PolyBezierTo(hdc, bez, 2));
  EXPECT_FALSE(Polyline(hdc, bez, 1));
}

TEST_F(DrawTest, BeziersAreFlattenedForADeviceWithoutThem) {
  // Here bit 0x1, GCAPS_BEZIERS, is the one that is clear, so curves must reach the driver as line
  // segments.
  Script("drv.gcaps=0x211E");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(Ellipse(hdc, 0, 0, 64, 32));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const std::string path = Field(draws[0], "path");
  EXPECT_EQ(path.find(" C "), std::string::npos) << path;
  // The outline starts at the middle of the right side: x 64, y 32 / 2 = 16. Just the beginning is
  // compared, so the number of segments stays free.
  EXPECT_EQ(path.rfind("{M 64,16 L ", 0), 0u) << path;
  EXPECT_NE(path.find(" Z}"), std::string::npos) << path;
}

// Rectangle and Ellipse with and without pen and brush: which hook, and the figure.
TEST_F(DrawTest, ShapesGoToTheHookThatPenAndBrushAsk) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HBRUSH green = CreateSolidBrush(0x00FF00);
  const std::string rect = "{M 10,20 L 50,20 50,60 10,60 Z}";
  // Four curves from the middle of the right side. Control points lie about 0.5523 of the radius
  // from the middle of a side, rounded to sixteenths: 8 + 0.5523 * 8 = 12.418 becomes 12.4375, and
  // 16 + 0.5523 * 16 = 24.837 becomes 24.8125.
  const std::string ellipse =
      "{M 32,8 C 32,12.4375 24.8125,16 16,16 7.1875,16 0,12.4375 0,8 0,3.5625 7.1875,0 16,0 24.8125,0 32,3.5625 "
      "32,8 Z}";
  struct Case {
    int pen;  // stock
    HGDIOBJ brush;
    const char* call;  // "" for none
  } cases[] = {
      {BLACK_PEN, green, "StrokeAndFillPath"},
      {NULL_PEN, green, "FillPath"},
      {BLACK_PEN, GetStockObject(NULL_BRUSH), "StrokePath"},
      {NULL_PEN, GetStockObject(NULL_BRUSH), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " pen " + std::to_string(c.pen));
    SelectObject(hdc, GetStockObject(c.pen));
    SelectObject(hdc, c.brush);
    ClearTrace();
    ASSERT_TRUE(Rectangle(hdc, 50, 60, 10, 20));  // corners in any order
    ASSERT_TRUE(Ellipse(hdc, 0, 0, 32, 16));
    auto draws = Draws();
    // With neither pen nor brush the calls still succeed, but no hook is called.
    if (!*c.call) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& d : draws) EXPECT_EQ(Call(d), c.call);
    EXPECT_EQ(Field(draws[0], "path"), rect);
    EXPECT_EQ(Field(draws[1], "path"), ellipse);
    if (c.brush == green) {
      EXPECT_EQ(Field(draws[0], "brush"), "solid:00FF00");
    }
    if (c.pen == BLACK_PEN && c.brush == green) {
      EXPECT_EQ(Field(draws[0], "stroke"), "solid:000000");
    }
    if (c.pen == NULL_PEN) {
      // Alternate is the DC's default fill mode; the polygon below changes it.
      EXPECT_EQ(Field(draws[0], "fill"), "alternate");
    }
  }
  // The fill mode of the DC.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  SelectObject(hdc, green);
  SetPolyFillMode(hdc, WINDING);
  ClearTrace();
  const POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}};
  // Three points are enough: Polygon closes the figure itself, seen as the Z in the path.
  ASSERT_TRUE(Polygon(hdc, tri, 3));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "path"), "{M 0,0 L 8,0 0,8 Z}");
  EXPECT_EQ(Field(Draws()[0], "fill"), "winding");
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(green);
}

// Under a quarter turn the rectangle still starts with a horizontal edge on the device.
TEST_F(DrawTest, ARectangleStartsWithAHorizontalDeviceEdgeUnderAQuarterTurn) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetGraphicsMode(hdc, GM_ADVANCED));
  // Maps x,y to 100 - y,x. The corner 10,20 lands on 80,10 and 10,60 on 40,10, so the first device
  // edge is the rectangle's left side in logical units.
  const XFORM quarter{0, 1, -1, 0, 100, 0};
  ASSERT_TRUE(SetWorldTransform(hdc, &quarter));
  ASSERT_TRUE(Rectangle(hdc, 10, 20, 50, 60));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "path"), "{M 80,10 L 40,10 40,50 80,50 Z}");
}

TEST_F(DrawTest, PatBltAndFillRectAreBitBltsWithTheRop) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  SelectObject(hdc, red);
  // A rop4 carries the rop3 byte twice, for foreground and background: PATCOPY, 0x00F00021, gives
  // 0xF0F0. Where the result does not depend on the pattern, as in the last three rows, the driver
  // gets no brush.
  struct Case {
    DWORD rop;
    const char* rop4;
    const char* brush;
  } cases[] = {
      {PATCOPY, "0xF0F0", "solid:0000FF"}, {PATINVERT, "0x5A5A", "solid:0000FF"}, {DSTINVERT, "0x5555", "NULL"},
      {BLACKNESS, "0x0000", "NULL"},       {WHITENESS, "0xFFFF", "NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop4);
    ClearTrace();
    ASSERT_TRUE(PatBlt(hdc, 10, 20, 30, 40, c.rop));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Call(draws[0]), "BitBlt");
    EXPECT_EQ(Field(draws[0], "rop4"), c.rop4);
    EXPECT_EQ(Field(draws[0], "brush"), c.brush);
    // The target is left, top, right, bottom and not a size: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(Field(draws[0], "trg"), "10,20,40,60");
    EXPECT_EQ(Field(draws[0], "src"), "NULL");
    EXPECT_EQ(Field(draws[0], "clip"), "T(10,20,40,60)");
  }
  // Negative extents, and a rectangle cut to the surface (4800 x 6600).
  ClearTrace();
  // Negative extents reach back from the start point: x covers 4790 to 4810 and is cut at 4800, y
  // covers -10 to 30 and is cut at 0.
  ASSERT_TRUE(PatBlt(hdc, 4810, 30, -20, -40, PATCOPY));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "trg"), "4790,0,4800,30");
  // A rop that reads a source is no PatBlt.
  SetLastError(0);
  EXPECT_FALSE(PatBlt(hdc, 0, 0, 5, 5, 0x00CC0020));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HBRUSH blue = CreateSolidBrush(0xFF0000);
  const RECT r{5, 6, 7, 8};
  ClearTrace();
  // Red is still selected, so blue in the trace shows that FillRect uses the brush it is given.
  ASSERT_TRUE(FillRect(hdc, &r, blue));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "rop4"), "0xF0F0");
  EXPECT_EQ(Field(Draws()[0], "brush"), "solid:FF0000");
  EXPECT_EQ(Field(Draws()[0], "trg"), "5,6,7,8");
  // A deleted brush is refused.
  DeleteObject(blue);
  SetLastError(0);
  EXPECT_FALSE(FillRect(hdc, &r, blue));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(DrawTest, TheMixComesFromTheRop2AndTheBackgroundMode) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // The low byte of the mix is the rop2 for the foreground, the high byte that for the background.
  // Opaque repeats the rop2; transparent puts R2_NOP, 0x0B, in the high byte. R2_NOT is 6 and so
  // gives 0x0B06, and R2_WHITE is 16 and gives 0x0B10.
  struct Case {
    int rop2, bkMode;
    const char* mix;
  } cases[] = {
      {R2_COPYPEN, OPAQUE, "0x0D0D"},      {R2_XORPEN, OPAQUE, "0x0707"}, {R2_COPYPEN, TRANSPARENT, "0x0B0D"},
      {R2_NOT, TRANSPARENT, "0x0B06"},     {R2_BLACK, OPAQUE, "0x0101"},  {R2_WHITE, TRANSPARENT, "0x0B10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    SetROP2(hdc, c.rop2);
    SetBkMode(hdc, c.bkMode);
    ClearTrace();
    // From the second round on the current position is already 5,5, so this line has no length,
    // yet it must still reach the driver as a stroke.
    ASSERT_TRUE(LineTo(hdc, 5, 5));
    ASSERT_TRUE(Rectangle(hdc, 0, 0, 9, 9));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Field(draws[0], "mix"), c.mix);
    EXPECT_EQ(Field(draws[1], "mix"), c.mix);
  }
}

TEST_F(DrawTest, AnInformationContextKeepsStateButNeverDraws) {
  HDC ic = Open(true);
  ASSERT_NE(ic, nullptr);
  HBRUSH b = CreateSolidBrush(0x123456);
  EXPECT_NE(SelectObject(ic, b), nullptr);
  // Returns the previous mode, which for a new context is R2_COPYPEN.
  EXPECT_EQ(SetROP2(ic, R2_XORPEN), R2_COPYPEN);
  EXPECT_TRUE(MoveToEx(ic, 3, 4, nullptr));
  const POINT pts[2] = {{0, 0}, {5, 5}};
  const RECT r{0, 0, 5, 5};
  // The list is built in full before the loop body runs, so the error read below is the one
  // FillRect, the last call, left behind.
  for (BOOL drawn : {LineTo(ic, 9, 9), Polyline(ic, pts, 2), Polygon(ic, pts, 2), Rectangle(ic, 0, 0, 5, 5),
                     Ellipse(ic, 0, 0, 5, 5), PatBlt(ic, 0, 0, 5, 5, PATCOPY), static_cast<BOOL>(FillRect(ic, &r, b))})
    EXPECT_FALSE(drawn);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_TRUE(Draws().empty());
  POINT cp;
  ASSERT_TRUE(GetCurrentPositionEx(ic, &cp));
  // The refused LineTo to 9,9 must leave the position at 3.
  EXPECT_EQ(cp.x, 3);
  SelectObject(ic, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
}

// The player measures every DEVMODE with an IC: each costs the PDEV and its surface, nothing more.
TEST_F(DrawTest, InformationContextsInALoopCostOnlyThePdevAndItsSurface) {
  // One context is opened and deleted before the trace is cleared, so calls made once per process,
  // such as EnableDriver, stay out of the counts.
  ASSERT_NE(Open(true), nullptr);
  DeleteDC(hdc_);
  // The fixture's handle is cleared because the context is already gone and must not be deleted a
  // second time.
  hdc_ = nullptr;
  ClearTrace();
  for (int i = 0; i < 20; ++i) {
    HDC ic = CreateICW(u"winspool", u"Plotter", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_GT(GetDeviceCaps(ic, HORZRES), 0);
    SetMapMode(ic, MM_ANISOTROPIC);
    // The saved state is left unrestored on purpose: DeleteDC must succeed with it and add no
    // driver call.
    SaveDC(ic);
    ASSERT_TRUE(DeleteDC(ic));
  }
  std::map<std::string, int> calls;
  for (const std::string& c : Sequence()) calls[c] += 1;
  const std::map<std::string, int> expected = {{"ddi EnablePDEV", 20},  {"ddi CompletePDEV", 20},
                                               {"ddi EnableSurface", 20}, {"ddi DisableSurface", 20},
                                               {"ddi DisablePDEV", 20}};
  // Whole maps are compared, so a call of another name fails the test just as a wrong count does.
  EXPECT_EQ(calls, expected);
}

// Selected objects survive ResetDCW and are handed to the new PDEV.
TEST_F(DrawTest, SelectedObjectsStayAcrossResetDc) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HPEN pen = CreatePen(PS_DOT, 0, 0x0000FF);
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  SelectObject(hdc, pen);
  SelectObject(hdc, brush);
  SetROP2(hdc, R2_MERGEPEN);
  // Uses the pen and brush on the first PDEV before the reset, so the second drawing shows that
  // they are set up again for the new one.
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 10, 10));
  const DEVMODEW dm = Devmode(u"Reset", true);
  // ResetDCW gives back the same handle; only the PDEV behind it changes, seen as pdev=2 below.
  ASSERT_EQ(ResetDCW(hdc, &dm), hdc);
  ClearTrace();
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 10, 10));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].rfind("ddi StrokeAndFillPath pdev=2 ", 0), 0u) << draws[0];
  EXPECT_EQ(Field(draws[0], "stroke"), "solid:0000FF");
  EXPECT_EQ(Field(draws[0], "brush"), "solid:00FF00");
  EXPECT_EQ(Field(draws[0], "la"), "{cos fl=0x8 w=1 style=[1 1] state=0}");
  // R2_MERGEPEN is 15, or 0x0F, so the rop2 set before the reset is kept along with the objects.
  EXPECT_EQ(Field(draws[0], "mix"), "0x0F0F");
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

// Bad input: coordinates of +-2^31, counts beyond the cap, a driver that fails.
TEST_F(DrawTest, BadDrawingInputFailsCleanlyAndChangesNothing) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(MoveToEx(hdc, 1, 2, nullptr));
  SetLastError(0);
  // A 28.4 number in 32 bits reaches up to about 2^27 device units, so 2^31 - 1 cannot be held.
  EXPECT_FALSE(LineTo(hdc, INT_MAX, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(LineTo(hdc, INT_MIN, INT_MIN));
  POINT cp;
  GetCurrentPositionEx(hdc, &cp);
  EXPECT_EQ(cp.x, 1);
  EXPECT_EQ(cp.y, 2);
  // The width from INT_MIN to INT_MAX does not fit an int either, so the limits have to be tested
  // without a plain subtraction.
  EXPECT_FALSE(Rectangle(hdc, INT_MIN, 0, INT_MAX, 5));
  // 0x7FFFFFF is 2^27 - 1 and just fits, but 0x10000000 is 2^28, so one bad coordinate is enough
  // to refuse the figure.
  EXPECT_FALSE(Ellipse(hdc, 0, 0, 0x7FFFFFF, 0x10000000));
  EXPECT_FALSE(PatBlt(hdc, INT_MAX, 0, INT_MAX, 5, PATCOPY));
  const POINT few[2] = {{0, 0}, {1, 1}};
  SetLastError(0);
  // The array holds two points, so reading before the count is checked would run past its end.
  EXPECT_FALSE(Polyline(hdc, few, 0x40001));  // beyond the cap: refused before reading
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Polygon(hdc, few, -1));
  EXPECT_FALSE(PolylineTo(hdc, nullptr, 2));
  EXPECT_TRUE(Draws().empty());
  // A huge scale sends ordinary points out of range.
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  // The window extent is still 1, so logical 2 maps to nearly 2^32 although the argument itself is
  // small.
  ASSERT_TRUE(SetViewportExtEx(hdc, 0x7FFFFFFF, 1, nullptr));
  EXPECT_FALSE(LineTo(hdc, 2, 0));
  EXPECT_TRUE(Draws().empty());
  // Back to unit scale, so that the next failure comes from the driver and not from the range
  // check.
  SetMapMode(hdc, MM_TEXT);
  // The driver's failure is the call's (a refused stroke is filled as an outline: both refused).
  Script("drv.drawfail=all");
  EXPECT_FALSE(LineTo(hdc, 5, 5));
  GetCurrentPositionEx(hdc, &cp);
  // The position moves only after a successful draw; it is still the 1 set at the start.
  EXPECT_EQ(cp.x, 1);
  Script("");
  // The same call succeeds once the script is emptied, so a driver failure leaves the DC usable.
  EXPECT_TRUE(LineTo(hdc, 5, 5));
  // A deleted DC.
  ASSERT_TRUE(DeleteDC(hdc));
  // The test deleted the DC itself, so the fixture must not hold on to the dead handle that is
  // tried below.
  hdc_ = nullptr;
  SetLastError(0);
  EXPECT_FALSE(LineTo(hdc, 1, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
