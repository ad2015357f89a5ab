// The drawing writers of the core on the stream: line attributes and their cache, the clip, the
// path writer, stroke splitting, the mix table, brush realisation and the brush fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "platform/kernel/module.h"
#include "pscore/actions/option_access.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "tests/pscore/fixtures/draw_fixture.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/ghostscript.h"
#include "tests/support/line_builders.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {
namespace {

using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::ClipBuilder;
using velq::test::LineAttrs;
using velq::test::PathBuilder;
using velq::test::PtFx;
using velq::test::XformBuilder;
using velq::test::XlateBuilder;

// The search resumes one character after each hit, so overlapping hits count separately: "aa" is
// found twice in "aaa". Expected counts must allow for this when the text can overlap itself.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Each test works on one PDEV and compares the exact text a call appends to its output. The PDEV's
// cached graphics state lives on from step to step, so later expectations list only what changed;
// adding, removing or reordering a step can alter the strings expected after it.
class DrawStreamTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    // The core's PostScript resources come from its resource module.
    const std::string path = std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL";
    const std::u16string wide(path.begin(), path.end());
    resources = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    // The module handle is handed over before Enable, so it is already in place for whatever the
    // PDEV writes from its resources.
    GetFuncTable(resources);
    pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    device = CoreDevice(table, reinterpret_cast<DHPDEV>(pdev));
    so = device->surface();
    ASSERT_NE(so, nullptr);
    ASSERT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(pdev));
  }
  void TearDown() override {
    // The device was built on the PDEV, so it goes first, before the base class's teardown runs.
    device.reset();
    PdevTest::TearDown();
    // The null handle replaces the one given in SetUp before that module is freed; the reverse
    // order would leave a handle to an unloaded library with the core between the two calls.
    GetFuncTable(nullptr);
    FreeLibrary(resources);
  }
  // What a step wrote.
  template <typename F>
  std::string Wrote(F step) {
    // The size is taken before the step and the tail is cut off there, so a step that writes
    // nothing gives an empty string. This relies on the output only growing during the step.
    const size_t before = Output(pdev).size();
    step();
    return Output(pdev).substr(before);
  }
  // Applies the attributes without a transform and returns just the operators written, so
  // attributes that the cache already holds give an empty string.
  std::string Line(LineAttrs la) {
    return Wrote([&] { EXPECT_TRUE(SetLineAttributes(pdev, la.get(), nullptr)); });
  }

  HMODULE resources = nullptr;
  PDEV* pdev = nullptr;
  std::unique_ptr<velq::test::TestDevice> device;
  SURFOBJ* so = nullptr;
};

