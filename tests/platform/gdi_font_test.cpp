// The font mapper over the recorder's device fonts and the registry's TrueType faces, the text
// metrics against FreeType, the player's character-set retries, and the enumeration of a
// printer DC's fonts.
#include <cmath>
#include <fstream>

#include "tests/platform/gdimods/text_fixture.h"
#include "tests/support/cyrillic_font.h"
#include "tests/support/device_font_writer.h"

namespace velq::test {
namespace {

// Selects logical fonts into the printer DC and finds out what the mapper chose by drawing text
// and reading the fields of the traced driver call, with GetTextMetrics-style numbers as a second
// witness. Expected sizes are computed from the AFM file for device fonts and from FreeType for
// DejaVu Sans. Temporary Cyrillic faces are added to the process for the character-set and
// enumeration tests and removed in TearDown. Realised and Metrics describe the font selected at
// that moment, so Select has to come before them.
struct Chosen {
  std::string type, face, sim;
  unsigned iface = 0;
};

class FontMapperTest : public TextTest {
 protected:
  // What a text call in the selected font reports of it.
  Chosen Realised() {
    // The choice is visible only when text reaches the driver, so one letter is drawn and its
    // trace line is taken apart. This adds a text call to the trace and needs a DC that can draw.
    const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 100, 100, u"a", 1)); });
    Chosen c;
    c.type = Field(line, "font");
    c.face = Field(line, "face");
    c.sim = Field(line, "sim");
    c.iface = static_cast<unsigned>(std::strtoul(Field(line, "iface").c_str(), nullptr, 10));
    return c;
  }
  // A Cyrillic-only face of the family, added to the process (hidden through a resource file).
  std::string AddCyrillic(const std::u16string& family, bool hidden = false) {
    const std::string file = Path(plat::ToUtf8(family) + ".ttf");
    {
      // The inner block closes the stream before the font is added, so the whole file is on disk
      // when it is read.
      std::ofstream out(file, std::ios::binary);
      out << MakeCyrillicOnlyFont(family);
    }
    std::string added = file;
    if (hidden) {
      added = Path(plat::ToUtf8(family) + ".fot");
      // The first argument 1 makes the font hidden. The .fot file only points to the .ttf, so both
      // must stay in place while the font is in use. EXPECT is used because an ASSERT cannot
      // return from a function with a result.
      EXPECT_TRUE(CreateScalableFontResourceW(1, plat::FromUtf8(added).c_str(), plat::FromUtf8(file).c_str(), nullptr));
    }
    EXPECT_EQ(AddFontResourceW(plat::FromUtf8(added).c_str()), 1);
    // Keeps the name that was really added, the .fot for a hidden face, because removal must use
    // that same name.
    added_.push_back(added);
    return added;
  }
  void TearDown() override {
    TextTest::TearDown();
    for (const std::string& f : added_) RemoveFontResourceW(plat::FromUtf8(f).c_str());
  }
  std::vector<std::string> added_;
};

