// ExtTextOutW into the recording graphics DLL: the STROBJ's glyphs and positions against the
// advances (GetTextExtentPoint32W and FreeType's), the FONTOBJ's transform under escapements,
// orientations and turned mappings, the alignments, the current position, the opaque and extra
// rectangles, glyph-index text and bad input.
#include <cmath>

#include "tests/platform/gdimods/text_fixture.h"

namespace velq::test {
namespace {

// A negative height asks the font mapper for an em of that size instead of a cell height, so kEm /
// ft.Upem() is the scale from font units to device pixels that the expected values below are built
// on.
constexpr LONG kEm = 100;

class ExtTextOutTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with some other
    // font selected. Tests that need another LOGFONT select it over this one.
    ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -kEm)));
  }
  FreeTypeFace ft;
};

// Two independent sources must agree on every position: the extent of the text before the glyph,
// and the sum of FreeType's unscaled advances. The string is full of pairs such as AV and To that
// kerning would tighten, so the plain sums also require that no kerning is applied.
TEST_F(ExtTextOutTest, DefaultPlacementFollowsTheExtentsAndFreeTypeAdvances) {
  const std::u16string text = u"AVATAR To";
  // With baseline alignment the reference point is the glyph origin itself, so y can be compared
  // with 2000 without the ascent.
  ASSERT_TRUE(SetTextAlign(hdc_, TA_BASELINE) != GDI_ERROR);
  const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 1000, 2000, text.c_str(), int(text.size()))); });
  const auto glyphs = Placed(line);
  ASSERT_EQ(glyphs.size(), text.size()) << line;
  double advance = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(glyphs[i].hg, ft.Glyph(text[i])) << i;
    // For i = 0 this is the extent of an empty string, which has to be 0.
    EXPECT_EQ(glyphs[i].x, 1000 + Extent(text.substr(0, i))) << i;
    // The sum stays in font units and is rounded once for each position. With 2048 units per em,
    // two advances of 1401 give 136.8, so 137, while rounding each one first would give 68 + 68 =
    // 136.
    EXPECT_EQ(glyphs[i].x, 1000 + std::lround(advance * kEm / ft.Upem())) << i;
    EXPECT_EQ(glyphs[i].y, 2000) << i;
    advance += ft.Advance(text[i]);
  }
  EXPECT_EQ(Extent(text), std::lround(advance * kEm / ft.Upem()));
  const unsigned long accel = std::stoul(Field(line, "accel"), nullptr, 16);
  // The whole value is compared, not just the two bits, so an additional flag fails the test too.
  EXPECT_EQ(accel, SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL) << line;
  EXPECT_EQ(Field(line, "font"), "TT");
  EXPECT_EQ(Field(line, "face"), "DejaVu_Sans");
  EXPECT_EQ(Field(line, "text"), "{AVATAR To}");
  const auto m = Xform(line);
  EXPECT_NEAR(m[0], kEm / ft.Upem(), 1e-4);
  EXPECT_NEAR(m[3], kEm / ft.Upem(), 1e-4);
  EXPECT_NEAR(m[1], 0, 1e-6);
  EXPECT_NEAR(m[2], 0, 1e-6);
  EXPECT_EQ(Field(line, "fore"), "solid:000000") << line;
}

TEST_F(ExtTextOutTest, ExplicitAdvancesPlaceEveryGlyph) {
  // Entry i is the distance from glyph i to glyph i + 1: 100, then 100 + 30 = 130, 130 + 70 = 200
  // and 200 + 5 = 205. The last entry, 200, positions no glyph.
  const INT dx[4] = {30, 70, 5, 200};
  SetTextAlign(hdc_, TA_BASELINE);
  const std::string line = OneText([&] { EXPECT_TRUE(ExtTextOutW(hdc_, 100, 500, 0, nullptr, u"abcd", 4, dx)); });
  const auto glyphs = Placed(line);
  ASSERT_EQ(glyphs.size(), 4u);
  const long want[4] = {100, 130, 200, 205};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(glyphs[i].x, want[i]) << i;
  const unsigned long accel = std::stoul(Field(line, "accel"), nullptr, 16);
  // The flag declares that the glyphs stand at the font's own advances, which is untrue once the
  // caller supplies distances.
  EXPECT_EQ(accel & SO_FLAG_DEFAULT_PLACEMENT, 0u);
}