// The result counts 1/256ths and drops the rest: 1.5 gives 384, while 0.574 x 256 = 146.9 gives
// 146, not 147. Values beyond the LONG range stop at its ends.
TEST(FloatToFixed, SaturatesAndTakesNanAsZero) {
  const struct {
    FLOATL in;
    LONG out;
  } cases[] = {
      {1.0f, 256},       {1.5f, 384},   {-1.5f, -384},     {0.574f, 146},
      {1e30f, INT_MAX},  {-1e30f, INT_MIN}, {std::numeric_limits<FLOATL>::infinity(), INT_MAX},
      {std::numeric_limits<FLOATL>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToFixed(c.in), c.out) << c.in;
  // The points are in 1/256ths too: 600 pixels at 600 dpi are one inch, 72 points, and 72 x 256 =
  // 18432. Minus 300 pixels are -36 points, or -9216. A resolution of 0 must give 0, not a
  // division by zero.
  EXPECT_EQ(DeviceToPoints(600, 600), 18432);
  EXPECT_EQ(DeviceToPoints(-300, 600), -9216);
  EXPECT_EQ(DeviceToPoints(1, 0), 0);
}

// Each sequence runs on a fresh state; every line writes exactly what it changes.
TEST_F(DrawStreamTest, LineAttributesWriteWhatChanged) {
  struct Step {
    LineAttrs line;
    std::string wrote;
  };
  // Cosmetic dash entries and the dash state are scaled by 24 here, so {2, 1} with state 1 becomes
  // [48 24 ]24, while geometric ones go out as given. In the last sequence the limit 0.25 writes
  // nothing: it is raised to 1 before it is compared with the cached 1.
  const std::vector<std::vector<Step>> sequences = {
      // A join, cap or miter limit written is cached at once, even when the dash is unchanged.
      {{LineAttrs::Geometric(1, JOIN_ROUND), "1 j\n1 sl\n"},
       {LineAttrs::Geometric(1, JOIN_MITER), "0 j\n"},
       {LineAttrs::Geometric(1, JOIN_BEVEL, ENDCAP_ROUND, 4), "2 j\n1 setlinecap\n4 setmiterlimit\n"},
       {LineAttrs::Geometric(1, JOIN_MITER, ENDCAP_BUTT, 10), "0 j\n0 setlinecap\n10 setmiterlimit\n"}},
      // An alternate line leaves no dash the cache knows; a change of kind writes the dash.
      {{LineAttrs::Cosmetic(1, {1, 1}), "1 sl\n[24 24 ]0 sd\n"},
       {LineAttrs::Alternate(), "[1] 0 sd\n"},
       {LineAttrs::Cosmetic(1, {1, 1}), "[24 24 ]0 sd\n"},
       {LineAttrs::Cosmetic(1, {1, 1}), ""},
       {LineAttrs::Alternate(), "[1] 0 sd\n"},
       {LineAttrs::Cosmetic(1), "[]0 sd\n"},
       {LineAttrs::Geometric(1), "[]0 sd\n"},
       {LineAttrs::Cosmetic(2, {}, 0), "2 sl\n[]0 sd\n"}},
      // A miter limit below 1 is written as 1; dashes and their state in world units.
      {{LineAttrs::Geometric(2, JOIN_MITER, ENDCAP_BUTT, 0.5f), "1 setmiterlimit\n2 sl\n"},
       {LineAttrs::Geometric(2, JOIN_MITER, ENDCAP_BUTT, 0.25f, {10, 5}, 2.5f), "[10 5 ]2.5 sd\n"},
       {LineAttrs::Geometric(2, JOIN_MITER, ENDCAP_BUTT, 1, {10, 5}, 2.5f), ""},
       {LineAttrs::Cosmetic(1, {2, 1}, 1), "1 sl\n[48 24 ]24 sd\n"}},
  };
  for (size_t i = 0; i < sequences.size(); ++i) {
    InitGraphicsState(pdev);
    // Zero differs from the width of the first line in each sequence (1, 1 and 2), so that line
    // has to write its sl operator.
    pdev->gs.lLineWidth = 0;
    for (size_t j = 0; j < sequences[i].size(); ++j) {
      Step step = sequences[i][j];
      EXPECT_EQ(Line(step.line), step.wrote) << "sequence " << i << " step " << j;
    }
  }
}

// The dash cache has to follow the save levels. The restore brings the interpreter back to [48 48
// ]; if the cache still held [72 72 ], the next {3, 3} line would write nothing and be stroked
// with the outer dash.
TEST_F(DrawStreamTest, ADashSetInsideALevelIsForgottenByItsRestore) {
  EXPECT_EQ(Line(LineAttrs::Cosmetic(1, {2, 2})), "1 sl\n[48 48 ]0 sd\n");
  ASSERT_TRUE(SaveGraphicsState(pdev));
  EXPECT_EQ(Line(LineAttrs::Cosmetic(1, {3, 3})), "[72 72 ]0 sd\n");
  ASSERT_TRUE(RestoreGraphicsState(pdev));
  EXPECT_EQ(Line(LineAttrs::Cosmetic(1, {3, 3})), "[72 72 ]0 sd\n");
  EXPECT_EQ(Line(LineAttrs::Cosmetic(1, {3, 3})), "");
}

// No transform writes nothing and leaves the state flag clear, a pure scale uses the short scale
// form, and a matrix with off-diagonal terms is written whole with concat. A transform that was
// set needs EndPathTransform, which writes the SM that follows its CM.
TEST_F(DrawStreamTest, PathTransformIsWrittenByKind) {
  LineAttrs la = LineAttrs::Geometric(1);
  XformBuilder scale = XformBuilder::Scale(2, 3);
  XformBuilder turn(XFORML{0, 1, -1, 0, 5, 6});
  EXPECT_EQ(Wrote([&] { SetPathTransform(pdev, la.get(), nullptr); }), "");
  EXPECT_EQ(pdev->gs.fGState & kGStatePathTransform, 0u);
  EXPECT_EQ(Wrote([&] { SetPathTransform(pdev, la.get(), scale.get()); }), "CM 2 3 scale\n");
  EXPECT_EQ(Wrote([&] { EndPathTransform(pdev); }), "SM\n");
  EXPECT_EQ(Wrote([&] { SetPathTransform(pdev, la.get(), turn.get()); }), "CM [0 1 -1 0 5 6] concat\n");
  EXPECT_NE(pdev->gs.fGState & kGStatePathTransform, 0u);
  // The matrix is also kept in the state: -1 is the third number of [0 1 -1 0 5 6], in the order
  // eM11, eM12, eM21, eM22, eDx, eDy.
  EXPECT_EQ(pdev->gs.xfPath.eM21, -1.0f);
  EndPathTransform(pdev);
}

TEST_F(DrawStreamTest, ARectangularClipIsWrittenOnlyWhenItCutsTheTarget) {
  ClipBuilder rect({RECTL{10, 10, 100, 100}});
  ASSERT_EQ(rect.get()->iDComplexity, DC_RECT);
  // The first target lies wholly within the clip, 10 to 100; the second starts at x = 5 and so
  // sticks out by 5 on the left.
  const RECTL inside{20, 20, 50, 50}, cut{5, 20, 50, 50};
  RECTL out{};
  EXPECT_EQ(Wrote([&] { EXPECT_FALSE(SelectClip(pdev, rect.get(), &out, &inside)); }), "");
  // A TRUE answer means that a save level was opened, which the caller has to close with
  // RestoreGraphicsState; after FALSE there is nothing to restore. The CB operands are width,
  // height, left and top: 100 - 10 = 90 both ways.
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(SelectClip(pdev, rect.get(), &out, &cut)); }), "gs\nn\n90 90 10 10 CB\n");
  EXPECT_EQ(out.right, 100);
  EXPECT_TRUE(RestoreGraphicsState(pdev));
  // A complex clip is its outline, made the even-odd clip.
  ClipBuilder two({RECTL{0, 0, 10, 10}, RECTL{20, 0, 30, 10}});
  const std::string complex = Wrote([&] { EXPECT_TRUE(SelectClip(pdev, two.get(), &out, nullptr)); });
  EXPECT_EQ(complex.substr(0, 5), "gs\nn\n");
  EXPECT_EQ(complex.substr(complex.size() - 7), "eoclip\n");
  EXPECT_EQ(out.left, 0);
  // The outline's rectangles end at x = 30, but the bound expected for a complex clip is 31; the
  // rectangular clip above reports its right edge, 100, unchanged.
  EXPECT_EQ(out.right, 31);
  EXPECT_TRUE(RestoreGraphicsState(pdev));
  // In path-bracket mode the clip is left alone.
  pdev->out.dwPageFlags |= 0x8;
  EXPECT_EQ(Wrote([&] { EXPECT_FALSE(SelectClip(pdev, rect.get(), &out, &cut)); }), "");
  pdev->out.dwPageFlags &= ~0x8u;
}