TEST_F(FontMapperTest, TableOfRequests) {
  // A name that exists beats the precision: DejaVu Sans stays TrueType with OUT_DEVICE_PRECIS and
  // Times-Roman stays a device font with OUT_TT_PRECIS. Only OUT_TT_ONLY_PRECIS overrides it, as
  // for Helvetica. A style with a face of its own needs no simulation, so weight 900 takes the
  // bold face with 0x0, while Courier in bold italic has to be simulated and gives 0x6000.
  struct Case {
    const char16_t* face;
    LONG weight;
    BYTE italic, charset, precision;
    const char* type;
    const char* chosen;  // the IFIMETRICS face name ("" for any)
    const char* sim;
  } cases[] = {
      {u"DejaVu Sans", 400, 0, ANSI_CHARSET, 0, "TT", "DejaVu_Sans", "0x0"},
      {u"dejavu sans", 700, 0, ANSI_CHARSET, 0, "TT", "DejaVu_Sans_Bold", "0x0"},
      {u"DejaVu Sans", 900, 0, ANSI_CHARSET, 0, "TT", "DejaVu_Sans_Bold", "0x0"},
      {u"DejaVu Sans", 0, 1, ANSI_CHARSET, 0, "TT", "DejaVu_Sans_Oblique", "0x0"},
      {u"DejaVu Sans Mono", 700, 1, DEFAULT_CHARSET, 0, "TT", "DejaVu_Sans_Mono_Bold_Oblique", "0x0"},
      {u"DejaVu Math TeX Gyre", 700, 0, ANSI_CHARSET, 0, "TT", "DejaVuMathTeXGyre-Regular", "0x2000"},
      {u"DejaVu Sans", 400, 0, ANSI_CHARSET, OUT_DEVICE_PRECIS, "TT", "DejaVu_Sans", "0x0"},
      {u"Helvetica", 400, 0, ANSI_CHARSET, 0, "DEV", "Helvetica", "0x0"},
      {u"Times-Roman", 400, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, "DEV", "Times-Roman", "0x0"},
      {u"Courier", 700, 1, ANSI_CHARSET, 0, "DEV", "Courier", "0x6000"},
      {u"Helvetica", 400, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS, "TT", "", "0x0"},
      {u"", 400, 0, ANSI_CHARSET, OUT_DEVICE_PRECIS, "DEV", "", "0x0"},
      {u"", 400, 0, ANSI_CHARSET, OUT_TT_PRECIS, "TT", "", "0x0"},
      {u"No Such Face", 400, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS, "TT", "", "0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.face) + " " + std::to_string(c.weight) + " precision " + std::to_string(c.precision));
    ASSERT_TRUE(Select(Lf(c.face, -50, c.weight, c.italic, c.charset, c.precision)));
    const Chosen got = Realised();
    EXPECT_EQ(got.type, c.type);
    if (*c.chosen) {
      EXPECT_EQ(got.face, c.chosen);
    }
    EXPECT_EQ(got.sim, c.sim);
    const TEXTMETRICW tm = Metrics();
    // The two flags are tested in both directions, so a font that reported itself as TrueType and
    // device at once would fail.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0, std::string(c.type) == "TT");
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_DEVICE) != 0, std::string(c.type) == "DEV");
  }
}

TEST_F(FontMapperTest, DeviceFontsByNameGiveTheirNumbers) {
  const char16_t* names[] = {u"Helvetica", u"Courier", u"Times-Roman"};
  // The order of the names matters: the driver's fonts are numbered from 1, so Helvetica must give
  // 1, Courier 2 and Times-Roman 3.
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_TRUE(Select(Lf(names[i], -40)));
    EXPECT_EQ(Realised().iface, i + 1);
    EXPECT_EQ(Face(), names[i]);
    const TEXTMETRICW tm = Metrics();
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_DEVICE, 0);
    // Courier alone has a fixed pitch; the bit says so by being clear.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, i == 1);
  }
}

