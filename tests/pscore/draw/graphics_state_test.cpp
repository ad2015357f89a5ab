// The mirrored graphics state of a PDEV: initial values, gsave levels, the font flush, the colour
// writer with its cache, the colour maps and the grey weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/actions/option_access.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Tests for a PDEV's mirrored graphics state, which must stay in step with what has been written
// to the output. With stores settings in a DEVMODE image and enables a PDEV from it, then Colour
// sends one colour through SetDeviceColor and returns just the text that this call added. An empty
// result therefore means that the mirrored colour already matched and the writer stayed silent.
// The cases build on this to check nested levels, the font flush, grey and colour output, and the
// colour maps.
class GraphicsStateTest : public PdevTest {
 protected:
  // A PDEV whose job has the given settings (document fields, in the caller's DEVMODE).
  PDEV* With(std::initializer_list<std::pair<INT, INT>> settings, SHORT dmColor = DMCOLOR_MONOCHROME) {
    std::vector<BYTE> image = DefaultImage();
    for (const auto& [id, value] : settings) StoreSetting(image.data(), id, value);
    AsDevmode(image)->dmColor = dmColor;
    // A DEVMODE field counts only when its bit in dmFields is set, so dmColor needs DM_COLOR
    // beside it.
    AsDevmode(image)->dmFields |= DM_COLOR;
    PDEV* pdev = Enable(AsDevmode(image));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; callers repeat the null check with ASSERT_NE before they use the pointer.
    EXPECT_NE(pdev, nullptr);
    return pdev;
  }
  // The colour as written, and what the writer emitted for it.
  std::string Colour(PDEV* pdev, ULONG colour) {
    // Output accumulates over the life of the job, so the length before the call marks where the
    // new text begins.
    const size_t before = Output(pdev).size();
    EXPECT_TRUE(SetDeviceColor(pdev, &colour));
    return Output(pdev).substr(before);
  }
};

TEST_F(GraphicsStateTest, ANewPdevStartsFromTheInitialState) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const GraphicsState& g = pdev->gs;
  EXPECT_EQ(g.fGState, 0u);
  EXPECT_EQ(g.LineAttrs.fl, 1u);
  EXPECT_EQ(g.LineAttrs.iJoin, 2u);
  EXPECT_EQ(g.LineAttrs.iEndCap, 2u);
  EXPECT_EQ(g.LineAttrs.eMiterLimit, 10.0f);
  EXPECT_EQ(g.lLineWidth, 0);
  EXPECT_EQ(g.ulColor, 0u);
  EXPECT_EQ(g.lFontSize, 2560);
  EXPECT_EQ(g.xfPath.eM11, 1.0f);
  EXPECT_EQ(g.xfFont.eM22, 1.0f);
  EXPECT_EQ(g.xfFont.eM12, 0.0f);
  EXPECT_EQ(pdev->lpSavedStates, nullptr);
  // The three weights add up to 256. Pure red in a grey job shows the first one at work: 77 / 256
  // is 0.301 to three places.
  EXPECT_EQ(pdev->abGreyWeights[0], 77);
  EXPECT_EQ(pdev->abGreyWeights[1], 151);
  EXPECT_EQ(pdev->abGreyWeights[2], 28);
}