// A wide stroke inside the clip's bounds still reaches past them: the clip is written.
TEST_F(DrawStreamTest, AStrokeIsClippedWhenItsWidthReachesTheClipEdge) {
  ClipBuilder rect({RECTL{100, 100, 500, 500}});
  PathBuilder path;
  // The path's points stay 10 pixels inside the clip at left and right. A width of 1 cannot bridge
  // that gap, but a width of 40 puts 20 pixels on each side of the path, so the area compared with
  // the clip has to include the pen and not only the points.
  path.MoveTo(PtFx(110, 300)).LineTo(PtFx(490, 300));
  BrushBuilder black = BrushBuilder::Solid(0);
  LineAttrs thin = LineAttrs::Cosmetic(1), wide = LineAttrs::Geometric(40);
  const std::string a = Wrote([&] {
    EXPECT_TRUE(pdlStrokePath(so, path.get(), rect.get(), nullptr, black.get(), nullptr, thin.get(), 0x0D0D));
  });
  EXPECT_EQ(Count(a, " CB\n"), 0u) << a;
  const std::string b = Wrote([&] {
    EXPECT_TRUE(pdlStrokePath(so, path.get(), rect.get(), nullptr, black.get(), nullptr, wide.get(), 0x0D0D));
  });
  EXPECT_EQ(Count(b, "400 400 100 100 CB\n"), 1u) << b;
  // The level opened for the clip is closed again by the stroke call itself.
  EXPECT_EQ(Count(b, "gs\n"), Count(b, "gr\n"));
}

