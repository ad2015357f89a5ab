// A printer DC on the recording graphics DLL with fonts selected into it, the text calls it
// recorded (their glyph positions, font transform and rectangles), and DejaVu Sans read by
// FreeType as the independent judge of glyphs and advances.
#pragma once

#include <freetype/freetype.h>
#include <freetype/tttables.h>
#include <ft2build.h>

#include <cstdio>
#include <sstream>

#include "platform/gdi/fonts.h"
#include "platform/gdi/text.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace velq::test {

inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans through FreeType, unscaled.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const char* path = kDejaVuSans) {
    if (FT_Init_FreeType(&lib_) == 0) FT_New_Face(lib_, path, 0, &face_);
  }
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_Face get() const { return face_; }
  unsigned Glyph(char16_t c) const { return FT_Get_Char_Index(face_, c); }
  // The advance in font units.
  long Advance(char16_t c) const {
    if (FT_Load_Glyph(face_, Glyph(c), FT_LOAD_NO_SCALE) != 0) return -1;
    return face_->glyph->advance.x;
  }
  double Upem() const { return face_->units_per_EM; }
  const TT_OS2* Os2() const { return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

struct PlacedGlyph {
  unsigned hg;
  long x, y;
};

class TextTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ASSERT_NE(Open(), nullptr);
  }
  void TearDown() override {
    if (hdc_) DeleteDC(hdc_);
    hdc_ = nullptr;
    for (HFONT f : fonts_) DeleteObject(f);
    DrawTest::TearDown();
  }

  static LOGFONTW Lf(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0,
                     BYTE charset = ANSI_CHARSET, BYTE precision = OUT_DEFAULT_PRECIS) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = precision;
    for (size_t i = 0; face[i] && i < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
    return lf;
  }
  // Creates and selects a font; false when either fails.
  bool Select(const LOGFONTW& lf) {
    HFONT f = CreateFontIndirectW(&lf);
    if (!f) return false;
    fonts_.push_back(f);
    return SelectObject(hdc_, f) != nullptr;
  }

  // The text calls the driver got.
  std::vector<std::string> TextCalls() const {
    std::vector<std::string> out;
    for (const std::string& line : Draws())
      if (Call(line) == "TextOut") out.push_back(line);
    return out;
  }
  // The one text call of a step: clears the trace, runs f, answers its line ("" when not one).
  template <typename F>
  std::string OneText(F&& f) {
    ClearTrace();
    f();
    const auto calls = TextCalls();
    EXPECT_EQ(calls.size(), 1u);
    return calls.size() == 1 ? calls[0] : std::string();
  }

  static std::vector<PlacedGlyph> Placed(const std::string& line) {
    std::string pos = Field(line, "pos");
    std::vector<PlacedGlyph> out;
    if (pos.size() < 2) return out;
    std::istringstream in(pos.substr(1, pos.size() - 2));
    for (std::string item; in >> item;) {
      PlacedGlyph g{};
      if (std::sscanf(item.c_str(), "%u@%ld,%ld", &g.hg, &g.x, &g.y) == 3) out.push_back(g);
    }
    return out;
  }
  // The font transform of a text line: m11, m12, m21, m22.
  static std::vector<double> Xform(const std::string& line) {
    std::vector<double> m(4, 0);
    std::sscanf(Field(line, "xform").c_str(), "[%lf,%lf,%lf,%lf]", &m[0], &m[1], &m[2], &m[3]);
    return m;
  }
  // The rectangles of a field "{l,t,r,b;...}" or "l,t,r,b".
  static std::vector<RECTL> Rects(const std::string& value) {
    std::vector<RECTL> out;
    std::string v = value;
    if (!v.empty() && v.front() == '{') v = v.substr(1, v.size() - 2);
    std::istringstream in(v);
    for (std::string item; std::getline(in, item, ';');) {
      RECTL r{};
      if (std::sscanf(item.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4) out.push_back(r);
    }
    return out;
  }

  TEXTMETRICW Metrics() const {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(hdc_, &tm));
    return tm;
  }
  LONG Extent(const std::u16string& s) const {
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32W(hdc_, s.c_str(), static_cast<int>(s.size()), &sz));
    return sz.cx;
  }
  std::u16string Face() const {
    WCHAR name[64] = {};
    EXPECT_GT(GetTextFaceW(hdc_, 64, name), 0);
    return name;
  }

  std::vector<HFONT> fonts_;
};

}  // namespace velq::test