// A device font's metrics and advances come from the driver's answers: the AFM's font box and
// widths at the em.
TEST_F(FontMapperTest, DeviceFontMetricsAndAdvancesFollowTheDriver) {
  const AfmMetrics afm = ReadAfm(UrwAfmPath("Helvetica"));
  // AFM values are in thousandths of the em, so an em of 500 halves them: a width of 556 becomes
  // 278, and an odd width such as 333 gives 166.5, which exercises the fractions.
  constexpr LONG kEm = 500;
  ASSERT_TRUE(Select(Lf(u"Helvetica", -kEm)));
  const TEXTMETRICW tm = Metrics();
  EXPECT_EQ(tm.tmAscent, std::lround(afm.bboxTop * kEm / 1000.0));
  // The bottom of the font box lies below the baseline and is negative in the AFM, while tmDescent
  // is counted as positive.
  EXPECT_EQ(tm.tmDescent, std::lround(-afm.bboxBottom * kEm / 1000.0));
  EXPECT_EQ(tm.tmAveCharWidth, std::lround(afm.widths['x'] * kEm / 1000.0));
  EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
  const std::u16string text = u"AVery Tidy Text";
  SetTextAlign(hdc_, TA_BASELINE);
  const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 100, 1000, text.c_str(), int(text.size()))); });
  const auto glyphs = Placed(line);
  ASSERT_EQ(glyphs.size(), text.size()) << line;
  double pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(glyphs[i].hg, static_cast<unsigned>(text[i]));  // the glyph set's handles are the codes
    EXPECT_EQ(glyphs[i].x, 100 + std::lround(pen)) << i;
    // The extent of the first i characters must end where glyph i starts, so measuring and drawing
    // have to use the same advances.
    EXPECT_EQ(glyphs[i].x, 100 + Extent(text.substr(0, i))) << i;
    // Advances are kept in sixteenths and the pen is rounded only when a glyph is placed. Two
    // advances of 166.5 thus end at 333; rounding each one first would give 334.
    pen += std::round(afm.widths[text[i]] * kEm / 1000.0 * 16) / 16;
  }
  EXPECT_EQ(Field(line, "font"), "DEV");
  EXPECT_EQ(Field(line, "text"), "{AVery Tidy Text}");
  // A character outside the glyph set takes the default character.
  const std::string other = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 100, 1000, u"a\u0416b", 3)); });
  const auto g = Placed(other);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1].hg, static_cast<unsigned>('?'));
}

TEST_F(FontMapperTest, ACyrillicOnlyFaceNeedsItsCharacterSet) {
  AddCyrillic(u"VelqCyrMap");
  ASSERT_TRUE(Select(Lf(u"VelqCyrMap", -40, 400, 0, ANSI_CHARSET, OUT_TT_PRECIS)));
  Chosen got = Realised();
  EXPECT_EQ(got.type, "DEV");  // the face lacks the set: a device font wins, not another TrueType face
  // Only the character set differs from the request above, so it alone turns the answer from a
  // device font to the TrueType face.
  ASSERT_TRUE(Select(Lf(u"VelqCyrMap", -40, 400, 0, RUSSIAN_CHARSET, OUT_TT_PRECIS)));
  got = Realised();
  EXPECT_EQ(got.type, "TT");
  EXPECT_EQ(got.face, "VelqCyrMap");
  const TEXTMETRICW tm = Metrics();
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
  EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(Face(), u"VelqCyrMap");
}

// The player's font creation: a request with OUT_TT_PRECIS must come out TrueType; when it does
// not, the sets are tried in this order until a TrueType face of the asked name and style comes.
TEST_F(FontMapperTest, ThePlayersCharsetRetriesEndOnTheRightFace) {
  AddCyrillic(u"VelqCyrRetry");
  static const BYTE kAltCharSets[] = {238, 161, 186, 204, 162, 177, 178, 222, 136, 128, 129, 130, 134, 0};
  // Returns the character set that worked, -1 when none did and -2 when a font could not be
  // selected. The font of the last attempt stays selected, and the Realised call below relies on
  // that.
  auto create = [&](const char16_t* face) -> int {
    LOGFONTW lf = Lf(face, -40, 400, 0, ANSI_CHARSET, OUT_TT_PRECIS);
    if (!Select(lf)) return -2;
    if (Metrics().tmPitchAndFamily & TMPF_TRUETYPE) return lf.lfCharSet;
    for (BYTE cs : kAltCharSets) {
      lf.lfCharSet = cs;
      if (!Select(lf)) return -2;
      const TEXTMETRICW tm = Metrics();
      // TrueType alone is not enough here: another family may cover the set being tried. The name,
      // weight and italic checks reject such a substitute and let the loop go on, so the Cyrillic
      // face ends on 204, the fourth entry.
      if ((tm.tmPitchAndFamily & TMPF_TRUETYPE) && Face() == face && tm.tmWeight == lf.lfWeight && !tm.tmItalic)
        return cs;
    }
    return -1;
  };
  EXPECT_EQ(create(u"VelqCyrRetry"), RUSSIAN_CHARSET);
  EXPECT_EQ(Realised().face, "VelqCyrRetry");
  EXPECT_EQ(create(u"DejaVu Sans"), ANSI_CHARSET);
  EXPECT_EQ(create(u"Helvetica"), -1);  // no TrueType face of the name: the device font stays
}

