// Text on a memory DC: ExtTextOutW's ink in the selected bitmap against FreeType's own 1-bit
// rendering of the same glyphs at the same origins, the ETO_CLIPPED rectangle and the DC's clip
// holding it, the opaque rectangle in the background colour; and a memory DC's font list, which
// holds the TrueType families and none of the printer's device fonts.
#include <cmath>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/regions.h"
#include "tests/platform/gdimods/text_fixture.h"

namespace velq::test {
namespace {

// Draws text on a memory DC, reads the bitmap back as pixels and judges it against an expectation
// computed separately. The fixture builds a white canvas for each test, and the tests share its
// route: select a font, draw at baseline 80, then call Pixels. One test scores the ink against
// glyph bitmaps rendered by FreeType, two compare pixels with clip edges and raster-operation
// results, and the last compares font enumerations of the printer DC and the memory DC. Clip and
// mix set on the DC persist between draws, so the tests reset them before reusing it.
constexpr LONG kW = 700, kH = 120;
constexpr ULONG kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0xFF0000;  // 0x00BBGGRR

// Owns the DC, canvas and font for one test. GDI will not delete a bitmap or font that is still
// selected, so teardown deselects first and deletes afterwards.
class MemoryTextTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    mem_ = CreateCompatibleDC(hdc_);
    ASSERT_NE(mem_, nullptr);
    canvas_ = CreateCompatibleBitmap(hdc_, kW, kH);
    ASSERT_NE(canvas_, nullptr);
    // Keeps the DC's initial bitmap so that TearDown can put it back and free the canvas.
    old_ = SelectObject(mem_, canvas_);
    ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
  }
  void TearDown() override {
    if (mem_) {
      SelectObject(mem_, old_);
      // Selecting the stock font returns the test's own font, which is then deleted in the same
      // expression.
      if (font_) DeleteObject(SelectObject(mem_, GetStockObject(SYSTEM_FONT)));
      DeleteDC(mem_);
    }
    if (canvas_) DeleteObject(canvas_);
    TextTest::TearDown();
  }
  // The negative height asks for an em size in pixels rather than a cell height, matching the size
  // Reference gives FreeType. On the first call the displaced font is the DC's initial one, not
  // ours, so it is deleted only when font_ is already set.
  void SelectMemFont(LONG em) {
    const LOGFONTW lf = Lf(u"DejaVu Sans", -em);
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(f, nullptr);
    HGDIOBJ old = SelectObject(mem_, f);
    ASSERT_NE(old, nullptr);
    if (font_) DeleteObject(old);
    font_ = f;
  }
  // The canvas as 0x00BBGGRR, rows from the top.
  std::vector<ULONG> Pixels() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    // A negative height makes the DIB top-down, so row y starts at y * kW.
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<ULONG> raw(size_t{kW} * kH);
    EXPECT_EQ(GetDIBits(mem_, canvas_, 0, kH, raw.data(), &bi, DIB_RGB_COLORS), kH);
    // 32-bit DIB pixels read as 0x00RRGGBB, so red and blue are swapped to match COLORREF. A blue
    // pixel arrives as 0x0000FF and becomes 0xFF0000, which is kBlue. The unused top byte is
    // dropped.
    for (ULONG& v : raw) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    return raw;
  }
  // FreeType's 1-bit rendering of the string at the given origins.
  std::vector<BYTE> Reference(const std::u16string& text, LONG em, const std::vector<LONG>& xs, LONG y) {
    std::vector<BYTE> out(size_t{kW} * kH, 0);
    FT_Face f = ft_.get();
    // Sizes are in 1/64 point, and at 72 dpi a point is one pixel, so em 18 is passed as 1152.
    EXPECT_EQ(FT_Set_Char_Size(f, 0, FT_F26Dot6(em * 64), 72, 72), 0);
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(FT_Load_Glyph(f, ft_.Glyph(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      const FT_Bitmap& bm = f->glyph->bitmap;
      // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
      // subtraction.
      const LONG ox = xs[i] + f->glyph->bitmap_left, oy = y - f->glyph->bitmap_top;
      // Mono rows are pitch bytes apart with the leftmost pixel in the high bit: column 10 is byte
      // 1, mask 0x20. Pixels off the canvas are skipped, as the bitmap drops them too.
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c)
          if (bm.buffer[r * bm.pitch + c / 8] & (0x80 >> (c % 8))) {
            const LONG px = ox + LONG(c), py = oy + LONG(r);
            if (px >= 0 && px < kW && py >= 0 && py < kH) out[size_t(py) * kW + size_t(px)] = 1;
          }
    }
    return out;
  }
  // Ink shared by both images over ink in either: 95 common pixels out of 100 give 0.95. Two blank
  // images score 0, so drawing nothing cannot pass.
  static double IntersectionOverUnion(const std::vector<ULONG>& got, const std::vector<BYTE>& want) {
    size_t both = 0, any = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // Only pure black counts as ink, so grey antialiased edges would lower the score.
      const bool a = got[i] == kBlack, b = want[i] == 1;
      both += a && b;
      any += a || b;
    }
    return any ? double(both) / double(any) : 0;
  }

  FreeTypeFace ft_;
  HDC mem_ = nullptr;
  HBITMAP canvas_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(MemoryTextTest, InkMatchesFreeTypesRendering) {
  const std::u16string text = u"Hamburgefonstiv Quartz, 1234!";
  const int n = static_cast<int>(text.size());
  for (LONG em : {18L, 40L}) {
    SCOPED_TRACE(em);
    ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
    SelectMemFont(em);
    ASSERT_NE(SetTextAlign(mem_, TA_BASELINE), GDI_ERROR);
    // Default placement: the origins are the cumulative extents of the string's prefixes.
    std::vector<LONG> xs;
    // The prefix of length i ends where glyph i begins; the empty prefix puts the first origin at
    // 10.
    for (int i = 0; i < n; ++i) {
      SIZE sz{};
      ASSERT_TRUE(GetTextExtentPoint32W(mem_, text.c_str(), i, &sz));
      xs.push_back(10 + sz.cx);
    }
    ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, 0, nullptr, text.c_str(), n, nullptr));
    EXPECT_GE(IntersectionOverUnion(Pixels(), Reference(text, em, xs, 80)), 0.9);

    // Explicit advances.
    ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
    // Integer division gives 13 for em 18 and 30 for em 40. At 30 the origins reach 700 at index
    // 23, so the last glyphs fall off the canvas in both images.
    std::vector<INT> dx(text.size(), em * 3 / 4);
    for (int i = 0; i < n; ++i) xs[size_t(i)] = 10 + i * dx[0];
    ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, 0, nullptr, text.c_str(), n, dx.data()));
    EXPECT_GE(IntersectionOverUnion(Pixels(), Reference(text, em, xs, 80)), 0.9);
  }
}