TEST_F(GraphicsStateTest, LevelsSaveAndRestoreTheMirroredState) {
  PDEV* pdev = With({{setting::iColourModel, 1}}, DMCOLOR_COLOR);
  ASSERT_NE(pdev, nullptr);
  // With no level open the restore must fail without writing a gr, which would have no gs to match
  // it.
  EXPECT_FALSE(RestoreGraphicsState(pdev)) << "no level open";
  EXPECT_EQ(Output(pdev), "");

  EXPECT_EQ(Colour(pdev, 0x0000FF), "1 0 0 r\n");
  EXPECT_EQ(Colour(pdev, 0x0000FF), "") << "the same colour again";
  // A style array of the live state is copied into the level, so each copy owns one.
  pdev->gs.LineAttrs.cstyle = 2;
  pdev->gs.LineAttrs.pstyle = static_cast<PFLOAT_LONG>(CoreHeapAlloc(2 * sizeof(FLOAT_LONG)));
  pdev->gs.LineAttrs.pstyle[0].l = 3;
  pdev->gs.LineAttrs.pstyle[1].l = 4;
  EXPECT_TRUE(SaveGraphicsState(pdev));
  ASSERT_NE(pdev->lpSavedStates, nullptr);
  // Different pointers but equal contents prove a deep copy; a shared array would leave two states
  // owning one block.
  EXPECT_NE(pdev->lpSavedStates->state.LineAttrs.pstyle, pdev->gs.LineAttrs.pstyle);
  EXPECT_EQ(pdev->lpSavedStates->state.LineAttrs.pstyle[1].l, 4);
  EXPECT_NE(pdev->gs.fGState & kGStateSaved, 0u);
  EXPECT_EQ(Colour(pdev, 0x00FF00), "0 1 0 r\n");
  EXPECT_TRUE(SaveGraphicsState(pdev));
  EXPECT_EQ(Colour(pdev, 0xFF0000), "0 0 1 r\n");
  EXPECT_TRUE(RestoreGraphicsState(pdev));
  // The inner restore brings back green, set after the first save; the next one brings back red,
  // set before it.
  EXPECT_EQ(pdev->gs.ulColor, 0x00FF00u);
  EXPECT_TRUE(RestoreGraphicsState(pdev));
  EXPECT_EQ(pdev->gs.ulColor, 0x0000FFu);
  EXPECT_EQ(pdev->gs.fGState & kGStateSaved, 0u);
  EXPECT_EQ(Colour(pdev, 0x0000FF), "") << "the colour of the outer level is current again";
  // Green was written earlier, but the gr put the output back to red, so a cache that still held
  // green would wrongly skip this write.
  EXPECT_EQ(Colour(pdev, 0x00FF00), "0 1 0 r\n") << "what was set inside the level is forgotten";
  EXPECT_FALSE(RestoreGraphicsState(pdev));
  EXPECT_EQ(Output(pdev), "1 0 0 r\ngs\n0 1 0 r\ngs\n0 0 1 r\ngr\ngr\n0 1 0 r\n");
}

TEST_F(GraphicsStateTest, FlushFontsForgetsTheFontsAndClosesEveryLevel) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->cFontRecords = 1;
  pdev->lpFontRecords[0].cGlyphs = 3;
  pdev->lpFontRecords[0].lpGlyphs = static_cast<ULONG*>(CoreHeapAlloc(3 * sizeof(ULONG)));
  pdev->cbFontsUsed = 5000;
  ASSERT_TRUE(SaveGraphicsState(pdev));
  ASSERT_TRUE(SaveGraphicsState(pdev));
  ASSERT_TRUE(SaveGraphicsState(pdev));
  FlushFonts(pdev);
  EXPECT_EQ(pdev->lpSavedStates, nullptr);
  EXPECT_EQ(pdev->cFontRecords, 0);
  EXPECT_EQ(pdev->cbFontsUsed, 0u);
  EXPECT_EQ(pdev->lpFontRecords[0].lpGlyphs, nullptr);
  // Three open levels need three gr, and they come after flushfonts.
  EXPECT_EQ(Output(pdev), "gs\ngs\ngs\nflushfonts\ngr\ngr\ngr\n");
}

// The colour writer's edge cases.
TEST_F(GraphicsStateTest, ColoursAreWrittenAsTheJobPrintsThem) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<INT, INT>> settings;
    SHORT dmColor;
    ULONG colour;
    const char* text;
  };
  // With all colours black, only exact white stays white: 0xFEFFFF is one step short in a single
  // channel and prints black. Otherwise equal channels give one operand and g, unequal ones three
  // operands and r. A monochrome page yields grey even when the colour model is set.
  const Case cases[] = {
      {"white, all colours black", {{setting::fAllColoursToBlack, 1}}, DMCOLOR_COLOR, 0xFFFFFF, "1 g\n"},
      {"nearly white, all colours black", {{setting::fAllColoursToBlack, 1}}, DMCOLOR_COLOR, 0xFEFFFF, "0 g\n"},
      {"mid grey in a colour job", {{setting::iColourModel, 1}}, DMCOLOR_COLOR, 0x808080, "0.5 g\n"},
      {"129 grey in a colour job", {{setting::iColourModel, 1}}, DMCOLOR_COLOR, 0x818181, "0.508 g\n"},
      {"red in a colour job", {{setting::iColourModel, 1}}, DMCOLOR_COLOR, 0x0000FF, "1 0 0 r\n"},
      {"red in a grey job", {}, DMCOLOR_MONOCHROME, 0x0000FF, "0.301 g\n"},
      {"red in a colour model on a grey page", {{setting::iColourModel, 1}}, DMCOLOR_MONOCHROME, 0x0000FF, "0.301 g\n"},
      {"white in a grey job", {}, DMCOLOR_MONOCHROME, 0xFFFFFF, "1 g\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = With(c.settings, c.dmColor);
    ASSERT_NE(pdev, nullptr);
    // Without this, the case that prints black could match the initial ulColor of 0 and write
    // nothing.
    pdev->gs.ulColor = kColourNotWritten;
    EXPECT_EQ(Colour(pdev, c.colour), c.text);
    Disable(pdev);
    printer->StartJob();
  }
}