TEST_F(FontMapperTest, TextMetricsAgreeWithFreeType) {
  FreeTypeFace ft;
  const TT_OS2* os2 = ft.Os2();
  // The table belongs to the FreeType face, so the pointer is good only while ft lives, and it is
  // null when the font has no such table.
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft.get(), FT_SFNT_HHEA));
  ASSERT_NE(os2, nullptr);
  ASSERT_NE(hhea, nullptr);
  for (LONG em : {16L, 100L, 333L}) {
    SCOPED_TRACE(em);
    ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -em)));
    const TEXTMETRICW tm = Metrics();
    const double k = em / ft.Upem();
    EXPECT_EQ(tm.tmAscent, std::lround(os2->usWinAscent * k));
    EXPECT_EQ(tm.tmDescent, std::lround(os2->usWinDescent * k));
    // Ascent and descent are rounded before they are added. With 92.6 and 23.6 the height is 93 +
    // 24 = 117, although the plain sum rounds to 116.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - em);
    EXPECT_EQ(tm.tmAveCharWidth, std::lround(os2->xAvgCharWidth * k));
    EXPECT_EQ(tm.tmMaxCharWidth, std::lround(hhea->advance_Width_Max * k));
    EXPECT_EQ(tm.tmWeight, os2->usWeightClass);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    // The mask drops the family bits. TMPF_FIXED_PITCH is set for a font of variable pitch, in
    // spite of its name.
    EXPECT_EQ(tm.tmPitchAndFamily & 0x0F, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE);
    EXPECT_EQ(tm.tmFirstChar, os2->usFirstCharIndex);
    // A positive height asks for the cell.
    ASSERT_TRUE(Select(Lf(u"DejaVu Sans", tm.tmHeight)));
    // The cell height has to be turned back into an em, and rounding on the way may move the
    // result by one unit.
    EXPECT_NEAR(Metrics().tmHeight, tm.tmHeight, 1);
  }
  // The extent of a string is the sum of FreeType's advances.
  ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -64)));
  const std::u16string text = u"Typography, kerning; WAVE";
  double sum = 0;
  for (char16_t c : text) sum += ft.Advance(c);
  // The sum is taken in font units and scaled once. Advances rounded to whole units glyph by glyph
  // would drift away from this value.
  EXPECT_EQ(Extent(text), std::lround(sum * 64 / ft.Upem()));
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentPoint32W(hdc_, text.c_str(), int(text.size()), &sz));
  EXPECT_EQ(sz.cy, Metrics().tmHeight);
  SetTextCharacterExtra(hdc_, 3);
  // The extra space follows every character, the last one included: 25 characters add 75 units.
  EXPECT_EQ(Extent(text), std::lround(sum * 64 / ft.Upem()) + 3 * LONG(text.size()));
}

TEST_F(FontMapperTest, SelectionRealisesAgainAfterResetDC) {
  ASSERT_TRUE(Select(Lf(u"Courier", -40)));
  const Chosen before = Realised();
  DEVMODEW dm = Devmode(u"Reset", true);
  ASSERT_EQ(ResetDCW(hdc_, &dm), hdc_);
  const Chosen after = Realised();
  EXPECT_EQ(after.type, "DEV");
  EXPECT_EQ(after.iface, before.iface);
  const std::string line = OneText([&] { EXPECT_TRUE(TextOutW(hdc_, 0, 100, u"ab", 2)); });
  // The same device font must come back, but on the PDEV made by the reset; a realisation kept
  // from the old one would show pdev=1.
  EXPECT_EQ(Field(line, "pdev"), "2");
}