TEST_F(ExtTextOutTest, JustificationAndCharacterExtraWidenTheAdvances) {
  SetTextAlign(hdc_, TA_BASELINE);
  // Taken before any spacing is set, this is the reference both later runs are measured against.
  const std::string plain = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 500, u"a b c", 5)); });
  ASSERT_TRUE(SetTextJustification(hdc_, 21, 2));  // 11 to the first break, 10 to the second
  const std::string justified = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 500, u"a b c", 5)); });
  const auto p = Placed(plain), j = Placed(justified);
  ASSERT_EQ(p.size(), 5u);
  ASSERT_EQ(j.size(), 5u);
  // The extra goes after a space, so the space itself stays put and the glyphs behind it move: the
  // space at index 1 shifts b and the second space by 11, and the space at index 3 brings c to 11
  // + 10 = 21.
  const long shift[5] = {0, 0, 11, 11, 21};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(j[i].x - p[i].x, shift[i]) << i;
  EXPECT_EQ(std::stoul(Field(justified, "accel"), nullptr, 16) & SO_FLAG_DEFAULT_PLACEMENT, 0u);
  // Justification stays on the DC until it is cleared. Left in place, its 11 and 10 would be added
  // to the character extra measured next.
  ASSERT_TRUE(SetTextJustification(hdc_, 0, 0));
  SetTextCharacterExtra(hdc_, 4);
  const auto e = Placed(OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 500, u"a b c", 5)); }));
  ASSERT_EQ(e.size(), 5u);
  // Every character is followed by 4 more units, spaces included, so glyph i has i of them in
  // front of it.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e[i].x - p[i].x, 4 * i) << i;
}

TEST_F(ExtTextOutTest, AlignmentsMoveTheReferencePoint) {
  const TEXTMETRICW tm = Metrics();
  const LONG ext = Extent(u"Hi");
  // Device y grows downwards. Top alignment therefore puts the baseline tmAscent below the
  // reference point, and bottom alignment puts it tmDescent above.
  struct Case {
    UINT align;
    long x, y;  // the first glyph's origin
  } cases[] = {
      {TA_LEFT | TA_TOP, 1000, 1000 + tm.tmAscent},
      {TA_LEFT | TA_BASELINE, 1000, 1000},
      {TA_LEFT | TA_BOTTOM, 1000, 1000 - tm.tmDescent},
      {TA_RIGHT | TA_BASELINE, 1000 - ext, 1000},
      {TA_CENTER | TA_BASELINE, 1000 - ext / 2, 1000},
      {TA_CENTER | TA_TOP, 1000 - ext / 2, 1000 + tm.tmAscent},
  };
  for (const Case& c : cases) {
    ASSERT_NE(SetTextAlign(hdc_, c.align), GDI_ERROR);
    const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 1000, 1000, u"Hi", 2)); });
    const auto glyphs = Placed(line);
    ASSERT_EQ(glyphs.size(), 2u) << c.align;
    // The tolerance covers the centred cases: an odd extent has no exact half, and ext / 2 drops
    // the fraction.
    EXPECT_NEAR(glyphs[0].x, c.x, 1) << "align " << c.align;
    EXPECT_EQ(glyphs[0].y, c.y) << "align " << c.align;
    // Alignment shifts the string as a whole, so the distance between the glyphs stays exact.
    EXPECT_EQ(glyphs[1].x - glyphs[0].x, Extent(u"H")) << c.align;
  }
}