TEST_F(GraphicsStateTest, PatternTextWritesOperandsOfThePattern) {
  PDEV* pdev = With({{setting::iColourModel, 1}}, DMCOLOR_COLOR);
  ASSERT_NE(pdev, nullptr);
  pdev->fPatternText = TRUE;
  EXPECT_EQ(Colour(pdev, 0x0000FF), "1 0 0 mypattern setcolor\n");
  EXPECT_EQ(Colour(pdev, 0x0000FF), "1 0 0 mypattern setcolor\n") << "always written for pattern text";
  // A grey has one number, but the pattern takes three operands, so dup dup copies it twice.
  EXPECT_EQ(Colour(pdev, 0x808080), "0.5 dup dup mypattern setcolor\n");
}

// The colour maps of a job whose colour adjustment the driver does (iColourAtDriver stored 0).
TEST_F(GraphicsStateTest, ColourMapsFollowLevelsContrastAndBrightness) {
  struct Case {
    const char* name;
    INT red, green, blue, contrast, bright;
    BYTE entry;      // a map entry e ...
    BYTE r, g, b;    // ... becomes these
  };
  // Levels and brightness move an entry by n x 256 / 100, cut to a whole number: +10 adds 25, and
  // -50 takes 128 from 100, which is held at 0. Contrast pushes entries away from the middle, 27
  // down to 7 and 227 up to 247. The last row fixes the order: green 100 drops to 98 by contrast,
  // then gains 25 for 123. Brightness first would reach 125, too near the middle for contrast to
  // move it.
  const Case cases[] = {
      {"red level +10", 10, 0, 0, 0, 0, 100, 125, 100, 100},
      {"green level -50 at 100", 0, -50, 0, 0, 0, 100, 100, 0, 100},
      {"blue level +50 saturates", 0, 0, 50, 0, 0, 200, 200, 200, 255},
      {"contrast 20 below the middle", 0, 0, 0, 20, 0, 27, 7, 7, 7},
      {"contrast 20 above the middle", 0, 0, 0, 20, 0, 227, 247, 247, 247},
      {"brightness -10", 0, 0, 0, 0, -10, 30, 5, 5, 5},
      {"level, contrast and brightness", 10, 0, 0, 10, 10, 100, 150, 123, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = With({{setting::iColourAtDriver, 0},
                       {setting::iRedLevel, c.red},
                       {setting::iGreenLevel, c.green},
                       {setting::iBlueLevel, c.blue},
                       {setting::iContrast, c.contrast},
                       {setting::iBright, c.bright}});
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(pdev->fColourMap);
    EXPECT_EQ(pdev->abColourMap[0][c.entry], c.r);
    EXPECT_EQ(pdev->abColourMap[1][c.entry], c.g);
    EXPECT_EQ(pdev->abColourMap[2][c.entry], c.b);
    Disable(pdev);
  }
  // No adjustment, or the driver does not adjust: no maps.
  PDEV* plain = With({{setting::iColourAtDriver, 0}});
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->fColourMap);
  // The red level alone would call for a map, so this shows that iColourAtDriver decides.
  PDEV* printerAdjusts = With({{setting::iColourAtDriver, 1}, {setting::iRedLevel, 10}});
  ASSERT_NE(printerAdjusts, nullptr);
  EXPECT_FALSE(printerAdjusts->fColourMap);
}

TEST_F(GraphicsStateTest, MappedColoursAreWrittenAndCached) {
  PDEV* pdev = With({{setting::iColourAtDriver, 0}, {setting::iRedLevel, 50}, {setting::iColourModel, 1}},
                    DMCOLOR_COLOR);
  ASSERT_NE(pdev, nullptr);
  // Red channel 0 becomes 128 (0 + 50 x 256 / 100): 0.5 for red.
  EXPECT_EQ(Colour(pdev, 0x000000), "0.5 0 0 r\n");
  // The cache holds the mapped colour, not the one passed in, so the repeat below is compared
  // after mapping.
  EXPECT_EQ(pdev->gs.ulColor, 0x000080u);
  EXPECT_EQ(Colour(pdev, 0x000000), "");
}

}  // namespace
}  // namespace velq::pscore::test
