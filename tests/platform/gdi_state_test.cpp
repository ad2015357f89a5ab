// The DC's drawing state: the coordinate spaces against hand-computed device points, SaveDC and
// RestoreDC over every attribute and selected object, the objects' life in the handle table, and
// bad input that fails cleanly and leaves the DC as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/base/internal/handle_table.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::plat::HandleTable;
using velq::test::DrawTest;

// Sets a DC's mapping, attributes and selected objects, then checks them through mapped points,
// the getters and the handle table's live count. Tests take their DC from Open() and mostly share
// a pattern: establish a known state, make one call, and read back what changed or stayed. Larger
// tests keep tables of lambdas, so one loop applies the same checks to many calls. Clearing the
// last error before a call that must fail keeps an earlier failure from satisfying the check.
XFORM Xf(float m11, float m12, float m21, float m22, float dx, float dy) { return XFORM{m11, m12, m21, m22, dx, dy}; }

// A logical point and the device point expected for it.
struct Mapped {
  POINT logical;
  POINT device;
};

// Maps the points one at a time, so a failure names the point concerned. LPtoDP overwrites its
// argument, hence the copy. A failed ASSERT here leaves only this helper; the calling test goes
// on.
void ExpectMapped(HDC hdc, const std::vector<Mapped>& points) {
  for (const Mapped& m : points) {
    POINT p = m.logical;
    ASSERT_TRUE(LPtoDP(hdc, &p, 1));
    EXPECT_EQ(p.x, m.device.x) << "logical " << m.logical.x << "," << m.logical.y;
    EXPECT_EQ(p.y, m.device.y) << "logical " << m.logical.x << "," << m.logical.y;
  }
}

TEST_F(DrawTest, NegativeWindowExtentsTurnThePageBy180Degrees) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // A logical page of 100 x 200 at viewport (10, 20), turned: the window origin moves to
  // origin + extent and the extent is negated.
  ASSERT_EQ(SetMapMode(hdc, MM_ANISOTROPIC), MM_TEXT);
  ASSERT_TRUE(SetWindowOrgEx(hdc, 100, 200, nullptr));
  // Extents count only in the anisotropic mode, so the mode must be set before them; under MM_TEXT
  // they would stay 1.
  ASSERT_TRUE(SetWindowExtEx(hdc, -100, -200, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(hdc, 10, 20, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 100, 200, nullptr));
  // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
  // (25, 50) that is -75 * 100 / -100 + 10 = 85 and -150 * 200 / -200 + 20 = 170.
  ExpectMapped(hdc, {{{0, 0}, {110, 220}}, {{100, 200}, {10, 20}}, {{25, 50}, {85, 170}}});
  POINT back{85, 170};
  ASSERT_TRUE(DPtoLP(hdc, &back, 1));
  EXPECT_EQ(back.x, 25);
  EXPECT_EQ(back.y, 50);
  // Mirrored in x only.
  ASSERT_TRUE(SetWindowExtEx(hdc, -100, 200, nullptr));
  ASSERT_TRUE(SetWindowOrgEx(hdc, 100, 0, nullptr));
  // With the y extent positive and the y origin 0 again, y runs downwards: 200 maps to 200 + 20 =
  // 220, while x still falls from 110 to 10.
  ExpectMapped(hdc, {{{0, 0}, {110, 20}}, {{100, 200}, {10, 220}}});
}

TEST_F(DrawTest, LPtoDPRoundsHalvesAwayFromZero) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  ASSERT_TRUE(SetWindowExtEx(hdc, 2, 2, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 1, 1, nullptr));
  // Coordinates are halved. 5 gives 2.5 and must become 3, which rules out rounding to even; -3
  // gives -1.5 and must become -2, which rules out adding a half and taking the floor.
  ExpectMapped(hdc, {{{1, 1}, {1, 1}}, {{-1, -1}, {-1, -1}}, {{3, -3}, {2, -2}}, {{5, 4}, {3, 2}}, {{-5, 0}, {-3, 0}}});
  // DPtoLP through the inverse: device 1 is logical 2.
  POINT p{1, -3};
  ASSERT_TRUE(DPtoLP(hdc, &p, 1));
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, -6);
}