TEST_F(ExtTextOutTest, UpdateCpStartsAtAndMovesTheCurrentPosition) {
  SetTextAlign(hdc_, TA_UPDATECP | TA_BASELINE);
  ASSERT_TRUE(MoveToEx(hdc_, 300, 400, nullptr));
  // Under TA_UPDATECP the coordinates passed in are ignored. 9999 is far enough from 300,400 that
  // using it would show.
  const std::string first = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 9999, 9999, u"ab", 2)); });
  // No MoveToEx comes between the two calls, so this one has to start where the first left the
  // current position.
  const std::string second = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 0, u"cd", 2)); });
  ASSERT_FALSE(Placed(first).empty());
  ASSERT_FALSE(Placed(second).empty());
  EXPECT_EQ(Placed(first)[0].x, 300);
  EXPECT_EQ(Placed(first)[0].y, 400);
  EXPECT_EQ(Placed(second)[0].x, 300 + Extent(u"ab"));
  POINT cp{};
  ASSERT_TRUE(GetCurrentPositionEx(hdc_, &cp));
  EXPECT_EQ(cp.x, 300 + Extent(u"ab") + Extent(u"cd"));
  EXPECT_EQ(cp.y, 400);
  // Right aligned, the text ends at the position and the position moves to its start.
  SetTextAlign(hdc_, TA_UPDATECP | TA_RIGHT | TA_BASELINE);
  ASSERT_TRUE(MoveToEx(hdc_, 2000, 400, nullptr));
  const std::string right = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 0, u"ab", 2)); });
  ASSERT_FALSE(Placed(right).empty());
  EXPECT_NEAR(Placed(right)[0].x, 2000 - Extent(u"ab"), 1);
  ASSERT_TRUE(GetCurrentPositionEx(hdc_, &cp));
  EXPECT_NEAR(cp.x, 2000 - Extent(u"ab"), 1);
}

// Escapements and orientations: the baseline's direction in the positions, the glyphs' in the
// font transform (k the scale, rows the images of notional x and y).
TEST_F(ExtTextOutTest, EscapementAndOrientationTurnBaselineAndGlyphs) {
  // Angles are in tenths of a degree, counterclockwise, while device y points down. An escapement
  // of 900 therefore runs up the device (dy = -1) and 2700 runs down it (dy = 1). An orientation
  // of 900 sends the glyph's x axis to (0, -k) and its y axis to (k, 0).
  const double k = kEm / ft.Upem();
  struct Case {
    int mode;
    LONG escapement, orientation;
    int dx, dy;              // the baseline's direction on the device
    double m11, m12, m21, m22;
  } cases[] = {
      {GM_COMPATIBLE, 900, 0, 0, -1, 0, -k, k, 0},      // compatible: the orientation is ignored
      {GM_COMPATIBLE, 2700, 0, 0, 1, 0, k, -k, 0},
      {GM_ADVANCED, 900, 900, 0, -1, 0, -k, k, 0},
      {GM_ADVANCED, 900, 0, 0, -1, k, 0, 0, k},         // the glyphs stay upright
      {GM_ADVANCED, 2700, 900, 0, 1, 0, -k, k, 0},
      {GM_ADVANCED, 0, 2700, 1, 0, 0, k, -k, 0},
  };
  for (const Case& c : cases) {
    // The mode outlives an iteration, so each row sets its own and doesn't depend on the order of
    // the table.
    ASSERT_TRUE(SetGraphicsMode(hdc_, c.mode));
    LOGFONTW lf = Lf(u"DejaVu Sans", -kEm);
    lf.lfEscapement = c.escapement;
    lf.lfOrientation = c.orientation;
    ASSERT_TRUE(Select(lf));
    SetTextAlign(hdc_, TA_BASELINE);
    const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 2000, 3000, u"HHH", 3)); });
    const auto g = Placed(line);
    ASSERT_EQ(g.size(), 3u) << line;
    // The extent is measured along the baseline as if it were level, so the same step serves every
    // angle.
    const long step = Extent(u"H");
    EXPECT_EQ(g[0].x, 2000);
    EXPECT_EQ(g[0].y, 3000);
    // The third H lies two advances from the first. Measuring across both makes an error in the
    // direction larger than the one pixel allowed for rounding.
    EXPECT_NEAR(g[2].x - g[0].x, 2 * step * c.dx, 1) << c.escapement << "/" << c.orientation;
    EXPECT_NEAR(g[2].y - g[0].y, 2 * step * c.dy, 1) << c.escapement << "/" << c.orientation;
    const auto m = Xform(line);
    EXPECT_NEAR(m[0], c.m11, 1e-4) << line;
    EXPECT_NEAR(m[1], c.m12, 1e-4) << line;
    EXPECT_NEAR(m[2], c.m21, 1e-4) << line;
    EXPECT_NEAR(m[3], c.m22, 1e-4) << line;
  }
}