TEST_F(DrawStreamTest, PathWriterWritesFiguresInDeviceUnits) {
  const RECTL r{10, 20, 110, 70};
  // Only a closed rectangle drawn in the expected direction is shortened to one B operator, with
  // width, height, left and top. The reversed one is written point by point, which keeps its
  // direction; winding fills depend on that for holes.
  PathBuilder closed, open, reversed, curve, fractions;
  closed.Rectangle(r);
  open.MoveTo(PtFx(10, 20)).LinesTo({PtFx(110, 20), PtFx(110, 70), PtFx(10, 70)});
  reversed.MoveTo(PtFx(10, 20)).LinesTo({PtFx(10, 70), PtFx(110, 70), PtFx(110, 20)}).Close();
  curve.MoveTo(PtFx(0, 0)).BezierTo(PtFx(10, 0), PtFx(20, 10), PtFx(20, 20)).LineTo(PtFx(0, 20));
  // FIX values are 1/16 pixel and are rounded down, not towards zero: -1 gives -1, -17 (-1.06)
  // gives -2, 31 (1.94) gives 1 and 33 (2.06) gives 2.
  fractions.MoveTo(POINTFIX{-1, -17}).LineTo(POINTFIX{31, 33});
  const struct {
    PATHOBJ* path;
    std::string wrote;
  } cases[] = {
      {closed.get(), "n\n100 50 10 20 B\ncp\n"},
      {open.get(), "n\n10 20 M\n110 20 L\n110 70 L\n10 70 L\n"},
      {reversed.get(), "n\n10 20 M\n10 70 L\n110 70 L\n110 20 L\ncp\n"},
      {curve.get(), "n\n0 0 M\n10 0 20 10 20 20 c\n0 20 L\n"},
      {fractions.get(), "n\n-1 -2 M\n1 2 L\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wrote([&] { EXPECT_TRUE(WritePath(pdev, c.path, FALSE, nullptr, nullptr, nullptr)); }), c.wrote);
  }
  // In path-bracket mode only the bracket's first path starts a new path.
  pdev->out.dwPageFlags |= 0x8;
  // This call and the next are identical, so the missing n in the second comes from state that the
  // first one leaves in the PDEV.
  EXPECT_EQ(Wrote([&] { WritePath(pdev, open.get(), TRUE, nullptr, nullptr, nullptr); }).substr(0, 2), "n\n");
  EXPECT_EQ(Wrote([&] { WritePath(pdev, open.get(), TRUE, nullptr, nullptr, nullptr); }).substr(0, 2), "10");
  // Clears 0x10 as well, although the test itself set only 0x8, so that nothing of the bracket
  // stays behind.
  pdev->out.dwPageFlags &= ~0x18u;
}

TEST_F(DrawStreamTest, LongStrokesAreSplitAndClosedToTheirFirstPoint) {
  BrushBuilder black = BrushBuilder::Solid(0);
  LineAttrs la = LineAttrs::Cosmetic(1);
  // 3000 segments: the move and 2999 lines, split once.
  PathBuilder open, closed;
  open.MoveTo(PtFx(0, 0));
  closed.MoveTo(PtFx(300, 10));
  for (int i = 1; i < 3000; ++i) {
    open.LineTo(PtFx(i % 600, i / 10));
    // The points run round a circle of radius 290 about (300, 300). Step 0 is the MoveTo at (300,
    // 10), the top, and step 750, a quarter turn, is (590, 300).
    const double t = 2 * M_PI * i / 3000;
    closed.LineTo(PtFx(300 + static_cast<LONG>(std::lround(290 * std::sin(t))),
                       300 - static_cast<LONG>(std::lround(290 * std::cos(t)))));
  }
  closed.Close();
  const std::string a = Wrote(
      [&] { EXPECT_TRUE(pdlStrokePath(so, open.get(), nullptr, nullptr, black.get(), nullptr, la.get(), 0x0D0D)); });
  // M has no numbers in front of it here, unlike in "0 0 M", so it takes the point where the path
  // goes on from the operand stack.
  EXPECT_EQ(Count(a, "a\ns\nM\n"), 1u);
  // All 2999 lines appear once: the split neither drops a segment nor repeats one.
  EXPECT_EQ(Count(a, " L\n"), 2999u);
  EXPECT_EQ(a.substr(a.size() - 2), "s\n");
  const std::string b = Wrote(
      [&] { EXPECT_TRUE(pdlStrokePath(so, closed.get(), nullptr, nullptr, black.get(), nullptr, la.get(), 0x0D0D)); });
  EXPECT_EQ(Count(b, "a\ns\nM\n"), 1u);
  // After a split the current subpath starts at the split point, so cp would draw a chord back to
  // there. The figure's own first point has to be remembered and written as the last line, "300 10
  // L".
  EXPECT_EQ(Count(b, "cp\n"), 0u) << "a split figure closes with a line to its first point";
  EXPECT_EQ(b.substr(b.size() - 11), "300 10 L\ns\n");
  // A geometric line is stroked in its own transform at each split.
  XformBuilder scale = XformBuilder::Scale(2, 2);
  LineAttrs geometric = LineAttrs::Geometric(1);
  const std::string c = Wrote([&] {
    EXPECT_TRUE(pdlStrokePath(so, open.get(), nullptr, scale.get(), black.get(), nullptr, geometric.get(), 0x0D0D));
  });
  // The points are written in device units and the scale is in force only around the stroke.
  // Reading the current point and moving back to it both happen inside the same CM and SM pair, so
  // the point is not scaled on the way.
  EXPECT_EQ(Count(c, "CM 2 2 scale\na\ns\nM\nSM\n"), 1u);
  EXPECT_EQ(c.substr(c.size() - 18), "CM 2 2 scale\ns\nSM\n");
}

TEST_F(DrawStreamTest, NopMixWritesNoPaint) {
  BrushBuilder black = BrushBuilder::Solid(0x123456);
  LineAttrs la = LineAttrs::Cosmetic(3);
  PathBuilder path;
  path.Rectangle(RECTL{1, 2, 3, 4});
  // The mix 0x0B is R2_NOP in both bytes. A fill then skips even the path, whereas the stroke
  // calls below still write the path but no attributes, colour or paint.
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, black.get(), nullptr, 0x0B0B, FP_WINDINGMODE)); }),
            "");
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(pdlStrokePath(so, path.get(), nullptr, nullptr, black.get(), nullptr, la.get(), 0x0B0B)); }),
            "n\n2 2 1 2 B\ncp\n");
  EXPECT_EQ(Wrote([&] {
              EXPECT_TRUE(pdlStrokeAndFillPath(so, path.get(), nullptr, nullptr, black.get(), la.get(), black.get(),
                                               nullptr, 0x0B0B, FP_WINDINGMODE));
            }),
            "n\n2 2 1 2 B\ncp\n");
  // Stroke and fill: the fill inside a level, so that the path is stroked afterwards.
  EXPECT_EQ(Wrote([&] {
              // The grey is 58/255 = 0.227, the weighted brightness of red 0x56, green 0x34 and
              // blue 0x12. Filling uses up the current path, hence the level around f.
              EXPECT_TRUE(pdlStrokeAndFillPath(so, path.get(), nullptr, nullptr, black.get(), la.get(), black.get(),
                                               nullptr, 0x0D0D, FP_WINDINGMODE));
            }),
            "3 sl\n[]0 sd\n0.227 g\nn\n2 2 1 2 B\ncp\ngs\nf\ngr\ns\n");
}