TEST_F(DrawTest, WorldTransformsComposeInBothMultiplyOrders) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const XFORM scale = Xf(2, 0, 0, 2, 0, 0);
  const XFORM shift = Xf(1, 0, 0, 1, 10, 0);
  EXPECT_FALSE(SetWorldTransform(hdc, &scale));  // only in the advanced mode
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(SetGraphicsMode(hdc, GM_ADVANCED), GM_COMPATIBLE);

  ASSERT_TRUE(SetWorldTransform(hdc, &scale));
  ASSERT_TRUE(ModifyWorldTransform(hdc, &shift, MWT_LEFTMULTIPLY));  // shift first, then scale
  // The shift takes (1, 1) to (11, 1), and the scale takes that to (22, 2).
  ExpectMapped(hdc, {{{1, 1}, {22, 2}}});
  XFORM got;
  ASSERT_TRUE(GetWorldTransform(hdc, &got));
  // With the shift applied first, its offset of 10 is doubled by the scale.
  EXPECT_EQ(got.eDx, 20.0f);

  // Setting the plain scale again discards the previous product, so the second order starts from
  // the same matrix as the first.
  ASSERT_TRUE(SetWorldTransform(hdc, &scale));
  ASSERT_TRUE(ModifyWorldTransform(hdc, &shift, MWT_RIGHTMULTIPLY));  // scale first, then shift
  // The scale gives (2, 2) and the shift then adds its 10 unscaled, so x is 12.
  ExpectMapped(hdc, {{{1, 1}, {12, 2}}});

  // World then page: a viewport offset applies after the world transform.
  ASSERT_TRUE(SetViewportOrgEx(hdc, 100, 0, nullptr));
  ExpectMapped(hdc, {{{1, 1}, {112, 2}}});

  // A quarter turn.
  const XFORM quarter = Xf(0, 1, -1, 0, 0, 0);
  ASSERT_TRUE(SetWorldTransform(hdc, &quarter));
  // The turn takes (3, 5) to (-5, 3). The viewport origin is still 100, as SetWorldTransform
  // replaces only the world part, so x comes out as 95.
  ExpectMapped(hdc, {{{3, 5}, {95, 3}}});

  // Back to the compatible mode only with the identity.
  EXPECT_EQ(SetGraphicsMode(hdc, GM_COMPATIBLE), 0);
  EXPECT_EQ(GetGraphicsMode(hdc), GM_ADVANCED);
  // MWT_IDENTITY ignores the matrix argument, so it may be null.
  ASSERT_TRUE(ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY));
  EXPECT_EQ(SetGraphicsMode(hdc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST_F(DrawTest, MappingModesOtherThanTextAndAnisotropicAreRefused) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // 0 and 9 are no mapping modes at all; the others are standard ones that this DC does not
  // accept. A refusal returns 0, which no valid previous mode can equal.
  for (int mode : {0, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, 9}) {
    SetLastError(0);
    EXPECT_EQ(SetMapMode(hdc, mode), 0) << mode;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetMapMode(hdc), MM_TEXT);
  // MM_TEXT keeps extents of 1.
  ASSERT_TRUE(SetWindowExtEx(hdc, 5, 5, nullptr));
  SIZE ext;
  // Setting the extents under MM_TEXT reports success but has no effect, so the result has to be
  // read back.
  ASSERT_TRUE(GetWindowExtEx(hdc, &ext));
  EXPECT_EQ(ext.cx, 1);
  ExpectMapped(hdc, {{{7, 9}, {7, 9}}});
}

// Everything a mapping call can be given wrongly: the call fails with ERROR_INVALID_PARAMETER and
// the device transform stays what it was.
TEST_F(DrawTest, BadMappingInputFailsAndLeavesTheDcAsItWas) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // These extents of 10 and 20 are the state each case must leave behind. They also give a scale
  // of 2, so a point that was mapped by mistake can be told from one left alone.
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  ASSERT_TRUE(SetWindowExtEx(hdc, 10, 10, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 20, 20, nullptr));
  // World transforms need the advanced mode. Without it the matrix cases would fail for the mode
  // and prove nothing about the matrices.
  ASSERT_TRUE(SetGraphicsMode(hdc, GM_ADVANCED));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The first matrix has determinant 1 * 4 - 2 * 2 = 0 and so no inverse, which DPtoLP would need.
  const XFORM singular = Xf(1, 2, 2, 4, 0, 0), withNan = Xf(1, 0, 0, nan, 0, 0), withInf = Xf(1, 0, 0, 1, inf, 0);
  struct Case {
    const char* what;
    // Returns FALSE when the call was refused as it should be.
    std::function<BOOL()> call;
  } cases[] = {
      {"zero window x", [&] { return SetWindowExtEx(hdc, 0, 10, nullptr); }},
      {"zero viewport y", [&] { return SetViewportExtEx(hdc, 10, 0, nullptr); }},
      {"singular world", [&] { return SetWorldTransform(hdc, &singular); }},
      {"NaN world", [&] { return SetWorldTransform(hdc, &withNan); }},
      {"infinite world", [&] { return SetWorldTransform(hdc, &withInf); }},
      {"NaN modify", [&] { return ModifyWorldTransform(hdc, &withNan, MWT_RIGHTMULTIPLY); }},
      {"bad modify mode", [&] { return ModifyWorldTransform(hdc, &singular, 4); }},
      {"LPtoDP beyond the device range", [&] {
         // The first point is valid and would become (2, 2); the second overflows. If the first
         // were written before the second was found bad, p[0].x would no longer be 1 and the
         // lambda would return nonzero.
         POINT p[2] = {{1, 1}, {INT_MAX, 0}};
         const BOOL r = LPtoDP(hdc, p, 2);
         return r || p[0].x != 1;  // all or nothing
       }},
      {"LPtoDP of -2^31", [&] {
         POINT p{INT_MIN, 0};
         return LPtoDP(hdc, &p, 1);
       }},
      {"LPtoDP negative count", [&] {
         POINT p{0, 0};
         return LPtoDP(hdc, &p, -1);
       }},
      {"RestoreDC past the stack", [&] { return RestoreDC(hdc, 1); }},
      {"RestoreDC relative past the stack", [&] { return RestoreDC(hdc, -1); }},
      {"RestoreDC 0", [&] { return RestoreDC(hdc, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the identity, so a matrix wrongly accepted in one cannot affect the
    // next. It comes before the error is cleared, leaving only the tested call to set it.
    ASSERT_TRUE(ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY));
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SIZE w, v;
    ASSERT_TRUE(GetWindowExtEx(hdc, &w) && GetViewportExtEx(hdc, &v));
    EXPECT_EQ(w.cx, 10);
    EXPECT_EQ(w.cy, 10);
    EXPECT_EQ(v.cx, 20);
    EXPECT_EQ(v.cy, 20);
  }
  // The last good transform stays: a singular one after a good one keeps the good one.
  const XFORM good = Xf(1, 0, 0, 1, 5, 0);
  ASSERT_TRUE(SetWorldTransform(hdc, &good));
  EXPECT_FALSE(SetWorldTransform(hdc, &singular));
  // The origin moves by 5 in the world transform and the page doubles that to 10. The refused
  // matrix would have left it at 0.
  ExpectMapped(hdc, {{{0, 0}, {10, 0}}});
}

// One table over every attribute and selected object: set, saved, changed, saved, changed, then
// restored by a relative and by an absolute level.
TEST_F(DrawTest, SaveDcAndRestoreDcRestoreEveryAttributeAndSelectedObject) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetGraphicsMode(hdc, GM_ADVANCED));
  // One object for each of the values 0, 1 and 2 that the table's setters receive.
  HGDIOBJ pens[3] = {CreatePen(PS_SOLID, 0, 1), CreatePen(PS_DOT, 0, 2), CreatePen(PS_DASH, 0, 3)};
  HGDIOBJ brushes[3] = {CreateSolidBrush(1), CreateSolidBrush(2), CreateHatchBrush(HS_CROSS, 3)};
  // Only the contrast varies, within its range of -100 to 100; the other fields hold valid values
  // so that the call is accepted.
  auto ca = [](SHORT contrast) {
    COLORADJUSTMENT c{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, contrast, 0, 0, 0};
    return c;
  };
  // The getter folds the attribute into one number. Neighbouring values must give different
  // numbers, but 0 and 2 may agree: the background mode is OPAQUE for both.
  struct Attr {
    const char* name;
    std::function<void(int)> set;  // value 0, 1 or 2
    std::function<long long()> get;
  } attrs[] = {
      {"rop2", [&](int v) { SetROP2(hdc, R2_BLACK + v); }, [&] { return GetROP2(hdc); }},
      {"bk mode", [&](int v) { SetBkMode(hdc, v % 2 ? TRANSPARENT : OPAQUE); }, [&] { return GetBkMode(hdc) * 10; }},
      {"bk colour", [&](int v) { SetBkColor(hdc, 0x10u * v); }, [&] { return GetBkColor(hdc); }},
      {"text colour", [&](int v) { SetTextColor(hdc, 0x20u * v); }, [&] { return GetTextColor(hdc); }},
      {"fill mode", [&](int v) { SetPolyFillMode(hdc, v % 2 ? WINDING : ALTERNATE); },
       [&] { return GetPolyFillMode(hdc) * 10; }},
      {"stretch mode", [&](int v) { SetStretchBltMode(hdc, 2 + v); }, [&] { return GetStretchBltMode(hdc); }},
      {"colour adjustment",
       [&](int v) {
         const COLORADJUSTMENT c = ca(static_cast<SHORT>(10 * v));
         SetColorAdjustment(hdc, &c);
       },
       [&] {
         COLORADJUSTMENT c{};
         GetColorAdjustment(hdc, &c);
         return c.caContrast;
       }},
      {"text align", [&](int v) { SetTextAlign(hdc, v == 0 ? TA_LEFT : v == 1 ? TA_RIGHT : TA_CENTER); },
       [&] { return GetTextAlign(hdc); }},
      {"character extra", [&](int v) { SetTextCharacterExtra(hdc, 3 * v); }, [&] { return GetTextCharacterExtra(hdc); }},
      {"brush origin", [&](int v) { SetBrushOrgEx(hdc, v, 2 * v, nullptr); },
       [&] {
         POINT p;
         GetBrushOrgEx(hdc, &p);
         // Packs both coordinates into one number, so a change in either shows: value 1 sets (1,
         // 2) and reads 1002.
         return p.x * 1000LL + p.y;
       }},
      {"miter limit", [&](int v) { SetMiterLimit(hdc, 2.0f + v, nullptr); },
       [&] {
         FLOAT f = 0;
         GetMiterLimit(hdc, &f);
         return static_cast<long long>(f * 10);
       }},
      {"current position", [&](int v) { MoveToEx(hdc, 7 * v, v, nullptr); },
       [&] {
         POINT p;
         GetCurrentPositionEx(hdc, &p);
         return p.x * 1000LL + p.y;
       }},
      {"window origin", [&](int v) { SetWindowOrgEx(hdc, v, -v, nullptr); },
       [&] {
         POINT p;
         GetWindowOrgEx(hdc, &p);
         return p.x * 1000LL + p.y;
       }},
      {"viewport origin", [&](int v) { SetViewportOrgEx(hdc, 5 * v, v, nullptr); },
       [&] {
         POINT p;
         GetViewportOrgEx(hdc, &p);
         return p.x * 1000LL + p.y;
       }},
      {"map mode and extents",
       [&](int v) {
         // The mode comes first because the extents take effect only in the anisotropic mode. For
         // value 0 both calls below leave them at 1.
         SetMapMode(hdc, v == 0 ? MM_TEXT : MM_ANISOTROPIC);
         SetWindowExtEx(hdc, 1 + v, 1 + v, nullptr);
         SetViewportExtEx(hdc, 10 * v + 1, 3, nullptr);
       },
       [&] {
         SIZE w, vp;
         GetWindowExtEx(hdc, &w);
         GetViewportExtEx(hdc, &vp);
         // Value 0 reads 1001001. Value 1, with mode 8, window extent 2 and viewport extent 11,
         // reads 8002011.
         return GetMapMode(hdc) * 1000000LL + w.cx * 1000 + vp.cx;
       }},
      {"world transform",
       [&](int v) {
         const XFORM x = Xf(1.0f + v, 0, 0, 1, static_cast<float>(v), 0);
         SetWorldTransform(hdc, &x);
       },
       [&] {
         XFORM x;
         GetWorldTransform(hdc, &x);
         // Scale and offset in one number: 100 for value 0, 201 for value 1, 302 for value 2.
         return static_cast<long long>(x.eM11 * 100 + x.eDx);
       }},
      {"pen", [&](int v) { SelectObject(hdc, pens[v]); },
       [&] { return reinterpret_cast<intptr_t>(GetCurrentObject(hdc, OBJ_PEN)); }},
      {"brush", [&](int v) { SelectObject(hdc, brushes[v]); },
       [&] { return reinterpret_cast<intptr_t>(GetCurrentObject(hdc, OBJ_BRUSH)); }},
  };
  for (const Attr& a : attrs) {
    SCOPED_TRACE(a.name);
    a.set(0);
    const long long v0 = a.get();
    // The level is taken from the return value rather than assumed, and the checks below are
    // relative to it. The loop pops all it pushes, so the next attribute finds the stack as this
    // one did.
    const int level = SaveDC(hdc);
    ASSERT_GE(level, 1);
    a.set(1);
    const long long v1 = a.get();
    // If the setter had no effect, the comparisons after the restores would pass without testing
    // anything.
    ASSERT_NE(v1, v0);
    ASSERT_EQ(SaveDC(hdc), level + 1);
    a.set(2);
    ASSERT_NE(a.get(), v1);
    // A negative argument counts back from the top, so -1 undoes just the latest save and the
    // first level stays.
    ASSERT_TRUE(RestoreDC(hdc, -1));
    EXPECT_EQ(a.get(), v1);
    // Saving again gives the same number as before, which shows that the relative restore removed
    // its level.
    ASSERT_EQ(SaveDC(hdc), level + 1);
    a.set(2);
    ASSERT_TRUE(RestoreDC(hdc, level));  // both levels at once
    EXPECT_EQ(a.get(), v0);
    // Restoring to a level removes that level as well as those above it.
    EXPECT_FALSE(RestoreDC(hdc, level));  // the level is gone
  }
  // Each round ends with value 0 restored, so pens[0] and brushes[0] are still selected. Stock
  // objects take their place to let the deleted ones be freed.
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ h : pens) EXPECT_TRUE(DeleteObject(h));
  for (HGDIOBJ h : brushes) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(DrawTest, AttributeValuesOutOfRangeAreRefusedAndChangeNothing) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // The raster operations run from 1 to 16; 0 and 17 are the nearest values outside. Refusal is
  // reported as 0.
  EXPECT_EQ(SetROP2(hdc, 0), 0);
  EXPECT_EQ(SetROP2(hdc, 17), 0);
  EXPECT_EQ(SetBkMode(hdc, 3), 0);
  EXPECT_EQ(SetPolyFillMode(hdc, 0), 0);
  EXPECT_EQ(SetStretchBltMode(hdc, 5), 0);
  EXPECT_EQ(SetStretchBltMode(hdc, 0), 0);
  // The top byte must be zero. Failure is CLR_INVALID because 0 is a possible answer, namely black
  // as the previous colour.
  EXPECT_EQ(SetBkColor(hdc, 0x01000000u), CLR_INVALID);
  EXPECT_FALSE(SetMiterLimit(hdc, 0.5f, nullptr));
  // Nothing valid has been set on this DC yet, so the getters must still give its defaults.
  EXPECT_EQ(GetROP2(hdc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(hdc), OPAQUE);
  EXPECT_EQ(GetPolyFillMode(hdc), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(hdc), BLACKONWHITE);
  EXPECT_EQ(GetBkColor(hdc), 0xFFFFFFu);
  // Each colour-adjustment field beyond its range.
  const COLORADJUSTMENT good{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  // Each entry spoils one field of an otherwise valid structure, mostly by one step past its
  // limit: a gamma of 2499 where 2500 is the least, or 65001 where 65000 is the most.
  std::vector<std::function<void(COLORADJUSTMENT&)>> breaks = {
      [](COLORADJUSTMENT& c) { c.caSize = 20; },         [](COLORADJUSTMENT& c) { c.caFlags = 4; },
      [](COLORADJUSTMENT& c) { c.caIlluminantIndex = 9; }, [](COLORADJUSTMENT& c) { c.caRedGamma = 2499; },
      [](COLORADJUSTMENT& c) { c.caBlueGamma = 65001; },  [](COLORADJUSTMENT& c) { c.caReferenceBlack = 4001; },
      [](COLORADJUSTMENT& c) { c.caReferenceWhite = 5999; }, [](COLORADJUSTMENT& c) { c.caContrast = 101; },
      [](COLORADJUSTMENT& c) { c.caBrightness = -101; },  [](COLORADJUSTMENT& c) { c.caRedGreenTint = 200; },
  };
  COLORADJUSTMENT set = good;
  // The copies under test carry brightness 0, so 50 marks the accepted adjustment and would be
  // lost if a refused call stored anything.
  set.caBrightness = 50;
  ASSERT_TRUE(SetColorAdjustment(hdc, &set));
  for (auto& b : breaks) {
    COLORADJUSTMENT c = good;
    b(c);
    SetLastError(0);
    EXPECT_FALSE(SetColorAdjustment(hdc, &c));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  COLORADJUSTMENT now{};
  ASSERT_TRUE(GetColorAdjustment(hdc, &now));
  EXPECT_EQ(now.caBrightness, 50);
}

TEST_F(DrawTest, ObjectsSelectDeleteAndAnswerTheirDescriptions) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HPEN red = CreatePen(PS_DASH, 0, 0x0000FF);
  ASSERT_NE(red, nullptr);
  // SelectObject returns the object it displaces, and a new DC starts with the stock black pen.
  EXPECT_EQ(SelectObject(hdc, red), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(hdc, GetStockObject(NULL_PEN)), red);

  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(red, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, 0x0000FFu);
  EXPECT_EQ(GetObjectType(red), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GetObjectType(hdc), static_cast<DWORD>(OBJ_DC));

  const LOGBRUSH lb{BS_HATCHED, 0x00FF00, HS_BDIAGONAL};
  const DWORD dashes[3] = {4, 2, 1};
  HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 5, &lb, 3, dashes);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(GetObjectType(ext), static_cast<DWORD>(OBJ_EXTPEN));
  // A null buffer asks for the size. It varies with the pen, since the dash entries follow the
  // fixed fields.
  const int size = GetObjectW(ext, 0, nullptr);
  ASSERT_GT(size, 0);
  std::vector<BYTE> buf(static_cast<size_t>(size));
  ASSERT_EQ(GetObjectW(ext, size, buf.data()), size);
  const auto* elp = reinterpret_cast<const EXTLOGPEN*>(buf.data());
  EXPECT_EQ(elp->elpPenStyle, static_cast<DWORD>(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT));
  EXPECT_EQ(elp->elpWidth, 5u);
  EXPECT_EQ(elp->elpBrushStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(elp->elpHatch, static_cast<ULONG_PTR>(HS_BDIAGONAL));
  ASSERT_EQ(elp->elpNumEntries, 3u);
  // The structure declares a single entry; reading the third works because the buffer has the size
  // the first call reported.
  EXPECT_EQ(elp->elpStyleEntry[2], 1u);

  HBRUSH hatch = CreateHatchBrush(HS_CROSS, 0x123456);
  LOGBRUSH got{};
  ASSERT_EQ(GetObjectW(hatch, sizeof got, &got), static_cast<int>(sizeof got));
  EXPECT_EQ(got.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(got.lbColor, 0x123456u);
  EXPECT_EQ(got.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));

  // Stock objects survive DeleteObject.
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  EXPECT_TRUE(DeleteObject(black));
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
  // This also makes black the current brush, which the selection of the hatch below relies on.
  EXPECT_NE(SelectObject(hdc, black), nullptr);

  // A selected object: deleted, it stays the DC's until deselected, and its handle is refused
  // everywhere else at once.
  ASSERT_EQ(SelectObject(hdc, hatch), black);
  EXPECT_TRUE(DeleteObject(hatch));
  // The type query already treats the handle as dead, although the DC still draws with the brush
  // and reports it as current.
  EXPECT_EQ(GetObjectType(hatch), 0u);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(hatch));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), hatch);
  // Counted while the DC still holds the deleted brush; deselecting it must lower the count by
  // exactly one.
  const size_t live = HandleTable::Instance().LiveCount();
  EXPECT_EQ(SelectObject(hdc, black), hatch);
  EXPECT_EQ(HandleTable::Instance().LiveCount(), live - 1);
  SetLastError(0);
  // The handle was just returned as the previous brush but cannot be selected again, so code that
  // deletes a selected object must not try to put it back.
  EXPECT_EQ(SelectObject(hdc, hatch), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Foreign handles: a DC is no object, a pen is no DC.
  SetLastError(0);
  EXPECT_EQ(SelectObject(hdc, reinterpret_cast<HGDIOBJ>(hdc)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(red), black), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(hdc), 0, nullptr), 0);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(ext));
}