TEST_F(MemoryTextTest, TheClipsHoldTheInkAndTheOpaqueRectangleTakesTheBackground) {
  SelectMemFont(40);
  ASSERT_NE(SetTextAlign(mem_, TA_BASELINE), GDI_ERROR);
  ASSERT_NE(SetBkColor(mem_, kBlue), CLR_INVALID);
  const std::u16string text = u"MMMMMMMMMM";
  const int n = static_cast<int>(text.size());
  auto inkBetween = [](const std::vector<ULONG>& px, LONG x0, LONG x1) {
    size_t ink = 0;
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = x0; x < x1; ++x) ink += px[size_t(y) * kW + size_t(x)] == kBlack;
    return ink;
  };

  // ETO_CLIPPED: nothing right of the rectangle; ETO_OPAQUE fills it in the background colour.
  const RECT r{0, 20, 150, 100};
  ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, ETO_CLIPPED | ETO_OPAQUE, &r, text.c_str(), n, nullptr));
  std::vector<ULONG> px = Pixels();
  EXPECT_GT(inkBetween(px, 10, 150), 100u);
  EXPECT_EQ(inkBetween(px, 150, kW), 0u);
  // Column 2 lies left of the text origin, so no ink interferes. Row 22 is inside the rectangle,
  // row 10 above its top at 20, and column 200 beyond its right edge at 150.
  EXPECT_EQ(px[size_t(22) * kW + 2], kBlue);
  EXPECT_EQ(px[size_t(10) * kW + 2], kWhite);
  EXPECT_EQ(px[size_t(22) * kW + 200], kWhite);

  // The DC's clip region.
  ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
  HRGN rgn = CreateRectRgn(200, 0, 300, kH);
  ASSERT_NE(SelectClipRgn(mem_, rgn), ERROR);
  // SelectClipRgn works on a copy, so the region can be deleted at once.
  DeleteObject(rgn);
  ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, 0, nullptr, text.c_str(), n, nullptr));
  px = Pixels();
  EXPECT_GT(inkBetween(px, 200, 300), 100u);
  EXPECT_EQ(inkBetween(px, 0, 200) + inkBetween(px, 300, kW), 0u);
  ASSERT_NE(SelectClipRgn(mem_, nullptr), ERROR);
}

