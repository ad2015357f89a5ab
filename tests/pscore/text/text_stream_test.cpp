// Text on the stream: the show forms, device fonts announced and re-encoded, the substitution of
// printer fonts with its table from printer data, composite codes, incremental glyphs, the budget
// and the glyphs that a font does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/text/font_download.h"
#include "pscore/text/text_output.h"
#include "tests/pscore/fixtures/draw_fixture.h"
#include "tests/pscore/text/device_font_fixture.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/font_builders.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::BrushBuilder;
using velq::test::FontObjectBuilder;
using velq::test::StringObjectBuilder;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Whether the text holds these lines (each one whole) in this order.
::testing::AssertionResult HasLinesInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::vector<std::string> all;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    all.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  size_t at = 0;
  for (const std::string& want : lines) {
    while (at < all.size() && all[at] != want) ++at;
    if (at == all.size()) return ::testing::AssertionFailure() << "missing in order: " << want;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

std::string Dejavu() { return velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"); }

// A face from bytes made in the test.
FontObjectBuilder FaceOf(const std::string& bytes, double em) {
  auto file = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
  velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(file, 0);
  EXPECT_TRUE(face != nullptr) << GetLastError();
  return FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(em));
}

// A DejaVu Sans subset of exactly `count` glyphs: .notdef and characters from U+0021 on (the C1
// controls left out), as many as make the count with their components.
std::string Subset(ULONG count, const std::u16string& family = u"Velq Test Sans") {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(Dejavu());
  EXPECT_TRUE(file != nullptr);
  if (file == nullptr) return std::string();
  const velq::test::TrueTypeFont source = velq::test::TrueTypeFont::Parse(std::string(file->begin(), file->end()));
  for (ULONG n = count - 1; n > 0; --n) {
    std::u16string chars;
    for (char16_t c = 0x21; chars.size() < n; ++c) {
      if (c < 0x7F || c >= 0xA0) chars.push_back(c);
    }
    const std::string bytes = source.Subset(chars, family).Write();
    auto probe = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
    velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(probe, 0);
    if (face == nullptr) break;
    const ULONG have = velq::plat::TrueTypeFaceGlyphCount(face);
    if (have == count) return bytes;
    if (have < count) break;
  }
  ADD_FAILURE() << "no subset of " << count << " glyphs";
  return std::string();
}

std::string Hex(ULONG v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(v));
  return b;
}