TEST(MixToRop, MapsEveryBinaryRasterOperation) {
  // Indexed by the R2 code, which runs from 1 to 16, so entry 0 is only a filler. R2_COPYPEN, 13,
  // for example, gives 0xF0, the pattern itself.
  const BYTE rops[17] = {0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                         0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (ULONG r2 = 1; r2 <= 16; ++r2) {
    EXPECT_EQ(MixToRop(r2 << 8 | r2), static_cast<ROP4>(rops[r2]) << 8 | rops[r2]) << r2;
  }
  // Each byte is mapped on its own: the background 0x0B (leave alone) becomes 0xAA and the
  // foreground 0x0D (copy) becomes 0xF0.
  EXPECT_EQ(MixToRop(0x0B0D), 0xAAF0u) << "background in bits 8-15";
  EXPECT_EQ(pdlDitherColor(nullptr, 0, 0x123456, nullptr), DCR_HALFTONE);
}

TEST_F(DrawStreamTest, RealisationKeepsPatternsAndConvertsDeepOnes) {
  // A 16-bit pattern is stored as 24-bit red, green, blue rows from the top.
  BitmapSurface deep(3, 2, BMF_16BPP, false);
  deep.Row(0)[0] = 0x1F;  // 5-5-5 blue in the low bits
  deep.Row(1)[2] = 0x00;
  // Pixels are two bytes, low byte first, so bytes 2 and 3 of the row hold pixel 1 as 0x7C00, the
  // red mask in full.
  deep.Row(1)[3] = 0x7C;  // red
  auto pal555 = velq::test::PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F);
  auto rgb = velq::test::PaletteBuilder::Rgb();
  XlateBuilder x555(pal555, rgb);
  PatternBrush b16(so, deep.get(), x555.get());
  const auto* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(b16.get()));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->iFormat, BMF_24BPP);
  EXPECT_NE(rb->fjBitmap & BMF_TOPDOWN, 0u);
  // A row of three pixels takes 9 bytes, padded to 12. The colours start after 32 bytes and the
  // two rows, at 56, and the second row starts at abBits[12].
  EXPECT_EQ(rb->dpColors, 32u + 2 * 12);
  EXPECT_EQ(rb->abBits[2], 0xFF) << "top row, first pixel blue";
  EXPECT_EQ(rb->abBits[12 + 3], 0xFF) << "second row, second pixel red";
  // A 24-bit pattern stored blue first is converted; one stored red first is kept byte for byte.
  BitmapSurface bgr(1, 1, BMF_24BPP);
  bgr.Row(0)[2] = 0xFF;  // red in the third byte
  auto bgrPal = velq::test::PaletteBuilder::Bgr();
  XlateBuilder xbgr(bgrPal, rgb);
  PatternBrush b24(so, bgr.get(), xbgr.get());
  rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(b24.get()));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->abBits[0], 0xFF);
  EXPECT_EQ(rb->abBits[2], 0x00);
  XlateBuilder xrgb(rgb, rgb);
  // The bitmap is the one converted above; only the source palette differs. Read as red first, its
  // bytes are already in the stored order, so 0xFF stays in the third place.
  PatternBrush kept(so, bgr.get(), xrgb.get());
  rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(kept.get()));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->abBits[2], 0xFF);
}