TEST_F(ExtTextOutTest, AMappingTurnedBy180DegreesTurnsTheGlyphsInTheAdvancedModeOnly) {
  const double k = kEm / ft.Upem();
  // The mapping mode has to come first, because extents set under MM_TEXT are ignored.
  ASSERT_TRUE(SetMapMode(hdc_, MM_ANISOTROPIC));
  ASSERT_TRUE(SetWindowExtEx(hdc_, 1, 1, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc_, -1, -1, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(hdc_, 4000, 6000, nullptr));
  SetTextAlign(hdc_, TA_BASELINE);
  for (int mode : {GM_COMPATIBLE, GM_ADVANCED}) {
    ASSERT_TRUE(SetGraphicsMode(hdc_, mode));
    ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -kEm)));
    const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 1000, 1000, u"HH", 2)); });
    const auto g = Placed(line);
    ASSERT_EQ(g.size(), 2u);
    // The reference point goes through the mapping in both modes: 4000 - 1000 = 3000 and 6000 -
    // 1000 = 5000.
    EXPECT_EQ(g[0].x, 3000);
    EXPECT_EQ(g[0].y, 5000);
    const auto m = Xform(line);
    // In compatible mode only the reference point is mapped, and the text still runs to the right
    // with upright glyphs. In advanced mode both diagonal terms turn negative, which is a half
    // turn and not a mirror image, and the second H lands to the left of the first.
    const double sign = mode == GM_ADVANCED ? -1 : 1;
    EXPECT_NEAR(m[0], sign * k, 1e-4) << line;
    EXPECT_NEAR(m[3], sign * k, 1e-4) << line;
    EXPECT_NEAR(g[1].x - g[0].x, sign * Extent(u"H"), 1) << line;
  }
}

TEST_F(ExtTextOutTest, OpaqueRectanglesWithAndWithoutText) {
  SetBkColor(hdc_, 0x00336699);
  // With a transparent background mode, an opaque rectangle in the first two calls can only come
  // from ETO_OPAQUE.
  SetBkMode(hdc_, TRANSPARENT);
  const RECT r{100, 200, 600, 300};
  // Without text: a PATCOPY of the background colour.
  ClearTrace();
  ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Call(draws[0]), "BitBlt");
  // A ROP4 holds one ROP3 for the foreground and one for the background. PATCOPY is F0, so it
  // appears twice.
  EXPECT_EQ(Field(draws[0], "rop4"), "0xF0F0") << draws[0];
  EXPECT_EQ(Field(draws[0], "brush"), "solid:336699") << draws[0];
  EXPECT_NE(Field(draws[0], "trg").find("100,200,600,300"), std::string::npos) << draws[0];
  // With text: the rectangle and the background brush go with the text.
  std::string line = OneText([&] { EXPECT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_OPAQUE, &r, u"x", 1, nullptr)); });
  EXPECT_EQ(Field(line, "opaque"), "100,200,600,300");
  EXPECT_EQ(Field(line, "back"), "solid:336699");
  // Transparent text without ETO_OPAQUE has no background; opaque mode gives the text's box.
  line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 100, 200, u"x", 1)); });
  EXPECT_EQ(Field(line, "opaque"), "NULL");
  SetBkMode(hdc_, OPAQUE);
  line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 100, 200, u"x", 1)); });
  EXPECT_EQ(Field(line, "opaque"), Field(line, "bk"));
  const auto box = Rects(Field(line, "bk"));
  ASSERT_EQ(box.size(), 1u);
  const TEXTMETRICW tm = Metrics();
  EXPECT_EQ(box[0].left, 100);
  // This test leaves the text alignment alone, and 100,200 is expected to be the top left corner
  // of the cell. The box is then one tmHeight high and one advance wide.
  EXPECT_EQ(box[0].top, 200);
  EXPECT_EQ(box[0].bottom, 200 + tm.tmHeight);
  EXPECT_EQ(box[0].right, 100 + Extent(u"x"));
}