// The DC's mix on a memory DC: the opaque rectangle and then the ink (glyphs and underline as
// one area, though the glyphs overlap each other and the bar) go through the binary raster
// operation over what the canvas held, inside the clip only. The ink is where the same call in
// the copy mix, black on white, left black.
TEST_F(MemoryTextTest, TheDcsMixAppliesToTheInkAndTheOpaqueBoxWithinTheClip) {
  LOGFONTW lf = Lf(u"DejaVu Sans", -40);
  lf.lfUnderline = TRUE;
  HFONT f = CreateFontIndirectW(&lf);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(SelectObject(mem_, f), nullptr);
  // Handing the font to font_ lets TearDown free it.
  font_ = f;
  ASSERT_NE(SetTextAlign(mem_, TA_BASELINE), GDI_ERROR);
  const std::u16string text = u"gjpqyWMg";
  const int n = static_cast<int>(text.size());
  const std::vector<INT> dx(text.size(), 12);  // narrower than the glyphs: they overlap
  const RECT opaque{60, 30, 200, 95};
  // The rectangle is passed each time but has no effect unless options includes ETO_OPAQUE or
  // ETO_CLIPPED.
  auto draw = [&](UINT options) {
    return ExtTextOutW(mem_, 20, 80, options, &opaque, text.c_str(), n, dx.data());
  };
  // Transparent mode keeps the text from painting its own background, leaving the ETO_OPAQUE box
  // as the one use of the background colour.
  ASSERT_EQ(SetBkMode(mem_, TRANSPARENT), OPAQUE);
  ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
  ASSERT_TRUE(draw(0));
  const std::vector<ULONG> copy = Pixels();
  std::vector<bool> ink(copy.size());
  size_t inked = 0;
  // Records the mask and counts it in one step. It is taken without a clip; the clip is applied
  // later, when the expected pixel is computed.
  for (size_t i = 0; i < copy.size(); ++i) inked += (ink[i] = copy[i] == kBlack);
  ASSERT_GT(inked, 1000u);

  constexpr ULONG kCanvas = 0x3366CC, kText = 0x0F5AF0, kBack = 0xA0C030;
  struct Case {
    int rop2;
    const char* name;
    ULONG (*apply)(ULONG pen, ULONG dest);
  };
  // Each function models its operation on whole colours. Complements also set the top byte, which
  // the caller masks off.
  const Case cases[] = {
      {R2_COPYPEN, "copy", [](ULONG p, ULONG) { return p; }},
      {R2_XORPEN, "xor", [](ULONG p, ULONG d) { return p ^ d; }},
      {R2_NOT, "not", [](ULONG, ULONG d) { return ~d; }},
      {R2_MASKPEN, "and", [](ULONG p, ULONG d) { return p & d; }},
      {R2_MERGEPEN, "or", [](ULONG p, ULONG d) { return p | d; }},
      {R2_NOTCOPYPEN, "not copy", [](ULONG p, ULONG) { return ~p; }},
      {R2_MERGENOTPEN, "or not pen", [](ULONG p, ULONG d) { return ~p | d; }},
      {R2_NOP, "nop", [](ULONG, ULONG d) { return d; }},
  };
  const RECT clip{40, 0, 170, kH};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HBRUSH canvas = CreateSolidBrush(kCanvas);
    ASSERT_NE(canvas, nullptr);
    const RECT all{0, 0, kW, kH};
    ASSERT_NE(FillRect(mem_, &all, canvas), 0);
    DeleteObject(canvas);
    ASSERT_NE(SetROP2(mem_, c.rop2), 0);
    ASSERT_NE(SetTextColor(mem_, kText), CLR_INVALID);
    ASSERT_NE(SetBkColor(mem_, kBack), CLR_INVALID);
    HRGN rgn = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    ASSERT_NE(SelectClipRgn(mem_, rgn), ERROR);
    DeleteObject(rgn);
    ASSERT_TRUE(draw(ETO_OPAQUE));
    // Lifting the clip lets Pixels be followed by a full-canvas fill in the next case.
    ASSERT_NE(SelectClipRgn(mem_, nullptr), ERROR);
    ASSERT_NE(SetROP2(mem_, R2_COPYPEN), 0);
    const std::vector<ULONG> got = Pixels();
    size_t wrong = 0, changed = 0;
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) {
        const size_t i = size_t(y) * kW + size_t(x);
        ULONG want = kCanvas;
        // The box is mixed first and the ink over its result. For xor the box gives 0x3366CC ^
        // 0xA0C030 = 0x93A6FC, and ink on it 0x9CFC0C. A pixel inked twice where glyphs overlap
        // would flip back to 0x93A6FC and be caught here.
        if (x >= clip.left && x < clip.right) {
          if (x >= opaque.left && x < opaque.right && y >= opaque.top && y < opaque.bottom)
            want = c.apply(kBack, want) & 0xFFFFFF;
          if (ink[i]) want = c.apply(kText, want) & 0xFFFFFF;
        }
        // Counts each mismatch but reports just the first three, since a wrong mix can spoil
        // thousands of pixels.
        if (got[i] != want && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << got[i] << " not " << want;
        changed += got[i] != kCanvas;
      }
    EXPECT_EQ(wrong, 0u);
    if (c.rop2 != R2_NOP) {
      EXPECT_GT(changed, 1000u);
    }
  }
  ASSERT_EQ(SetBkMode(mem_, OPAQUE), TRANSPARENT);
}

