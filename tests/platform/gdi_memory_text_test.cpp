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

constexpr LONG kW = 700, kH = 120;
constexpr ULONG kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0xFF0000;  // 0x00BBGGRR

class MemoryTextTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    mem_ = CreateCompatibleDC(hdc_);
    ASSERT_NE(mem_, nullptr);
    canvas_ = CreateCompatibleBitmap(hdc_, kW, kH);
    ASSERT_NE(canvas_, nullptr);
    old_ = SelectObject(mem_, canvas_);
    ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
  }
  void TearDown() override {
    if (mem_) {
      SelectObject(mem_, old_);
      if (font_) DeleteObject(SelectObject(mem_, GetStockObject(SYSTEM_FONT)));
      DeleteDC(mem_);
    }
    if (canvas_) DeleteObject(canvas_);
    TextTest::TearDown();
  }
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
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<ULONG> raw(size_t{kW} * kH);
    EXPECT_EQ(GetDIBits(mem_, canvas_, 0, kH, raw.data(), &bi, DIB_RGB_COLORS), kH);
    for (ULONG& v : raw) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    return raw;
  }
  // FreeType's 1-bit rendering of the string at the given origins.
  std::vector<BYTE> Reference(const std::u16string& text, LONG em, const std::vector<LONG>& xs, LONG y) {
    std::vector<BYTE> out(size_t{kW} * kH, 0);
    FT_Face f = ft_.get();
    EXPECT_EQ(FT_Set_Char_Size(f, 0, FT_F26Dot6(em * 64), 72, 72), 0);
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(FT_Load_Glyph(f, ft_.Glyph(text[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      const FT_Bitmap& bm = f->glyph->bitmap;
      const LONG ox = xs[i] + f->glyph->bitmap_left, oy = y - f->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c)
          if (bm.buffer[r * bm.pitch + c / 8] & (0x80 >> (c % 8))) {
            const LONG px = ox + LONG(c), py = oy + LONG(r);
            if (px >= 0 && px < kW && py >= 0 && py < kH) out[size_t(py) * kW + size_t(px)] = 1;
          }
    }
    return out;
  }
  static double IntersectionOverUnion(const std::vector<ULONG>& got, const std::vector<BYTE>& want) {
    size_t both = 0, any = 0;
    for (size_t i = 0; i < got.size(); ++i) {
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
    for (int i = 0; i < n; ++i) {
      SIZE sz{};
      ASSERT_TRUE(GetTextExtentPoint32W(mem_, text.c_str(), i, &sz));
      xs.push_back(10 + sz.cx);
    }
    ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, 0, nullptr, text.c_str(), n, nullptr));
    EXPECT_GE(IntersectionOverUnion(Pixels(), Reference(text, em, xs, 80)), 0.9);

    // Explicit advances.
    ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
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
  EXPECT_EQ(px[size_t(22) * kW + 2], kBlue);
  EXPECT_EQ(px[size_t(10) * kW + 2], kWhite);
  EXPECT_EQ(px[size_t(22) * kW + 200], kWhite);

  // The DC's clip region.
  ASSERT_TRUE(PatBlt(mem_, 0, 0, kW, kH, WHITENESS));
  HRGN rgn = CreateRectRgn(200, 0, 300, kH);
  ASSERT_NE(SelectClipRgn(mem_, rgn), ERROR);
  DeleteObject(rgn);
  ASSERT_TRUE(ExtTextOutW(mem_, 10, 80, 0, nullptr, text.c_str(), n, nullptr));
  px = Pixels();
  EXPECT_GT(inkBetween(px, 200, 300), 100u);
  EXPECT_EQ(inkBetween(px, 0, 200) + inkBetween(px, 300, kW), 0u);
  ASSERT_NE(SelectClipRgn(mem_, nullptr), ERROR);
}

struct Listed {
  std::string family;
  DWORD type;
};

int Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
  reinterpret_cast<std::vector<Listed>*>(p)->push_back(Listed{plat::ToUtf8(lf->lfFaceName), type});
  return 1;
}

TEST_F(MemoryTextTest, AMemoryDcListsTrueTypeFontsOnly) {
  std::vector<Listed> printer, memory;
  EnumFontFamiliesW(hdc_, nullptr, Collect, reinterpret_cast<LPARAM>(&printer));
  EXPECT_EQ(EnumFontFamiliesW(mem_, nullptr, Collect, reinterpret_cast<LPARAM>(&memory)), 1);
  size_t deviceOnPrinter = 0, trueTypeOnPrinter = 0;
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