TEST_F(DrawTest, ObjectsHeldBySavedStatesAreFreedWhenTheLastStateGoes) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HGDIOBJ gray = GetStockObject(GRAY_BRUSH);
  // Counted before the brush exists. The DC and its objects are included, so later differences
  // come from the brush alone.
  const size_t live = HandleTable::Instance().LiveCount();
  HBRUSH b = CreateSolidBrush(0x10);
  SelectObject(hdc, b);
  ASSERT_EQ(SaveDC(hdc), 1);
  // The DC lets go of the brush here, leaving the saved level as its one holder when it is
  // deleted.
  SelectObject(hdc, gray);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(HandleTable::Instance().LiveCount(), live + 1);  // the saved level holds it
  ASSERT_TRUE(RestoreDC(hdc, 1));
  // The restore brings back a brush whose handle has been deleted, and it is current again until
  // something replaces it.
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), b);
  SelectObject(hdc, gray);
  // Replacing it drops the last hold, and only now does the table entry go.
  EXPECT_EQ(HandleTable::Instance().LiveCount(), live);

  // DeleteDC lets go of what the DC and its levels hold.
  HPEN p = CreatePen(PS_SOLID, 3, 0);
  // From here the pen is held twice, by the current state and by the saved level, and neither is
  // undone before the DC is deleted.
  SelectObject(hdc, p);
  SaveDC(hdc);
  DeleteObject(p);
  // Deleted but still held, the pen keeps its entry, which the table's own query shows.
  EXPECT_NE(HandleTable::Instance().KindOf(p), 0u);
  ASSERT_TRUE(DeleteDC(hdc));
  // The fixture's member still names the DC just deleted; clearing it keeps that handle from being
  // used again.
  hdc_ = nullptr;
  EXPECT_EQ(HandleTable::Instance().KindOf(p), 0u);
}