struct Listed {
  std::string family;
  DWORD type;
};

// Returning 1 continues the enumeration, and EnumFontFamiliesW passes on the last callback's
// value, which is why the test expects 1.
int Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
  reinterpret_cast<std::vector<Listed>*>(p)->push_back(Listed{plat::ToUtf8(lf->lfFaceName), type});
  return 1;
}

TEST_F(MemoryTextTest, AMemoryDcListsTrueTypeFontsOnly) {
  std::vector<Listed> printer, memory;
  EnumFontFamiliesW(hdc_, nullptr, Collect, reinterpret_cast<LPARAM>(&printer));
  EXPECT_EQ(EnumFontFamiliesW(mem_, nullptr, Collect, reinterpret_cast<LPARAM>(&memory)), 1);
  size_t deviceOnPrinter = 0, trueTypeOnPrinter = 0;
  // Anything not flagged as a device font counts as TrueType, and the memory DC must list exactly
  // that many.
  for (const Listed& l : printer) (l.type == DEVICE_FONTTYPE ? deviceOnPrinter : trueTypeOnPrinter)++;
  EXPECT_GT(deviceOnPrinter, 0u);
  EXPECT_EQ(memory.size(), trueTypeOnPrinter);
  bool dejavu = false;
  for (const Listed& l : memory) {
    EXPECT_EQ(l.type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << l.family;
    EXPECT_NE(l.family, "Helvetica");
    dejavu = dejavu || l.family == "DejaVu Sans";
  }
  EXPECT_TRUE(dejavu);
}

}  // namespace
}  // namespace velq::test