TEST_F(DrawStreamTest, RealisationRefusesRecordsItCannotHold) {
  std::vector<BYTE> row(64);
  SURFOBJ huge{};
  // The pixels would need 3 x 2^40 bytes, a product that wraps to 0 in 32 bits, so the size has to
  // be checked in wider arithmetic. The buffer behind the surface has only 64 bytes, so the
  // refusal must also come before any pixel is read.
  huge.sizlBitmap = SIZEL{1 << 20, 1 << 20};
  huge.iBitmapFormat = BMF_24BPP;
  huge.pvBits = huge.pvScan0 = row.data();
  huge.lDelta = 3 << 20;
  huge.fjBitmap = BMF_TOPDOWN;
  SURFOBJ rle = huge;
  rle.sizlBitmap = SIZEL{8, 8};
  rle.iBitmapFormat = BMF_8RLE;
  for (SURFOBJ* pattern : {&huge, &rle}) {
    PatternBrush brush(so, pattern, nullptr);
    // Cleared first, so that the error checked below can only come from this call.
    SetLastError(0);
    EXPECT_FALSE(pdlRealizeBrush(brush.get(), so, pattern, nullptr, nullptr, kPatternHatch));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A refused pattern must leave no record attached to the brush.
    EXPECT_EQ(brush.get()->pvRbrush, nullptr);
  }
}

TEST_F(DrawStreamTest, HatchFillsUseTheirSpacingAndPaintTheBackgroundOnlyWhenOpaque) {
  XlateBuilder palette = XlateBuilder::TableToRgb({0xFFFFFF, 0x000000});
  BrushBuilder hatch = BrushBuilder::Hatch(HS_CROSS, so, palette.get());
  PathBuilder path;
  path.Rectangle(RECTL{50, 30, 150, 100});
  const std::string opaque = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, hatch.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  // The background is filled inside its own level because the path is needed again afterwards, as
  // the clip for the lines.
  EXPECT_EQ(Count(opaque, "gs\n1 g\nf\ngr\n"), 1u) << opaque;
  EXPECT_EQ(Count(opaque, "%%BeginResource: procset WinNT_Hatch_Patterns"), 1u);
  // The figure spans x 50 to 150 and y 30 to 100. Rounded down to the 40-pixel grid the lines
  // start at (40, 0), and three of them, at y = 0, 40 and 80 or x = 40, 80 and 120, cover it with
  // a length of 120.
  EXPECT_EQ(Count(opaque, "gs\nclip n 0.574 sl\n40 120 40 0 3 htxh 40 120 40 0 3 htxv gr\n"), 1u) << opaque;
  const POINTL origin{-5, 3};
  const std::string transparent = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, hatch.get(), const_cast<POINTL*>(&origin), 0x0B0D, 1)); });
  EXPECT_EQ(Count(transparent, "f\n") + Count(transparent, "e\n"), 0u) << transparent;
  EXPECT_EQ(Count(transparent, "WinNT_Hatch_Patterns"), 0u) << "sent once per level";
  // The origin (-5, 3) shifts the grid, so the start moves from (40, 0) to (35, 3). Fill mode 1 is
  // the alternate mode, so the lines are clipped with eoclip.
  EXPECT_EQ(Count(transparent, "gs\neoclip n 0.574 sl\n40 120 35 3 3 htxh 40 120 35 3 3 htxv gr\n"), 1u) << transparent;
  // Without a palette the lines are black on white.
  BrushBuilder bare = BrushBuilder::Hatch(HS_FDIAGONAL, so);
  const std::string b = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, bare.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  EXPECT_EQ(Count(b, "1 g\nf\n"), 1u) << b;
  EXPECT_EQ(Count(b, "40 40 120 6 htxfd "), 1u) << b;
}