TEST_F(FontMapperTest, BadFontsSelectNothing) {
  ASSERT_TRUE(Select(Lf(u"Helvetica", -40)));
  HGDIOBJ before = GetCurrentObject(hdc_, OBJ_FONT);
  LOGFONTW lf = Lf(u"DejaVu Sans", -40);
  HFONT gone = CreateFontIndirectW(&lf);
  ASSERT_NE(gone, nullptr);
  ASSERT_TRUE(DeleteObject(gone));
  // Clears the error first, so that the code read below can only come from this SelectObject.
  SetLastError(0);
  EXPECT_EQ(SelectObject(hdc_, gone), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetCurrentObject(hdc_, OBJ_FONT), before);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  // An em far beyond what glyph bitmaps can be made for: the text fails cleanly.
  ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -0x7FFFFFF)));
  SetLastError(0);
  EXPECT_FALSE(TextOutW(hdc_, 0, 0, u"a", 1));
  EXPECT_NE(GetLastError(), 0u);
  LOGFONTW stock{};
  EXPECT_EQ(GetObjectW(GetStockObject(DEVICE_DEFAULT_FONT), sizeof stock, &stock), static_cast<int>(sizeof stock));
  EXPECT_EQ(stock.lfOutPrecision, OUT_DEVICE_PRECIS);
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
}

TEST_F(FontMapperTest, FontEscapesCarryTheSelectedFont) {
  ASSERT_TRUE(Select(Lf(u"Courier", -40)));
  ClearTrace();
  const BYTE id[6] = {1, 0, 0, 0, 0, 0};
  char out[2] = {};
  EXPECT_EQ(ExtEscape(hdc_, DOWNLOADFACE, sizeof id, reinterpret_cast<LPCSTR>(id), sizeof out, out), 3);
  const auto lines = LinesOf("ddi FontManagement");
  ASSERT_EQ(lines.size(), 1u);
  // The driver sees the font type and the number of the device font, and Courier is the second
  // one. For the TrueType font below only the type is checked, because its number is not fixed.
  EXPECT_EQ(Field(lines[0], "font"), "DEV:2") << lines[0];
  ASSERT_TRUE(Select(Lf(u"DejaVu Sans", -40)));
  ClearTrace();
  EXPECT_EQ(ExtEscape(hdc_, DOWNLOADFACE, sizeof id, reinterpret_cast<LPCSTR>(id), sizeof out, out), 3);
  ASSERT_EQ(LinesOf("ddi FontManagement").size(), 1u);
  EXPECT_EQ(Field(LinesOf("ddi FontManagement")[0], "font").rfind("TT:", 0), 0u);
}

struct Listed {
  std::string family, full;
  DWORD type;
  LOGFONTW lf;
};

int Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
  // Font family enumeration passes an ENUMLOGFONTW whose first member is the LOGFONTW, so the cast
  // reaches the full name behind it. The callback must not be used with an enumeration that passes
  // a bare LOGFONTW.
  const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
  reinterpret_cast<std::vector<Listed>*>(p)->push_back(
      Listed{plat::ToUtf8(lf->lfFaceName), plat::ToUtf8(elf->elfFullName), type, *lf});
  // A nonzero answer asks for the next font, and the last answer becomes the result of the
  // enumeration, which is why the full listing returns 1.
  return 1;
}
int StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  return 0;
}