TEST_F(DrawTest, TenThousandCreateSelectDeleteCyclesLeaveTheHandleTableAsItWas) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const size_t live = HandleTable::Instance().LiveCount();
  for (int i = 0; i < 10000; ++i) {
    // The remainders vary the cycles: widths 0 to 3, a null pen in every seventh, and solid
    // brushes alternating with hatches.
    HPEN pen = CreatePen(i % 7 == 5 ? PS_NULL : PS_SOLID, i % 4, static_cast<COLORREF>(i));
    HBRUSH brush = i % 2 ? CreateSolidBrush(static_cast<COLORREF>(i)) : CreateHatchBrush(i % 6, 0);
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(brush, nullptr);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // Every third cycle deletes first, so the objects are freed by the deselection; the others are
    // freed by DeleteObject. Both orders must release exactly one entry per object.
    if (i % 3 == 0) {
      // deleted while selected
      DeleteObject(pen);
      DeleteObject(brush);
      SelectObject(hdc, oldPen);
      SelectObject(hdc, oldBrush);
    } else {
      SelectObject(hdc, oldPen);
      SelectObject(hdc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
    }
  }
  // A single entry lost per cycle would leave the count 10000 too high, and one released twice
  // would leave it too low.
  EXPECT_EQ(HandleTable::Instance().LiveCount(), live);
}