class TextStreamTest : public DeviceFontTest {
 protected:
  void SetUp() override {
    DeviceFontTest::SetUp();
    const std::string path = std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL";
    const std::u16string wide(path.begin(), path.end());
    resources = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    GetFuncTable(resources);
    UseLibrary();
  }
  void TearDown() override {
    device.reset();
    DeviceFontTest::TearDown();
    GetFuncTable(nullptr);
    FreeLibrary(resources);
  }
  PDEV* Start(DEVMODEW* dm = nullptr) {
    pdev = Enable(dm);
    if (pdev == nullptr) return nullptr;
    device = CoreDevice(table, reinterpret_cast<DHPDEV>(pdev));
    so = device->surface();
    return pdev;
  }
  // The printer data of the substitution table: the bytes given, with their size.
  void SubTable(const std::vector<BYTE>& bytes, DWORD size) {
    WCHAR name[] = u"TTFontSubTable";
    WCHAR sizeName[] = u"TTFontSubTableSize";
    ASSERT_EQ(SetPrinterDataW(printer->handle(), name, REG_BINARY, const_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer->handle(), sizeName, REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  static std::vector<BYTE> Names(const std::vector<std::u16string>& names) {
    std::vector<BYTE> out;
    for (const std::u16string& n : names) {
      for (char16_t c : n) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
      }
      out.push_back(0);
      out.push_back(0);
    }
    return out;
  }
  template <typename F>
  std::string Wrote(F step) {
    const size_t before = Output(pdev).size();
    step();
    return Output(pdev).substr(before);
  }
  BOOL Text(STROBJ* pstro, FONTOBJ* pfo, RECTL* extra = nullptr, RECTL* opaque = nullptr) {
    BrushBuilder black = BrushBuilder::Solid(0);
    BrushBuilder white = BrushBuilder::Solid(0xFFFFFF);
    return pdlTextOut(so, pstro, pfo, nullptr, extra, opaque, black.get(), white.get(), nullptr, 0x0D0D);
  }
  std::string Shown(STROBJ* pstro, FONTOBJ* pfo) {
    return Wrote([&] { EXPECT_TRUE(Text(pstro, pfo)); });
  }
  // A device-font string of character codes.
  StringObjectBuilder DeviceString(FONTOBJ* pfo, const std::vector<HGLYPH>& codes, std::vector<POINTL> at,
                                   FLONG accel = SO_FLAG_DEFAULT_PLACEMENT) {
    velq::plat::StringDesc d;
    d.glyphs = codes;
    d.positions = std::move(at);
    d.flAccel = accel;
    return StringObjectBuilder(pfo, d);
  }

  HMODULE resources = nullptr;
  PDEV* pdev = nullptr;
  std::unique_ptr<velq::test::TestDevice> device;
  SURFOBJ* so = nullptr;
};

// The show forms of a device font (Helvetica, font 1).
TEST_F(TextStreamTest, ShowFormsFollowPlacementAndTextState) {
  ASSERT_NE(Start(), nullptr);
  FONTOBJ* helvetica = DeviceFontObject(pdev, 1, 0.1f);
  ASSERT_NE(helvetica, nullptr);
  const std::vector<HGLYPH> abc = {'A', 'B', 'C'};
  struct Case {
    const char* what;
    FLONG accel;
    std::vector<POINTL> at;
    LONG outline;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"default placement", SO_FLAG_DEFAULT_PLACEMENT, {{100, 200}, {160, 200}, {220, 200}}, 0, {"(ABC)100 200 M _T"}},
      {"explicit, one baseline", 0, {{100, 200}, {160, 200}, {230, 200}}, 0, {"(ABC)[60 70 0 ]100 200 M Tx"}},
      {"explicit, changing y", 0, {{100, 200}, {160, 190}, {230, 180}}, 0, {"(ABC)[60 -10 70 -10 0 0 ]100 200 M Txy"}},
      {"outline, one by one", 0, {{100, 200}, {160, 200}, {230, 200}}, 3,
       {"(A)100 200 M 3 TO", "(B)160 200 M 3 TO", "(C)230 200 M 3 TO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pdev->lOutlineWidth = c.outline;
    StringObjectBuilder s = DeviceString(helvetica, abc, c.at, c.accel);
    const std::string wrote = Shown(s.get(), helvetica);
    EXPECT_TRUE(HasLinesInOrder(wrote, c.lines)) << wrote;
  }
  pdev->lOutlineWidth = 0;
  // More than 62 advances go in groups of 62 a line.
  std::vector<HGLYPH> many(70, 'x');
  std::vector<POINTL> at;
  for (LONG i = 0; i < 70; ++i) at.push_back(POINTL{10 * i, 50});
  StringObjectBuilder s = DeviceString(helvetica, many, at, 0);
  const std::string wrote = Shown(s.get(), helvetica);
  std::string group;
  for (int i = 0; i < 62; ++i) group += "10 ";
  EXPECT_NE(wrote.find("[" + group + "\n"), std::string::npos) << wrote;
  EXPECT_NE(wrote.find("10 0 ]0 50 M Tx"), std::string::npos) << wrote;
}

// A device font used twice on a page is announced once and counted for the trailer; Latin-1 text
// re-encodes it once, and it is selected under the "_" name from then on.
TEST_F(TextStreamTest, DeviceFontsAreAnnouncedOnceAndReencodedOnce) {
  ASSERT_NE(Start(), nullptr);
  FONTOBJ* helvetica = DeviceFontObject(pdev, 1, 0.1f);
  StringObjectBuilder plain = DeviceString(helvetica, {'H', 'i'}, {{10, 10}, {20, 10}});
  StringObjectBuilder latin = DeviceString(helvetica, {'C', 0xE9}, {{10, 40}, {20, 40}});
  const std::string first = Shown(plain.get(), helvetica);
  EXPECT_TRUE(HasLinesInOrder(first, {"%%IncludeFont: Helvetica", "[100 0 0 -100 0 0]/Helvetica MF", "(Hi)10 10 M _T"}))
      << first;
  const std::string again = Shown(plain.get(), helvetica) + Shown(latin.get(), helvetica) + Shown(latin.get(), helvetica);
  EXPECT_EQ(Count(again, "%%IncludeFont"), 0u) << again;
  EXPECT_EQ(Count(again, "LATENC /_Helvetica /Helvetica reencode"), 1u) << again;
  EXPECT_EQ(Count(again, "/reencode"), 1u) << "resource 7 once";
  EXPECT_TRUE(HasLinesInOrder(again, {"[100 0 0 -100 0 0]/_Helvetica MF", "(C\\351)10 40 M _T"})) << again;
  EXPECT_TRUE(IsDeviceFontUsed(pdev, 1));
  EXPECT_FALSE(IsDeviceFontUsed(pdev, 2));
  // Simulated italic and bold of a device font.
  FONTOBJ* other = DeviceFontObject(pdev, 3, 0.1f);
  other->flFontType |= FO_SIM_ITALIC | FO_SIM_BOLD;
  StringObjectBuilder s = DeviceString(other, {'o', 'k'}, {{0, 90}, {30, 90}});
  const std::string sim = Shown(s.get(), other);
  EXPECT_TRUE(HasLinesInOrder(sim, {"%%IncludeFont: Courier", "[100 0 0 -100 0 0]/Courier MF", "2.398 _sbld", " _SIF", "(ok)0 90 M BT", " _RF"})) << sim;
}

// Substitution: the table from printer data maps DejaVu Sans to the library's Helvetica; text all
// in code page 1252 prints with it, its bytes through the code page; other text downloads.
TEST_F(TextStreamTest, SubstitutionTakesPrinterFontsForCodePage1252Text) {
  const std::vector<BYTE> t = Names({u"DejaVu Sans", u"Helvetica", u""});
  SubTable(t, static_cast<DWORD>(t.size()));
  ASSERT_NE(Start(), nullptr);
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(Dejavu(), FontObjectBuilder::Upright(83));
  StringObjectBuilder abc = StringObjectBuilder::Text(font, u"AB\u2122", POINTL{100, 300});
  const std::string sub = Shown(abc.get(), font.get());
  EXPECT_TRUE(HasLinesInOrder(sub, {"%%IncludeFont: Helvetica", "[83 0 0 -83 0 0]/Helvetica MF"})) << sub;
  // fSlowFonts is on: substituted text is placed glyph by glyph.
  EXPECT_NE(sub.find("(AB\\231)["), std::string::npos) << sub;
  EXPECT_EQ(sub.find("BeginFont"), std::string::npos) << sub;
  StringObjectBuilder cyrillic = StringObjectBuilder::Text(font, u"A\u0411C", POINTL{100, 400});
  const std::string download = Shown(cyrillic.get(), font.get());
  EXPECT_NE(download.find("%%BeginFont: DejaVu_Sans"), std::string::npos) << download;
  EXPECT_EQ(download.find("Helvetica"), std::string::npos) << download;
}

// A substitution table that does not hold together gives the model's (empty) table.
TEST_F(TextStreamTest, AMalformedSubstitutionTableGivesTheModelsTable) {
  const std::vector<BYTE> good = Names({u"DejaVu Sans", u"Helvetica", u""});
  std::vector<BYTE> odd = good;
  odd.push_back(0x41);
  std::vector<BYTE> unended = Names({u"DejaVu Sans", u"Helvetica"});
  unended.resize(unended.size() - 2);
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD size;
    bool substitutes;
  } cases[] = {
      {"sound", good, static_cast<DWORD>(good.size()), true},
      {"odd size", odd, static_cast<DWORD>(odd.size()), false},
      {"last name unended", unended, static_cast<DWORD>(unended.size()), false},
      {"no empty name at the end", Names({u"DejaVu Sans", u"Helvetica"}), static_cast<DWORD>(good.size() - 2), false},
      {"size past the value", good, static_cast<DWORD>(good.size() + 8), false},
      {"size short of the value", good, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SubTable(c.bytes, c.size);
    ASSERT_NE(Start(), nullptr);
    const bool hasTable = pdev->lpTTSubstTable != nullptr;
    EXPECT_TRUE(hasTable);
    EXPECT_EQ(LookupSubstitute(pdev, u"DejaVu Sans") != nullptr, c.substitutes);
    Disable(pdev);
    device.reset();
  }
  const struct {
    std::vector<BYTE> bytes;
    bool ok;
  } shapes[] = {
      {Names({u""}), true},
      {Names({u"A", u"B", u"C", u"D", u""}), true},
      {Names({u"A", u"B", u"C", u""}), false},  // the table ends inside a pair: "C" then ""
      {Names({u"A"}), false},
      {{0x41, 0x00}, false},
      {{}, false},
  };
  for (const auto& s : shapes) EXPECT_EQ(CheckSubTable(s.bytes.data(), s.bytes.size()), s.ok ? TRUE : FALSE);
}

// Composite codes: glyphs 10, 270 and 10 of a 300-glyph font take slots 0 and 1 of base font 0,
// codes 4 and 5; a string of more than 500 new glyphs spans three base fonts, switched by the
// escape byte and the base font's number.
TEST_F(TextStreamTest, CompositeFontsNumberGlyphsInFirstUseOrder) {
  ASSERT_NE(Start(), nullptr);
  FontObjectBuilder font = FaceOf(Subset(300), 40);
  ASSERT_EQ(FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr), 300u);
  velq::plat::StringDesc d;
  d.glyphs = {10, 270, 10};
  d.positions = {{10, 100}, {40, 100}, {70, 100}};
  d.flAccel = 0;
  StringObjectBuilder s(font.get(), d);
  const std::string wrote = Shown(s.get(), font.get());
  EXPECT_EQ(Count(wrote, "%%BeginFont: Velq_Test_Sans"), 3u) << "base font 0 defined, filled, the composite";
  EXPECT_NE(wrote.find("_000 exch definefont pop"), std::string::npos);
  EXPECT_EQ(wrote.find("_001"), std::string::npos) << wrote;
  EXPECT_EQ(Count(wrote, "Encoding 4 /c4 put"), 1u);
  EXPECT_EQ(Count(wrote, "Encoding 5 /c5 put"), 1u);
  EXPECT_EQ(Count(wrote, "/c6 put"), 0u);
  EXPECT_NE(wrote.find("(\\004\\005\\004)[30 30 0 ]10 100 M Tx"), std::string::npos) << wrote;
  ASSERT_EQ(pdev->cFontRecords, 1);
  EXPECT_EQ(pdev->lpFontRecords[0].lpSlots[270], 1);

  FontObjectBuilder big = FontObjectBuilder::TrueTypeFile(Dejavu(), FontObjectBuilder::Upright(16));
  velq::plat::StringDesc m;
  for (HGLYPH g = 1; g <= 520; ++g) {
    m.glyphs.push_back(g);
    m.positions.push_back(POINTL{static_cast<LONG>(g % 26) * 20, static_cast<LONG>(g / 26) * 20});
  }
  StringObjectBuilder wide(big.get(), m);
  const std::string three = Shown(wide.get(), big.get());
  for (const char* name : {"_000 exch definefont", "_001 exch definefont", "_002 exch definefont"}) {
    EXPECT_EQ(Count(three, name), 1u) << name;
  }
  EXPECT_NE(three.find("FDepVector 1 /"), std::string::npos);
  EXPECT_NE(three.find("FDepVector 2 /"), std::string::npos);
  EXPECT_NE(three.find("\\377\\001\\004"), std::string::npos) << "escape to base font 1 at its first code";
  EXPECT_NE(three.find("\\377\\002\\004"), std::string::npos);
}

// A second string adds only the glyphs the printer lacks; the same string again adds nothing and
// selects nothing anew.
TEST_F(TextStreamTest, GlyphsAreSentOnce) {
  ASSERT_NE(Start(), nullptr);
  FontObjectBuilder font = FaceOf(Subset(120), 75);
  StringObjectBuilder first = StringObjectBuilder::Text(font, u"abc", POINTL{10, 100});
  StringObjectBuilder second = StringObjectBuilder::Text(font, u"cab!d", POINTL{10, 200});
  const std::string one = Shown(first.get(), font.get());
  EXPECT_EQ(Count(one, "/FontType 3 def"), 1u);
  EXPECT_EQ(Count(one, " put CD /c"), 3u);
  const std::string two = Shown(second.get(), font.get());
  EXPECT_EQ(Count(two, "/FontType 3 def"), 0u);
  EXPECT_EQ(Count(two, " put CD /c"), 2u) << two;
  EXPECT_TRUE(HasLinesInOrder(two, {"/Velq_Test_Sans01200_" + Hex(font.get()->iUniq) + " $origff begin", "end", "%%EndFont"})) << two;
  const std::string three = Shown(second.get(), font.get());
  EXPECT_EQ(three.find("MF"), std::string::npos) << three;
  EXPECT_EQ(three.find("BeginFont"), std::string::npos) << three;
}

// Glyph handles past the font's count are left out; a handle of -1 fails the call.
TEST_F(TextStreamTest, GlyphsTheFontLacksAreLeftOut) {
  ASSERT_NE(Start(), nullptr);
  FontObjectBuilder font = FaceOf(Subset(120), 75);
  // The engine makes no string of a handle it lacks: the positions are patched after it.
  velq::plat::StringDesc d;
  d.glyphs = {5, 7, 6};
  d.positions = {{10, 100}, {60, 100}, {110, 100}};
  StringObjectBuilder s(font.get(), d);
  std::vector<GLYPHPOS> gp = velq::test::EnumerateString(s.get());
  ASSERT_EQ(gp.size(), 3u);
  gp[1].hg = 5000;
  gp[1].pgdf = nullptr;
  STROBJ patched = *s.get();
  patched.pgp = gp.data();
  patched.cGlyphs = 3;
  patched.flAccel = SO_GLYPHINDEX_TEXTOUT;
  patched.pwszOrg = nullptr;
  const std::string wrote = Shown(&patched, font.get());
  EXPECT_EQ(Count(wrote, " put CD /c"), 2u) << wrote;
  EXPECT_TRUE(HasLinesInOrder(wrote, {"10 100 M", "(\\005)t", "60 100 M", "110 100 M", "(\\006)t"})) << wrote;
}

// The budget of 1 MB: DejaVu Sans, then DejaVu Sans Mono flushes the first, and DejaVu Sans again
// flushes the second.
TEST_F(TextStreamTest, TheBudgetFlushesFontsBeforeANewOneWouldPassIt) {
  ASSERT_NE(Start(), nullptr);
  pdev->cbFontBudget = 1u << 20;
  FontObjectBuilder sans = FontObjectBuilder::TrueTypeFile(Dejavu(), FontObjectBuilder::Upright(75));
  FontObjectBuilder mono =
      FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSansMono.ttf"), FontObjectBuilder::Upright(75));
  StringObjectBuilder a = StringObjectBuilder::Text(sans, u"Sans", POINTL{10, 100});
  StringObjectBuilder b = StringObjectBuilder::Text(mono, u"Mono", POINTL{10, 200});
  const std::string s1 = Shown(a.get(), sans.get());
  EXPECT_EQ(s1.find("flushfonts"), std::string::npos);
  const std::string s2 = Shown(b.get(), mono.get());
  EXPECT_LT(s2.find("flushfonts"), s2.find("%%BeginFont: DejaVu_Sans_Mono")) << s2;
  const std::string s3 = Shown(a.get(), sans.get());
  EXPECT_LT(s3.find("flushfonts"), s3.find("%%BeginFont: DejaVu_Sans")) << s3;
  EXPECT_EQ(pdev->cFontRecords, 1);
}

// The format choice by size: bitmaps below the lower limit (12 points), outlines from it on.
TEST_F(TextStreamTest, TheFormatChoiceFollowsTheSize) {
  ASSERT_NE(Start(), nullptr);
  const struct {
    LONG points;
    BOOL outlines;
  } cases[] = {{4, FALSE}, {10, FALSE}, {11, FALSE}, {12, TRUE}, {24, TRUE}, {100, TRUE}};
  for (const auto& c : cases) {
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(Dejavu(), FontObjectBuilder::Upright(c.points * 600.0 / 72));
    pdev->gs.lFontSize = GetFontSize(pdev, font.get(), nullptr);
    EXPECT_EQ(ChooseOutline(pdev, font.get()), c.outlines) << c.points;
  }
  FONTOBJ* helvetica = DeviceFontObject(pdev, 1, 1.0f);
  EXPECT_FALSE(ChooseOutline(pdev, helvetica));
}

// Slots stop at 64,000: the escape byte addresses base fonts 0 to 255 only.
TEST(CompositeSlots, StopWhereNoBaseFontCanAddressThem) {
  WORD slots[3] = {kNoSlot, kNoSlot, kNoSlot};
  FontRecord r{};
  r.cGlyphs = 3;
  r.lpSlots = slots;
  r.wNextSlot = static_cast<WORD>(kMaxSlots - 1);
  EXPECT_EQ(RenumberGlyph(&r, 0), kMaxSlots - 1);
  EXPECT_EQ(RenumberGlyph(&r, 0), kMaxSlots - 1) << "a glyph keeps its slot";
  EXPECT_EQ(RenumberGlyph(&r, 1), kNoSlot);
  EXPECT_EQ(RenumberGlyph(&r, 7), kNoSlot) << "past the font's glyphs";
  EXPECT_EQ(r.wNextSlot, kMaxSlots);
}

// The double-byte codes of printer fonts: the Shift-JIS conversion of records with flag 0x40,
// and its vertical forms with flag 0x20, high byte first.
TEST_F(TextStreamTest, DoubleByteCodesOfPrinterFonts) {
  ASSERT_NE(Start(), nullptr);
  const struct {
    WORD code;
    DWORD flags;
    std::string bytes;
  } cases[] = {
      {0x41, 0, "A"},
      {0x8140, 0, "\\201@"},
      {0x41, 0x40, "\\205`"},          // 0x41 + 0x851F = 0x8560
      {0x20, 0x40, "\\206@"},
      {0x70, 0x40, "\\205\\220"},      // 0x70 + 0x8520
      {0xB1, 0x40, "\\205\\257"},      // 0xB1 + 0x84FE
      {0xEB50, 0x40, "\\201E"},
      {0x8141, 0x60, "\\353A"},        // 0x8141 + 0x6A00
      {0x8740, 0x60, "\\356@"},
      {0x9000, 0x60, "\\220\\000"},
  };
  for (const auto& c : cases) {
    const std::string wrote = Wrote([&] { EXPECT_TRUE(WriteCodeString(pdev, &c.code, 1, kCodesDbcs, c.flags, FALSE)); });
    EXPECT_EQ(wrote, "(" + c.bytes + ")") << std::hex << c.code << " " << c.flags;
  }
}

// A realisation below one pixel still gets an em of one.
TEST_F(TextStreamTest, TheEmOfATinyFontIsAtLeastOnePixel) {
  ASSERT_NE(Start(), nullptr);
  FontObjectBuilder font = FaceOf(Subset(40), 0.4);
  EXPECT_EQ(DeviceEm(font.get()), 1);
  StringObjectBuilder s = StringObjectBuilder::Text(font, u"ab", POINTL{10, 10});
  const std::string wrote = Shown(s.get(), font.get());
  EXPECT_NE(wrote.find("/FontMatrix [1 1 div 0 0 1 1 div 0 0] def"), std::string::npos) << wrote;
}

// Underline and strike-out: the rectangles themselves are filled, not the box around both; the
// opaque rectangle is filled before the text.
TEST_F(TextStreamTest, ExtraRectanglesAreFilledAsTheyAre) {
  ASSERT_NE(Start(), nullptr);
  FONTOBJ* helvetica = DeviceFontObject(pdev, 1, 0.1f);
  StringObjectBuilder s = DeviceString(helvetica, {'U'}, {{100, 200}});
  RECTL extra[3] = {{100, 205, 180, 210}, {100, 170, 180, 175}, {0, 0, 0, 0}};
  RECTL opaque{90, 100, 200, 220};
  const std::string wrote = Wrote([&] { EXPECT_TRUE(Text(s.get(), helvetica, extra, &opaque)); });
  EXPECT_TRUE(HasLinesInOrder(wrote, {"n", "110 120 90 100 B", "(U)100 200 M _T", "n", "80 5 100 205 B",
                                      "80 5 100 170 B"}))
      << wrote;
  EXPECT_EQ(wrote.find("80 40 100 170 B"), std::string::npos) << "no box over both";
}

TEST_F(TextStreamTest, BadArgumentsFailWithTheLastError) {
  ASSERT_NE(Start(), nullptr);
  FONTOBJ* helvetica = DeviceFontObject(pdev, 1, 0.1f);
  StringObjectBuilder s = DeviceString(helvetica, {'A'}, {{0, 0}});
  BrushBuilder black = BrushBuilder::Solid(0);
  SetLastError(0);
  EXPECT_FALSE(pdlTextOut(so, nullptr, helvetica, nullptr, nullptr, nullptr, black.get(), nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  FONTOBJ* outside = OutsideFontObject(pdev, 99);
  SetLastError(0);
  EXPECT_FALSE(Text(s.get(), outside));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace velq::pscore::test