TEST_F(FontMapperTest, EnumFontFamiliesListsDeviceAndTrueTypeFamilies) {
  AddCyrillic(u"VelqCyrShown");
  AddCyrillic(u"VelqCyrHidden", true);
  std::vector<Listed> all;
  EXPECT_EQ(EnumFontFamiliesW(hdc_, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  auto find = [&](const std::string& family) -> const Listed* {
    // The result points into the vector, so it is good only until the list changes; null means
    // that the family was not listed.
    for (const Listed& l : all)
      if (l.family == family) return &l;
    return nullptr;
  };
  for (const char* dev : {"Helvetica", "Courier", "Times-Roman"}) {
    const Listed* l = find(dev);
    ASSERT_NE(l, nullptr) << dev;
    EXPECT_EQ(l->type, static_cast<DWORD>(DEVICE_FONTTYPE));
    EXPECT_EQ(l->full, dev);
  }
  for (const char* tt : {"DejaVu Sans", "DejaVu Serif", "VelqCyrShown"}) {
    const Listed* l = find(tt);
    ASSERT_NE(l, nullptr) << tt;
    EXPECT_EQ(l->type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
  }
  EXPECT_EQ(find("VelqCyrHidden"), nullptr);
  // One entry per family.
  int dejavu = 0;
  for (const Listed& l : all) dejavu += l.family == "DejaVu Sans";
  EXPECT_EQ(dejavu, 1);

  // Every face of a family, elfFullName the face name of the IFIMETRICS that the font realises.
  std::vector<Listed> faces;
  EnumFontFamiliesW(hdc_, u"DejaVu Sans", Collect, reinterpret_cast<LPARAM>(&faces));
  EXPECT_GE(faces.size(), 4u);
  for (const Listed& l : faces) {
    LOGFONTW lf = l.lf;
    // The enumerated record carries a size of its own. Only height and width are replaced, so
    // face, weight and italic still lead back to the listed face; width 0 keeps its natural
    // proportions.
    lf.lfHeight = -30;
    lf.lfWidth = 0;
    ASSERT_TRUE(Select(lf));
    std::string full = l.full;
    // The trace writes spaces in face names as underscores, so "DejaVu Sans Bold" has to be
    // compared as "DejaVu_Sans_Bold".
    for (char& c : full)
      if (c == ' ') c = '_';
    EXPECT_EQ(Realised().face, full);
  }
  // The hidden face is found by its name; CLIP_EMBEDDED does not steer the choice.
  LOGFONTW hidden = Lf(u"VelqCyrHidden", -30, 400, 0, RUSSIAN_CHARSET);
  hidden.lfClipPrecision = CLIP_EMBEDDED;
  ASSERT_TRUE(Select(hidden));
  EXPECT_EQ(Realised().face, "VelqCyrHidden");
  // The callback's 0 stops the enumeration.
  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesW(hdc_, nullptr, StopAtFirst, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_EQ(EnumFontsW(hdc_, u"Courier", StopAtFirst, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(FontMapperTest, EnumFontFamiliesExFiltersBySetAndFace) {
  AddCyrillic(u"VelqCyrEx");
  std::vector<Listed> cyr;
  LOGFONTW lf = Lf(u"", 0, 0, 0, RUSSIAN_CHARSET);
  EnumFontFamiliesExW(hdc_, &lf, Collect, reinterpret_cast<LPARAM>(&cyr), 0);
  bool sawCyr = false;
  for (const Listed& l : cyr) {
    EXPECT_EQ(l.lf.lfCharSet, RUSSIAN_CHARSET) << l.family;
    EXPECT_NE(l.type, static_cast<DWORD>(DEVICE_FONTTYPE)) << l.family;  // the device fonts are ANSI only
    // The checks in this loop also pass for an empty list, so the flag proves that the Cyrillic
    // face was really there.
    sawCyr = sawCyr || l.family == "VelqCyrEx";
  }
  EXPECT_TRUE(sawCyr);
  std::vector<Listed> sets;
  lf = Lf(u"VelqCyrEx", 0, 0, 0, DEFAULT_CHARSET);
  EnumFontFamiliesExW(hdc_, &lf, Collect, reinterpret_cast<LPARAM>(&sets), 0);
  // DEFAULT_CHARSET with a face name lists the face once for each set it supports. This face has
  // one, and the entry names that set and not the default that was asked for.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].lf.lfCharSet, RUSSIAN_CHARSET);
}

}  // namespace
}  // namespace velq::test