TEST_F(ExtTextOutTest, UnderlineAndStrikeOutAreExtraRectangles) {
  LOGFONTW lf = Lf(u"DejaVu Sans", -kEm);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  ASSERT_TRUE(Select(lf));
  SetTextAlign(hdc_, TA_BASELINE);
  const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 500, 1000, u"Under", 5)); });
  // The order matters to the checks below: the underline is expected first and the strikeout
  // second.
  const auto bars = Rects(Field(line, "extra"));
  ASSERT_EQ(bars.size(), 2u) << line;
  const LONG ext = Extent(u"Under");
  for (const RECTL& b : bars) {
    EXPECT_EQ(b.left, 500);
    EXPECT_NEAR(b.right, 500 + ext, 1);
    EXPECT_GT(b.bottom, b.top);
  }
  // The table belongs to the FreeType face and must not be freed here. The result is null for a
  // font without it, hence the assertion.
  const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft.get(), FT_SFNT_POST));
  ASSERT_NE(post, nullptr);
  // Font units count upwards from the baseline and device rows count downwards, so the position is
  // subtracted. A position of -200 in an em of 2000 gives 1000 + 10 = 1010, below the baseline.
  const double underline = 1000 - post->underlinePosition * kEm / ft.Upem();
  EXPECT_NEAR((bars[0].top + bars[0].bottom) / 2.0, underline, 1.0);
  // The sum of the edges is twice the bar's centre, so 2000 stands for the baseline at 1000.
  EXPECT_GT(bars[0].top + bars[0].bottom, 2000) << line;  // below the baseline
  EXPECT_LT(bars[1].bottom, 1000) << line;                // above it
  const double strike = 1000 - ft.Os2()->yStrikeoutPosition * kEm / ft.Upem();
  EXPECT_NEAR((bars[1].top + bars[1].bottom) / 2.0, strike, 1.0);
}

TEST_F(ExtTextOutTest, GlyphIndexTextLeavesOutIndexesPastTheFont) {
  // The index past the font sits between two usable ones, so the test sees both whether it is
  // dropped and whether it leaves a gap.
  const WCHAR indexes[3] = {36, 0xFFF0, 57};
  SetTextAlign(hdc_, TA_BASELINE);
  const std::string line =
      OneText([&] { EXPECT_TRUE(ExtTextOutW(hdc_, 0, 500, ETO_GLYPH_INDEX, nullptr, indexes, 3, nullptr)); });
  const auto g = Placed(line);
  ASSERT_EQ(g.size(), 2u) << line;
  EXPECT_EQ(g[0].hg, 36u);
  EXPECT_EQ(g[1].hg, 57u);
  // FT_LOAD_NO_SCALE leaves the advance in font units. The call fills the face's single glyph
  // slot, which the next line reads, so no other glyph may be loaded in between.
  FT_Load_Glyph(ft.get(), 36, FT_LOAD_NO_SCALE);
  // The second glyph follows directly after glyph 36: the dropped index adds no advance.
  EXPECT_EQ(g[1].x, std::lround(ft.get()->glyph->advance.x * kEm / ft.Upem()));
  const unsigned long accel = std::stoul(Field(line, "accel"), nullptr, 16);
  EXPECT_NE(accel & SO_GLYPHINDEX_TEXTOUT, 0u);
  // Nothing but indexes past the font: no text call.
  ClearTrace();
  // Having nothing to draw still counts as success.
  EXPECT_TRUE(ExtTextOutW(hdc_, 0, 500, ETO_GLYPH_INDEX, nullptr, indexes + 1, 1, nullptr));
  EXPECT_TRUE(TextCalls().empty());
}