TEST_F(DrawTest, PenAndBrushArgumentsOutOfRangeAreRefused) {
  const LOGBRUSH solid{BS_SOLID, 0, 0};
  const LOGBRUSH hatch{BS_HATCHED, 0, HS_CROSS};
  // Hatch styles end at HS_DIAGCROSS, which is 5.
  const LOGBRUSH badHatch{BS_HATCHED, 0, 6};
  const LOGBRUSH pattern{BS_PATTERN, 0, 0};
  // A user style may have at most 16 entries, so passing all 17 is one too many. The same array
  // supplies two valid entries to the case where the style does not allow any.
  const DWORD entries[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Dashes and gaps that are all zero add up to no length, so the pattern could never advance
  // along a line.
  const DWORD zeros[2] = {0, 0};
  struct Case {
    const char* what;
    // Each lambda makes one call meant to fail for the reason in its name.
    std::function<HGDIOBJ()> make;
  } cases[] = {
      {"CreatePen style 7", [] { return CreatePen(PS_USERSTYLE, 1, 0); }},
      {"CreatePen style -1", [] { return CreatePen(-1, 1, 0); }},
      {"CreatePen negative width", [] { return CreatePen(PS_SOLID, -2, 0); }},
      {"CreatePenIndirect style 9", [] {
         LOGPEN lp{9, {1, 0}, 0};
         return CreatePenIndirect(&lp);
       }},
      {"ExtCreatePen style 9", [&] { return ExtCreatePen(9, 1, &solid, 0, nullptr); }},
      {"ExtCreatePen cap 0x300", [&] { return ExtCreatePen(PS_GEOMETRIC | 0x300, 3, &solid, 0, nullptr); }},
      {"ExtCreatePen join 0x3000", [&] { return ExtCreatePen(PS_GEOMETRIC | 0x3000, 3, &solid, 0, nullptr); }},
      {"ExtCreatePen type 0x20000", [&] { return ExtCreatePen(0x20000, 3, &solid, 0, nullptr); }},
      {"cosmetic wider than 1", [&] { return ExtCreatePen(PS_COSMETIC, 2, &solid, 0, nullptr); }},
      {"cosmetic hatched", [&] { return ExtCreatePen(PS_COSMETIC, 1, &hatch, 0, nullptr); }},
      {"geometric alternate", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 3, &solid, 0, nullptr); }},
      {"geometric pattern brush", [&] { return ExtCreatePen(PS_GEOMETRIC, 3, &pattern, 0, nullptr); }},
      {"geometric hatch 6", [&] { return ExtCreatePen(PS_GEOMETRIC, 3, &badHatch, 0, nullptr); }},
      {"user style without entries", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr); }},
      {"user style NULL array", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, nullptr); }},
      {"user style of 17", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 17, entries); }},
      {"user style all zero", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, zeros); }},
      {"entries without user style", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, &solid, 2, entries); }},
      {"NULL LOGBRUSH", [] { return ExtCreatePen(PS_GEOMETRIC, 3, nullptr, 0, nullptr); }},
      {"hatch style 6", [] { return reinterpret_cast<HPEN>(CreateHatchBrush(6, 0)); }},
      {"hatch style -1", [] { return reinterpret_cast<HPEN>(CreateHatchBrush(-1, 0)); }},
      {"pattern brush", [&] { return reinterpret_cast<HPEN>(CreateBrushIndirect(&pattern)); }},
      {"stock object 9", [] { return reinterpret_cast<HPEN>(GetStockObject(9)); }},
  };
  // A refused call must not leave a half-made object in the table. One count around the whole loop
  // catches that for all the cases.
  const size_t live = HandleTable::Instance().LiveCount();
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.make(), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  EXPECT_EQ(HandleTable::Instance().LiveCount(), live);
}

}  // namespace