TEST_F(DrawStreamTest, PatternsOfTwoColoursAreOneBitPatterns) {
  // An 8 x 8 1-bit pattern with a first column of set bits, origin (3, 0): rows rotated by 3.
  BitmapSurface one(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 8; ++y) one.Row(y)[0] = 0x80;
  XlateBuilder mono = XlateBuilder::TableToRgb({0x000000, 0xFFFFFF});
  PatternBrush b1(so, one.get(), mono.get());
  PathBuilder path;
  path.Rectangle(RECTL{0, 0, 16, 16});
  // Device pixel x shows pattern pixel (x + 3) mod 8, so the set column 0 appears at x = 5. That
  // turns each row from 0x80 into 0x80 >> 5 = 0x04.
  const POINTL origin{3, 0};
  const std::string p1 = Wrote([&] {
    EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, b1.get(), const_cast<POINTL*>(&origin), 0x0D0D, FP_WINDINGMODE));
  });
  EXPECT_EQ(Count(p1, "%%BeginResource: file QVZ_WinNT_Utils"), 1u);
  EXPECT_EQ(Count(p1, "%%BeginResource: file QVZ_WinNT_Pattern"), 1u);
  EXPECT_EQ(Count(p1, "gs\nclip\n0 17 17 -17 [0 0 0 false] [1 1 1 false] 8 8 false <0404040404040404> prf\ngr\n"), 1u)
      << p1;
  // 24-bit: two colours give prf, three give pbf; indices past the palette give black.
  BitmapSurface two(2, 1, BMF_24BPP), three(3, 1, BMF_24BPP);
  // Without a colour translation the bytes count as red, green, blue: this is one red and one
  // black pixel. The three-pixel pattern adds green through byte 4, the middle byte of its second
  // pixel.
  two.Row(0)[0] = 0xFF;
  three.Row(0)[0] = 0xFF;
  three.Row(0)[4] = 0xFF;
  PatternBrush b2(so, two.get(), nullptr), b3(so, three.get(), nullptr);
  const std::string p2 = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, b2.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  EXPECT_EQ(Count(p2, "[0 0 0 false] [1 0 0 false] 2 1 false <80> prf\n"), 1u) << p2;
  EXPECT_EQ(Count(p2, "%%BeginResource"), 0u) << "sent once per PDEV";
  const std::string p3 = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, b3.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  EXPECT_EQ(Count(p3, "<FF000000FF00000000>{colspABC setcolorspace\n"), 1u) << p3;
  EXPECT_EQ(Count(p3, "0 0 17 17 3 1 false true pbf\n"), 1u) << p3;
  BitmapSurface indexed(2, 1, BMF_8BPP);
  indexed.Row(0)[0] = 1;
  // The palette has two entries, so index 5 lies past its end and becomes 000000, after the 00FF00
  // of index 1.
  indexed.Row(0)[1] = 5;
  XlateBuilder small = XlateBuilder::TableToRgb({0xFF0000, 0x00FF00});
  PatternBrush b8(so, indexed.get(), small.get());
  const std::string p8 = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, b8.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  EXPECT_EQ(Count(p8, "<00FF00000000>"), 1u) << p8;
  // 4-bit pixels: the high nibble first; an index past the palette is black.
  BitmapSurface nibbles(3, 1, BMF_4BPP);
  nibbles.Row(0)[0] = 0x12;
  // The high nibble is pixel 2 with index 15, past the three palette entries. The low nibble is
  // padding, because the row has only three pixels.
  nibbles.Row(0)[1] = 0xF0;
  XlateBuilder palette3 = XlateBuilder::TableToRgb({0x000000, 0x0000FF, 0xFFFFFF});
  PatternBrush b4(so, nibbles.get(), palette3.get());
  const std::string p4 = Wrote(
      [&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, b4.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); });
  EXPECT_EQ(Count(p4, "<FF0000FFFFFF000000>"), 1u) << p4;
}


// Outline text strokes fills with the outline width, written as the integer it is; iHatch 6 is
// the palette's line colour as a solid fill; DrvPaint fills the clip's outline, even-odd.
TEST_F(DrawStreamTest, FillRoadsOfTheBrushAndTheOutlineState) {
  PathBuilder path;
  path.Rectangle(RECTL{10, 10, 20, 20});
  BrushBuilder grey = BrushBuilder::Solid(0x808080);
  // With an outline width set, the same fill call strokes the path instead of filling it.
  pdev->lOutlineWidth = 5;
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, grey.get(), nullptr, 0x0D0D, 1)); }),
            "n\n10 10 10 10 B\ncp\n0.5 g\n5 slwmark s\n");
  // The outline width is written without going through the line cache. The cached width becomes
  // -1, which no line has, so the next stroke has to write its own width again.
  EXPECT_EQ(pdev->gs.lLineWidth, -1);
  pdev->lOutlineWidth = 0;
  XlateBuilder palette = XlateBuilder::TableToRgb({0xFFFFFF, 0x000000});
  BrushBuilder six = BrushBuilder::Hatch(HS_DDI_MAX, so, palette.get());
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, six.get(), nullptr, 0x0D0D, FP_WINDINGMODE)); }),
            "n\n10 10 10 10 B\ncp\n0 g\nf\n");
  ClipBuilder clip({RECTL{0, 0, 5, 5}, RECTL{8, 0, 12, 5}});
  // The clip supplies the path to be painted here, so it is not selected as a clip as well.
  const std::string painted = Wrote([&] { EXPECT_TRUE(pdlPaint(so, clip.get(), grey.get(), nullptr, 0x0D0D)); });
  EXPECT_EQ(painted.substr(0, 2), "n\n") << painted;
  EXPECT_EQ(painted.substr(painted.size() - 8), "0.5 g\ne\n") << painted;
  EXPECT_EQ(Count(painted, "gs\n"), 0u) << "no clip of its own";
  // Output suppressed: nothing is written and the calls succeed.
  pdev->out.dwJobFlags |= kJobPageSuppressed;
  EXPECT_EQ(Wrote([&] { EXPECT_TRUE(pdlFillPath(so, path.get(), nullptr, grey.get(), nullptr, 0x0D0D, 1)); }), "");
  pdev->out.dwJobFlags &= ~kJobPageSuppressed;
}