TEST_F(ExtTextOutTest, EmptyStringDrawsNothing) {
  ClearTrace();
  EXPECT_TRUE(ExtTextOutW(hdc_, 0, 0, 0, nullptr, u"", 0, nullptr));
  // A null string is accepted as long as the count is 0; BadInputFailsCleanly covers a null string
  // with a count of 3.
  EXPECT_TRUE(TextOutW(hdc_, 0, 0, nullptr, 0));
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ExtTextOutTest, ClippedTextGetsTheRectangleAsClip) {
  // The rectangle is 50 pixels wide, far narrower than four W's at an em of 100, so the clip
  // really cuts the text.
  const RECT r{100, 100, 150, 400};
  SetTextAlign(hdc_, TA_BASELINE);
  const std::string line =
      OneText([&] { EXPECT_TRUE(ExtTextOutW(hdc_, 100, 300, ETO_CLIPPED, &r, u"WWWW", 4, nullptr)); });
  // A rectangle clip within the rectangle's columns.
  const std::string clip = Field(line, "clip");
  RECTL b{};
  // Four conversions succeed only if the field starts with R( and holds four numbers, so this also
  // proves that the clip is a rectangle.
  ASSERT_EQ(std::sscanf(clip.c_str(), "R(%d,%d,%d,%d)", &b.left, &b.top, &b.right, &b.bottom), 4) << line;
  EXPECT_EQ(b.left, 100);
  EXPECT_EQ(b.right, 150);
  // The columns must match exactly, but the rows only have to stay inside the rectangle, so a clip
  // that is tighter vertically passes too.
  EXPECT_GE(b.top, 100);
  EXPECT_LE(b.bottom, 400);
}

TEST_F(ExtTextOutTest, BadInputFailsCleanly) {
  // A string above the cap, and a count without a string.
  std::u16string huge(10'000'000, u'a');
  // Clearing the error first proves that the code read below was set by this call and is not left
  // over.
  SetLastError(0);
  EXPECT_FALSE(ExtTextOutW(hdc_, 0, 0, 0, nullptr, huge.c_str(), static_cast<UINT>(huge.size()), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(TextOutW(hdc_, 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutW(hdc_, 0, 0, u"a", -1));
  SIZE sz;
  EXPECT_FALSE(GetTextExtentPoint32W(hdc_, huge.c_str(), static_cast<int>(huge.size()), &sz));
  // A face name without its end is read within its 32 characters.
  LOGFONTW lf = Lf(u"", -20);
  // All 32 characters are filled, which leaves no room for a terminating zero.
  for (WCHAR& c : lf.lfFaceName) c = u'Z';
  HFONT f = CreateFontIndirectW(&lf);
  ASSERT_NE(f, nullptr);
  fonts_.push_back(f);
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(f, sizeof back, &back), static_cast<int>(sizeof back));
  // The length is passed explicitly because the name has no terminator; building the string from
  // the pointer alone would read past the array.
  EXPECT_EQ(std::u16string(back.lfFaceName, LF_FACESIZE), std::u16string(LF_FACESIZE, u'Z'));
  // A face name that matches no font must still give a font that can be selected and drawn with.
  EXPECT_NE(SelectObject(hdc_, f), nullptr);
  EXPECT_TRUE(TextOutW(hdc_, 0, 100, u"a", 1));
  // Heights beyond the device range are refused; an escapement of 2^31 is an angle like another.
  lf = Lf(u"DejaVu Sans", INT32_MIN);
  SetLastError(0);
  // INT32_MIN is the hardest height to handle, since its magnitude doesn't fit in a signed 32-bit
  // value and can't be had by negating it.
  EXPECT_EQ(CreateFontIndirectW(&lf), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  lf = Lf(u"DejaVu Sans", -kEm);
  // Full turns of 3600 drop out: -2147483648 leaves -848, the same direction as 2752, or 275.2
  // degrees. Only the success of the selection and the drawing is checked, not the direction.
  lf.lfEscapement = INT32_MIN;
  ASSERT_TRUE(Select(lf));
  EXPECT_TRUE(TextOutW(hdc_, 2000, 2000, u"ab", 2));
}

}  // namespace
}  // namespace velq::test