// A font-download job has no prolog and no pages: its drawing calls succeed and write nothing.
TEST_F(DrawStreamTest, AFontDownloadJobDrawsNothing) {
  std::vector<BYTE> image = DefaultImage();
  StoreSetting(image.data(), velq::model::setting::fDownloadingFont, 1);
  PDEV* downloading = Enable(AsDevmode(image));
  ASSERT_NE(downloading, nullptr);
  // Confirms that the setting reached the new PDEV, so that a failure below points at the drawing
  // calls and not at the setup.
  ASSERT_NE(GetSetting(Settings(downloading), velq::model::setting::fDownloadingFont), 0);
  auto other = CoreDevice(table, reinterpret_cast<DHPDEV>(downloading));
  PathBuilder path;
  path.Rectangle(RECTL{10, 10, 20, 20});
  BrushBuilder grey = BrushBuilder::Solid(0x808080);
  // Wrote only looks at the fixture's own PDEV, so the output of this second one is measured by
  // hand.
  const size_t before = Output(downloading).size();
  EXPECT_TRUE(pdlFillPath(other->surface(), path.get(), nullptr, grey.get(), nullptr, 0x0D0D, 1));
  EXPECT_TRUE(pdlStrokePath(other->surface(), path.get(), nullptr, nullptr, grey.get(), nullptr, LineAttrs::Cosmetic().get(),
                            0x0D0D));
  EXPECT_EQ(Output(downloading).size(), before);
  // As in TearDown, the device is dropped before the PDEV it was built on is disabled.
  other.reset();
  Disable(downloading);
}

// The EPSF brackets: the procedures once per save level, then BeginEPSF; the pair runs clean.
TEST_F(DrawStreamTest, EpsfBracketsDefineTheirProceduresOncePerLevel) {
  const std::string first = Wrote([&] { WriteBeginEPSF(pdev); });
  EXPECT_EQ(Count(first, "/BeginEPSF {"), 1u);
  EXPECT_EQ(first.substr(first.size() - 10), "BeginEPSF\n");
  EXPECT_EQ(Wrote([&] { WriteEndEPSF(pdev); }), "EndEPSF\n");
  EXPECT_EQ(Wrote([&] { WriteBeginEPSF(pdev); }), "BeginEPSF\n");
  ASSERT_TRUE(SaveGraphicsState(pdev));
  EXPECT_EQ(Wrote([&] { WriteBeginEPSF(pdev); }), "BeginEPSF\n") << "defined below this level";
  ASSERT_TRUE(RestoreGraphicsState(pdev));
  InitGraphicsState(pdev);
  // With the state flags cleared, nothing records that the procedures were sent, so the next
  // bracket has to define them again.
  pdev->gs.fGState = 0;
  const std::string again = Wrote([&] { WriteBeginEPSF(pdev); });
  EXPECT_EQ(Count(again, "/BeginEPSF {"), 1u);
  // Without Ghostscript the test ends here and passes on the stream checks alone.
  if (!velq::test::GhostscriptAvailable()) return;
  velq::test::ScratchDir dir("epsf");
  // The job defines x and leaves three operands between the brackets. EndEPSF has to remove both:
  // count then prints 0, and x is no longer found, so "kept" is not printed.
  const std::string job = first + "/x 1 def 5 6 (left on the stack) EndEPSF count = /x where {pop (kept) =} if\n";
  ASSERT_TRUE(velq::test::WriteFileBytes(dir / "job.ps", job));
  velq::test::GsRun run = velq::test::RunGhostscript({"-sDEVICE=nullpage"}, dir / "job.ps");
  EXPECT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(run.out, "0\n");
}
}  // namespace
}  // namespace velq::pscore::test
