// Fonts in the player: the angles of jf_atan, the LOGFONTW that record 11 builds, the realisation
// with its page turn and character-set retries over the recording printer, and the font cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <numbers>

#include "platform/base/strings.h"
#include "platform/gdi/fonts.h"
#include "player/objects.h"
#include "tests/player/vector_fixture.h"
#include "tests/support/cyrillic_font.h"

namespace {

using namespace velq::test;
namespace vp = velq::player;
namespace plat = velq::plat;

TEST(JfAtan, TenthsOfADegreeRoundedAwayFromZero) {
  // y grows downwards: a vector with negative y points up, at a positive angle.
  const double deg = std::numbers::pi / 180.0;
  struct Case {
    double x, y;
    LONG want;
  } cases[] = {
      {0, -5, 900}, {0, 5, -900}, {0, 0, 0},                 // x = 0
      {1, -573, 899}, {1, 573, -899},                        // 90 - atan(1/573) = 89.90000 degrees
      {1, -574, 900}, {1, 574, -900}, {-1, -574, 900},       // beyond 573: straight up or down
      {10, 0, 0}, {-10, 0, 1800},                            // along the axis
      {5, -5, 450}, {-5, -5, 1350}, {-5, 5, -1350}, {5, 5, -450},  // the four quadrants
      {1000, -1000 * std::tan(12.56 * deg), 126},            // 125.6 tenths
      {1000, 1000 * std::tan(12.56 * deg), -126},            // -125.6: away from zero, not -125
      {1000, -1000 * std::tan(12.54 * deg), 125},            // 125.4
      {1000, 1000 * std::tan(12.54 * deg), -125},
  };
  for (const Case& c : cases) EXPECT_EQ(vp::jf_atan(c.x, c.y), c.want) << c.x << ", " << c.y;
}

class FontTest : public LoadedJournalTest {
 protected:
  void TearDown() override {
    ReleaseLoaded();
    for (const std::string& f : added_) RemoveFontResourceW(plat::FromUtf8(f).c_str());
    VectorTest::TearDown();
  }
  // One page of the given fonts; their ids.
  std::vector<DWORD> LoadFonts(const std::vector<JFont>& fonts) {
    JournalBuilder b = Builder();
    b.BeginPage();
    std::vector<DWORD> ids;
    for (const JFont& f : fonts) ids.push_back(b.Font(f));
    b.EndPage();
    Load(b.Build());
    return ids;
  }
  velq::journal::Record RecordAt(uint32_t pos) {
    velq::journal::Record r;
    const velq::journal::ParseContext ctx{g_.journal.bytes, &g_.journal.bitmapSizes};
    velq::journal::ParseError e;
    EXPECT_TRUE(velq::journal::ParseRecord(ctx, pos, g_.journal.trailer.summaryPos, r, &e)) << e.detail;
    return r;
  }
  vp::FontObject* Object(DWORD id) { return static_cast<vp::FontObject*>(vp::GetPlayerObject(vp::kObjFont, id)); }
  // The LOGFONTW the handle of a font was made with.
  LOGFONTW Made(DWORD id) {
    LOGFONTW lf{};
    vp::FontObject* o = Object(id);
    EXPECT_TRUE(o != nullptr && o->hFont != nullptr);
    if (o != nullptr && o->hFont != nullptr) {
      EXPECT_EQ(GetObjectW(static_cast<HGDIOBJ>(o->hFont), sizeof lf, &lf), int{sizeof lf});
    }
    return lf;
  }
  int32_t Select(DWORD id) {
    const int32_t e = vp::jfSelectFont(&g_, id);
    vp::jfUnSelectFont(&g_, id);
    return e;
  }
  void AddCyrillic(const std::u16string& family) {
    const std::string file = Path(plat::ToUtf8(family) + ".ttf");
    {
      std::ofstream out(file, std::ios::binary);
      out << MakeCyrillicOnlyFont(family);
    }
    ASSERT_EQ(AddFontResourceW(plat::FromUtf8(file).c_str()), 1);
    added_.push_back(file);
  }

  std::vector<std::string> added_;
};

TEST_F(FontTest, TheLogFontComesFromTheHeader) {
  struct Case {
    const char* name;
    JFont font;
    LONG height, width, escapement, orientation;
  } cases[] = {
      // The em of 2048 units through the identity; the width keeps the face's own proportion.
      {"identity", {}, -2048, 0, 0, 0},
      // A scale of 1/100 both ways: 20.48 units high, the proportion unchanged.
      {"scaled", {.transform = {0.01f, 0, 0, 0.01f, 0, 0}}, -20, 0, 0, 0},
      // Twice as wide as high: lw = 1000 x 0.02 = 20.
      {"wide", {.transform = {0.02f, 0, 0, 0.01f, 0, 0}}, -20, 20, 0, 0},
      // 41 x 0.5 = 20.5: rounded away from zero.
      {"half", {.unitsPerEm = 41, .transform = {0.5f, 0, 0, 0.5f, 0, 0}}, -21, 0, 0, 0},
      // Turned a quarter left (y down): the baseline (M11, M12) = (0, -1) points up.
      {"quarter", {.transform = {0, -0.01f, 0.01f, 0, 0, 0}}, -20, 0, 900, 900},
      // The first run's extents give the escapement; the orientation stays the transform's.
      {"extents", {.transform = {0, -0.01f, 0.01f, 0, 0, 0}, .extentX = 100, .extentY = 100}, -20, 0, -450, 900},
      {"extent y only", {.extentY = -30}, -2048, 0, 900, 0},
      // The translation is added to the baseline vector: (1 + 0, 0 - 1) is 45 degrees up.
      {"translated", {.transform = {1, 0, 0, 1, 0, -1}}, -2048, 0, 450, 450},
  };
  std::vector<JFont> fonts;
  for (const Case& c : cases) fonts.push_back(c.font);
  const std::vector<DWORD> ids = LoadFonts(fonts);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(ids[i])), 0) << g_.errorRule;
    const vp::FontObject* o = Object(ids[i]);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->id, ids[i]);
    EXPECT_EQ(o->lf.lfHeight, cases[i].height);
    EXPECT_EQ(o->lf.lfWidth, cases[i].width);
    EXPECT_EQ(o->lf.lfEscapement, cases[i].escapement);
    EXPECT_EQ(o->lf.lfOrientation, cases[i].orientation);
    EXPECT_EQ(std::u16string(o->lf.lfFaceName), u"Arial");
  }
}

TEST_F(FontTest, StyleFaceAndSubstitutionList) {
  JFont styled{.weight = 700, .style = 0x13, .charSet = 204, .outPrecision = 8, .clipPrecision = 0x10, .quality = 2,
               .pitchAndFamily = 0x22, .face = u"VelqStyled"};
  JFont device{.deviceFont = 1, .face = u"Courier", .subst = {0x2022, 0x41, 0x2019}};
  JFont notDevice{.face = u"Courier", .subst = {0x2022, 0x41}};
  JFont longName{.face = std::u16string(40, u'x')};
  // A face the printer has: the record's file is not installed, the font is still marked.
  JournalBuilder b = Builder();
  b.BeginPage();
  const uint32_t file = b.EmbeddedFont(ByteVec{1, 2, 3});
  JFont embedded{.embeddedFont = file, .face = u"DejaVu Sans"};
  std::vector<DWORD> ids;
  for (const JFont& f : {styled, device, notDevice, longName, embedded}) ids.push_back(b.Font(f));
  b.EndPage();
  Load(b.Build());
  for (DWORD id : ids) ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(id)), 0) << g_.errorRule;

  const LOGFONTW& s = Object(ids[0])->lf;
  EXPECT_EQ(s.lfWeight, 700);
  EXPECT_EQ(s.lfItalic, 1);
  EXPECT_EQ(s.lfUnderline, 1);
  EXPECT_EQ(s.lfStrikeOut, 1);
  EXPECT_EQ(s.lfCharSet, 204);
  EXPECT_EQ(s.lfOutPrecision, 8);
  EXPECT_EQ(s.lfClipPrecision, 0x10);
  EXPECT_EQ(s.lfQuality, 2);
  EXPECT_EQ(s.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(s.lfFaceName), u"VelqStyled");

  const vp::FontObject* d = Object(ids[1]);
  ASSERT_EQ(d->nSubst, 3u);
  EXPECT_EQ(std::vector<WORD>(d->lpSubst, d->lpSubst + 3), (std::vector<WORD>{0x41, 0x2019, 0x2022}));
  EXPECT_EQ(d->fFlags & vp::kFontSubstSorted, vp::kFontSubstSorted);
  EXPECT_EQ(Object(ids[2])->nSubst, 0u);  // not a device font: the list is dropped
  EXPECT_EQ(Object(ids[2])->lpSubst, nullptr);

  // 31 characters and the terminator, whatever the record carries.
  const LOGFONTW& l = Object(ids[3])->lf;
  EXPECT_EQ(std::u16string(l.lfFaceName), std::u16string(31, u'x'));
  EXPECT_EQ(l.lfFaceName[31], 0);

  EXPECT_EQ(Object(ids[4])->lf.lfClipPrecision, CLIP_EMBEDDED);
  EXPECT_EQ(Object(ids[4])->dwEmbedded, file);
  EXPECT_EQ(vp::GetPlayerObject(vp::kObjTrueType, file), nullptr);
  EXPECT_EQ(Object(ids[0])->lf.lfClipPrecision & CLIP_EMBEDDED, 0);

  // Met again, a defined font is left as it is.
  vp::FontObject* before = Object(ids[1]);
  ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(ids[1])), 0);
  EXPECT_EQ(Object(ids[1]), before);
}

TEST_F(FontTest, TheEmptyDefaultFontIsFiledUnderZero) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD at = b.DFont();
  b.EndPage();
  Load(b.Build());
  ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(at)), 0) << g_.errorRule;
  const vp::FontObject* o = Object(0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->lf.lfHeight, 0);
  EXPECT_EQ(o->lf.lfFaceName[0], 0);
  EXPECT_EQ(Object(at), nullptr);
}

TEST_F(FontTest, ACyrillicOnlyFaceIsAcceptedAtItsCharacterSet) {
  AddCyrillic(u"VelqCyrPlay");
  // The record carries the face's own family and pitch, as the recording side reads them.
  BYTE pitchAndFamily = 0;
  {
    HDC dc = CreateDCW(u"winspool", u"P", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTW lf{.lfHeight = -40, .lfWeight = 400, .lfCharSet = 204, .lfOutPrecision = OUT_TT_PRECIS};
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"VelqCyrPlay", 12);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(f));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    ASSERT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    pitchAndFamily = static_cast<BYTE>((tm.tmPitchAndFamily & 0xF0) | ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 ? 2 : 1));
    SelectObject(dc, old);
    DeleteObject(static_cast<HGDIOBJ>(f));
    DeleteDC(dc);
  }
  JFont cyr{.pitchAndFamily = pitchAndFamily, .face = u"VelqCyrPlay"};
  JFont plain{.face = u"DejaVu Sans"};
  const std::vector<DWORD> ids = LoadFonts({cyr, plain});
  // Re-played from the page, realised: the fourth retry (204) is the one that comes out TrueType.
  ASSERT_EQ(vp::jfSelectFont(&g_, ids[0]), 0) << g_.errorRule;
  WCHAR face[LF_FACESIZE] = {};
  ASSERT_GT(GetTextFaceW(g_.hdc, LF_FACESIZE, face), 0);
  EXPECT_EQ(std::u16string(face), u"VelqCyrPlay");
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(g_.hdc, &tm));
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
  vp::jfUnSelectFont(&g_, ids[0]);
  EXPECT_EQ(Object(ids[0])->lf.lfCharSet, 204);  // written back
  EXPECT_EQ(Made(ids[0]).lfCharSet, 204);
  // A face that covers the asked set is accepted at once, with the set unchanged.
  ASSERT_EQ(Select(ids[1]), 0) << g_.errorRule;
  EXPECT_EQ(Object(ids[1])->lf.lfCharSet, 0);
}

TEST_F(FontTest, AFontTurnedWithItsPageIsMadeAgainUpright) {
  JFont f{.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .extentX = 100, .extentY = -100, .face = u"DejaVu Sans"};
  const DWORD id = LoadFonts({f})[0];
  struct Step {
    DWORD flags;
    LONG escapement, orientation;
  } steps[] = {
      {0x3, 450 + 900, 900},    // turned, direction bit set: 900 more
      {0x1, 450 + 2700, 2700},  // the other way: 2700
      {0x0, 450, 0},            // upright again
      {0x4, 450, 0},            // the half turn is the mapping's own: nothing added
      {0x7, 1350, 900},
  };
  HFONT last = nullptr;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.flags);
    g_.dwPageFlags = s.flags;
    ASSERT_EQ(Select(id), 0) << g_.errorRule;
    const LOGFONTW made = Made(id);
    EXPECT_EQ(made.lfEscapement, s.escapement);
    EXPECT_EQ(made.lfOrientation, s.orientation);
    EXPECT_EQ(Object(id)->lf.lfEscapement, 450);  // the object keeps its own angles
    const bool sameTurn = s.flags == 0x4;         // 0 and 0x4 take the same handle
    if (sameTurn) {
      EXPECT_EQ(Object(id)->hFont, last);
    } else {
      EXPECT_NE(Object(id)->hFont, last);
    }
    last = Object(id)->hFont;
  }
  EXPECT_EQ(g_.FontCache.entries[0], 1u);
}

TEST_F(FontTest, TextOnATurnedPageStandsAtTheTurnedPosition) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD font = b.Font({.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .face = u"DejaVu Sans"});
  const DWORD text = b.Text({.fontId = font, .x = 100, .y = 200, .chars = u"AB", .advances = {30, 1}});
  b.EndPage();
  Load(b.Build());
  ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(font)), 0);
  g_.iRotateExtent = 1000;
  struct Case {
    DWORD flags;
    LONG angle;
    const char* pos;  // the first glyph at the turned origin, the second one advance along the baseline
  } cases[] = {
      {0x3, 900, "{36@200,900 37@200,870}"},   // (y, 1000 - x), the baseline pointing up
      {0x1, 2700, "{36@800,100 37@800,130}"},  // (1000 - y, x), the baseline pointing down
      {0x0, 0, "{36@100,200 37@130,200}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ClearTrace();
    g_.dwPageFlags = c.flags;
    ASSERT_EQ(vp::ExtTextOutRecord(&g_, RecordAt(text)), 0) << g_.errorRule;
    EXPECT_EQ(Made(font).lfEscapement, c.angle);
    EXPECT_EQ(Made(font).lfOrientation, c.angle);
    std::string pos;
    for (const std::string& l : Lines())
      if (l.rfind("ddi TextOut", 0) == 0) pos = l.substr(l.find(" pos=") + 5, l.find('}', l.find(" pos=")) - l.find(" pos=") - 4);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST_F(FontTest, ASixthFontEvictsTheLeastRecentlyUsedHandle) {
  std::vector<JFont> fonts(6, JFont{.face = u"DejaVu Sans"});
  for (size_t i = 0; i < fonts.size(); ++i) fonts[i].unitsPerEm = static_cast<uint16_t>(100 + i);
  const std::vector<DWORD> ids = LoadFonts(fonts);
  for (DWORD id : ids) ASSERT_EQ(Select(id), 0) << g_.errorRule;
  EXPECT_EQ(std::vector<DWORD>(g_.FontCache.entries + 2, g_.FontCache.entries + 7),
            (std::vector<DWORD>{ids[5], ids[4], ids[3], ids[2], ids[1]}));
  EXPECT_EQ(Object(ids[0])->hFont, nullptr);
  EXPECT_NE(Object(ids[1])->hFont, nullptr);
  vp::DeleteMRUObjects(&g_);
  EXPECT_EQ(g_.FontCache.entries[0], 0u);
  EXPECT_EQ(Object(ids[3]), nullptr);
  EXPECT_NE(Object(ids[0]), nullptr);  // not cached: kept until the tables go
}

TEST_F(FontTest, AReferenceToAnotherKindFails) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD brush = b.HatchBrush(0, 0xFFFFFF, 1);
  b.EndPage();
  Load(b.Build());
  HGDIOBJ before = GetCurrentObject(g_.hdc, OBJ_FONT);
  EXPECT_EQ(vp::jfSelectFont(&g_, brush), 1);
  EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_FONT), before);
  EXPECT_EQ(Object(brush), nullptr);
}

}  // namespace

namespace {

using namespace velq::test;

class TextTest : public VectorTest {
 protected:
  // The text calls of the trace, without their PDEV's number.
  std::vector<std::string> TextCalls() const {
    std::vector<std::string> out;
    for (std::string line : Lines()) {
      if (line.rfind("ddi TextOut", 0) != 0 && line.rfind("ddi BitBlt", 0) != 0) continue;
      const size_t at = line.find(" pdev=");
      if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
      out.push_back(line);
    }
    return out;
  }
  static std::string Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    if (line[from] == '{') return line.substr(from, line.find('}', from) - from + 1);
    return line.substr(from, line.find(' ', from) - from);
  }
};

// A font 20 units high: an em of 2048 scaled by 1/100.
JFont Small(const char16_t* face = u"DejaVu Sans") { return {.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .face = face}; }

TEST_F(TextTest, CharactersAdvancesColoursAndTheOpaqueRectangle) {
  ASSERT_EQ(PlayPage([](JournalBuilder& b) {
              const uint32_t font = b.Font(Small());
              b.Text({.fontId = font, .x = 100, .y = 200, .foreground = 0x0000FF, .chars = u"AB", .advances = {30, 1}});
              b.Text({.fontId = font, .x = 100, .y = 300, .opaque = 0x00FF00, .flags = 9,
                      .opaqueRect = {90, 280, 200, 310}, .chars = u"C", .advances = {1}});
              // Glyph indexes: 36 is the face's "A".
              b.Text({.fontId = font, .x = 10, .y = 40, .accel = 0x100, .chars = u"\x24\x25", .advances = {12, 1}});
            }),
            0) << debug_;
  const std::vector<std::string> calls = TextCalls();
  ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
  // The characters at the origin and the origin plus the first advance; a transparent background.
  EXPECT_EQ(calls[0].rfind("ddi TextOut", 0), 0u);
  EXPECT_EQ(Field(calls[0], "pos"), "{36@100,200 37@130,200}");
  EXPECT_EQ(Field(calls[0], "text"), "{AB}");
  EXPECT_EQ(Field(calls[0], "fore"), "solid:0000FF");
  EXPECT_EQ(Field(calls[0], "opaque"), "NULL");
  EXPECT_EQ(Field(calls[0], "mix"), "0x0B0D");  // the background leaves the page as it is
  EXPECT_EQ(Field(calls[0], "face"), "DejaVu_Sans");
  EXPECT_EQ(Field(calls[0], "xform"), "[0.009766,0,0,0.009766]");  // 20 / 2048
  // The opaque rectangle first, alone, in the background colour; then the text over it.
  EXPECT_EQ(calls[1].rfind("ddi BitBlt", 0), 0u);
  EXPECT_EQ(Field(calls[1], "trg"), "90,280,200,310");
  EXPECT_EQ(Field(calls[1], "brush"), "solid:00FF00");
  EXPECT_EQ(Field(calls[1], "rop4"), "0xF0F0");
  EXPECT_EQ(calls[2].rfind("ddi TextOut", 0), 0u);
  EXPECT_EQ(Field(calls[2], "pos"), "{38@100,300}");
  EXPECT_EQ(Field(calls[2], "back"), "solid:00FF00");
  // Glyph indexes go to the device as they are.
  EXPECT_EQ(Field(calls[3], "pos"), "{36@10,40 37@22,40}");
}

TEST_F(TextTest, AStringAtTheFontsOwnWidthsIsPlacedByTheDeviceAgain) {
  // The same advances with and without the default-placement flag: without it the recorded
  // advances place the glyphs; with it the device places them at the font's widths ("A" is 14
  // units wide at 20 units), and the driver is told so.
  ASSERT_EQ(PlayPage([](JournalBuilder& b) {
              const uint32_t font = b.Font(Small());
              for (uint16_t accel : {0x2, 0x3, 0x103})
                b.Text({.fontId = font, .x = 100, .y = 200, .accel = accel,
                        .chars = accel == 0x103 ? u"\x24\x25" : u"AB", .advances = {30, 1}});
            }),
            0) << debug_;
  const std::vector<std::string> calls = TextCalls();
  ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
  const struct {
    const char* pos;
    unsigned long placed;
  } want[] = {{"{36@100,200 37@130,200}", 0}, {"{36@100,200 37@114,200}", 1}, {"{36@100,200 37@114,200}", 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(calls[i]);
    EXPECT_EQ(Field(calls[i], "pos"), want[i].pos);
    EXPECT_EQ(std::stoul(Field(calls[i], "accel"), nullptr, 16) & 1ul, want[i].placed);
  }
}

TEST_F(TextTest, TheClipNarrowsTheTextAndIsThePagesAgainAfterwards) {
  ASSERT_EQ(PlayPage([](JournalBuilder& b) {
              const uint32_t font = b.Font(Small());
              JText t{.fontId = font, .x = 100, .y = 200, .chars = u"AB", .advances = {30, 1}};
              t.clip.kind = 1;
              t.clip.rects = {{0, 0, 120, 1000}};
              b.Text(t);
              t.clip = {};
              b.Text(t);
            }),
            0) << debug_;
  const std::vector<std::string> calls = TextCalls();
  ASSERT_EQ(calls.size(), 2u);
  const std::string narrowed = Field(calls[0], "clip"), whole = Field(calls[1], "clip");
  EXPECT_NE(narrowed.find(",120,"), std::string::npos) << narrowed;
  EXPECT_EQ(whole.find(",120,"), std::string::npos) << whole;
}

TEST_F(TextTest, ATextWhoseFontCannotBeHadFailsTheJob) {
  EXPECT_EQ(PlayPage([](JournalBuilder& b) {
              const uint32_t brush = b.HatchBrush(0, 0xFFFFFF, 1);
              b.Text({.fontId = brush, .x = 100, .y = 200, .chars = u"AB", .advances = {30, 1}});
            }),
            1);
  EXPECT_TRUE(TextCalls().empty());
}

}  // namespace

namespace {

using namespace velq::test;
namespace vp = velq::player;

// The journal's own faces, in a temporary folder of the test's own.
class EmbeddedTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    temp_ = Path("t");
    setenv("VELQ_TEMP_DIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELQ_TEMP_DIR");
    TextTest::TearDown();
  }
  // The names in the temporary folder.
  std::set<std::string> TempFiles() const {
    std::set<std::string> out;
    if (DIR* d = opendir(temp_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string n = e->d_name; n != "." && n != "..") out.insert(n);
      closedir(d);
    }
    return out;
  }
  // Whether a TrueType face of the name and the Cyrillic set is to be had in this process.
  static bool FaceAvailable(const char16_t* face) {
    HDC dc = CreateDCW(u"winspool", u"P", nullptr, nullptr);
    LOGFONTW lf{.lfHeight = -40, .lfWeight = 400, .lfCharSet = 204, .lfOutPrecision = OUT_TT_PRECIS};
    std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) + 1);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(f));
    WCHAR got[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, got);
    SelectObject(dc, old);
    DeleteObject(static_cast<HGDIOBJ>(f));
    DeleteDC(dc);
    return std::u16string(got) == face;
  }
  // A page of text in the face that the journal carries; with fail, a record after it fails the job.
  int32_t PlayEmbedded(const ByteVec& ttf, bool fail) {
    return PlayPage([&](JournalBuilder& b) {
      const uint32_t file = b.EmbeddedFont(ttf);
      JFont f = Small(u"VelqEmbedded");
      f.embeddedFont = file;
      f.charSet = 204;
      const uint32_t font = b.Font(f);
      b.Text({.fontId = font, .x = 100, .y = 200, .chars = u"\u0416\u0418", .advances = {30, 1}});
      if (fail) b.Text({.fontId = b.HatchBrush(0, 0, 1), .x = 0, .y = 0, .chars = u"x", .advances = {1}});
    });
  }
  std::string temp_;
};

TEST_F(EmbeddedTest, AnEmbeddedFaceIsInstalledUsedAndRemoved) {
  const std::string face = MakeCyrillicOnlyFont(u"VelqEmbedded");
  ASSERT_FALSE(face.empty());
  const ByteVec ttf(face.begin(), face.end());
  ASSERT_FALSE(FaceAvailable(u"VelqEmbedded"));
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "a job that fails after the text" : "a whole job");
    EXPECT_EQ(PlayEmbedded(ttf, fail), fail ? 1 : 0) << debug_;
    const std::vector<std::string> calls = TextCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(Field(calls[0], "font"), "TT");
    EXPECT_EQ(Field(calls[0], "face"), "VelqEmbedded");
    EXPECT_EQ(Field(calls[0], "text"), "{??}");
    // Nothing outlives the play: neither file, nor the face.
    EXPECT_TRUE(TempFiles().empty()) << ::testing::PrintToString(TempFiles());
    EXPECT_FALSE(FaceAvailable(u"VelqEmbedded"));
  }
}

TEST_F(EmbeddedTest, AFileTheReaderRefusesIsNotInstalled) {
  // The text falls back to the DC's own matching and the job goes on.
  EXPECT_EQ(PlayEmbedded(ByteVec(64, 0x5A), false), 0) << debug_;
  const std::vector<std::string> calls = TextCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(Field(calls[0], "face"), "VelqEmbedded");
  EXPECT_TRUE(TempFiles().empty()) << ::testing::PrintToString(TempFiles());
}

TEST_F(EmbeddedTest, ACancelledJobLeavesNeitherTheFaceNorItsFiles) {
  const std::string face = MakeCyrillicOnlyFont(u"VelqEmbedded");
  JournalBuilder b = Builder();
  b.BeginPage();
  const uint32_t file = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
  JFont f = Small(u"VelqEmbedded");
  f.embeddedFont = file;
  f.charSet = 204;
  const uint32_t font = b.Font(f);
  b.Text({.fontId = font, .x = 100, .y = 200, .chars = u"\u0416\u0418", .advances = {30, 1}});
  b.EndPage();
  b.BeginPage();
  b.Text({.fontId = font, .x = 100, .y = 200, .chars = u"\u0416", .advances = {1}});
  b.EndPage();
  const std::string path = Write(b.Build());
  ClearTrace();
  // The window is closed once the face has printed.
  vp::PlayerGlobals g;
  g.lpszJournal = path.c_str();
  g.hJournal = vp::jfOpenFile(&g, path.c_str(), FALSE);
  if (g.iError == 0) vp::CheckJournalTrailer(&g);
  if (g.iError == 0) vp::LoadJournal(&g);
  while (g.iError == 0 && vp::PlayerDone(&g) == 0) {
    vp::PlayTheNextRecord(&g);
    if (!TextCalls().empty()) g.fStopRequest = true;
  }
  EXPECT_EQ(g.iError, 2) << g.errorRule;
  EXPECT_EQ(Field(TextCalls()[0], "face"), "VelqEmbedded");
  EXPECT_EQ(TempFiles().size(), 2u);
  vp::CleanUp(&g);
  EXPECT_TRUE(TempFiles().empty()) << ::testing::PrintToString(TempFiles());
  EXPECT_FALSE(FaceAvailable(u"VelqEmbedded"));
}

TEST_F(EmbeddedTest, ANameTakenBeforeTheResourceIsMadeFailsTheInstall) {
  // Between the delete of the resource file's name and the making of the resource, the name is
  // taken by a link to a file of someone else's.
  struct Taker {
    std::string victim, taken;
  } taker{Path("victim"), ""};
  ASSERT_TRUE(WriteFileBytes(taker.victim, "precious"));
  const std::string face = MakeCyrillicOnlyFont(u"VelqEmbedded");
  JournalBuilder b = Builder();
  b.BeginPage();
  const uint32_t file = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
  JFont f = Small(u"VelqEmbedded");
  f.embeddedFont = file;
  f.charSet = 204;
  b.Text({.fontId = b.Font(f), .x = 100, .y = 200, .chars = u"\u0416\u0418", .advances = {30, 1}});
  b.EndPage();
  ClearTrace();
  vp::PlayerGlobals g;
  g.resourceNameCookie = &taker;
  g.onResourceNameFree = [](void* cookie, const char* name) {
    auto* t = static_cast<Taker*>(cookie);
    t->taken = name;
    ASSERT_EQ(symlink(t->victim.c_str(), name), 0);
  };
  // The install fails; the text prints in the DC's own choice and the job goes on.
  EXPECT_EQ(PlayInto(g, Write(b.Build()), false), 0) << debug_;
  ASSERT_FALSE(taker.taken.empty());
  const std::vector<std::string> calls = TextCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(Field(calls[0], "face"), "VelqEmbedded");
  EXPECT_FALSE(FaceAvailable(u"VelqEmbedded"));
  // Nothing went through the taken name, which is left to its owner; the font file is gone.
  EXPECT_EQ(ReadFileBytes(taker.victim), "precious");
  struct stat st{};
  ASSERT_EQ(lstat(taker.taken.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  const std::string takenName = taker.taken.substr(taker.taken.rfind('/') + 1);
  EXPECT_EQ(TempFiles(), std::set<std::string>{takenName});
  unlink(taker.taken.c_str());
}

TEST_F(EmbeddedTest, TheFilesLiveInThePrivateFolderUntilTheCleanUp) {
  const std::string face = MakeCyrillicOnlyFont(u"VelqEmbedded");
  JournalBuilder b = Builder();
  b.BeginPage();
  const uint32_t file = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
  JFont f = Small(u"VelqEmbedded");
  f.embeddedFont = file;
  f.charSet = 204;
  const uint32_t first = b.Font(f);
  f.weight = 700;
  const uint32_t second = b.Font(f);
  b.EndPage();
  const std::string path = Write(b.Build());
  vp::PlayerGlobals g;
  g.hJournal = vp::jfOpenFile(&g, path.c_str(), FALSE);
  if (g.iError == 0) vp::CheckJournalTrailer(&g);
  if (g.iError == 0) vp::LoadJournal(&g);
  ASSERT_EQ(g.iError, 0) << g.errorRule;
  g.hdc = CreateDCW(u"winspool", u"P", nullptr, nullptr);
  vp::InitMRUCaches(&g);
  ASSERT_NE(vp::RetrieveJournalObject(&g, first, vp::kObjFont), nullptr) << g.errorRule;
  auto* t = static_cast<vp::TrueTypeObject*>(vp::GetPlayerObject(vp::kObjTrueType, file));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fInstalled, 1u);
  EXPECT_EQ(std::string(t->szFontFile).rfind(temp_ + "/TTR", 0), 0u) << t->szFontFile;
  EXPECT_EQ(std::string(t->szResource).rfind(temp_ + "/FOR", 0), 0u) << t->szResource;
  EXPECT_EQ(TempFiles().size(), 2u);
  EXPECT_TRUE(FaceAvailable(u"VelqEmbedded"));
  // A second font of the same file installs nothing more.
  ASSERT_NE(vp::RetrieveJournalObject(&g, second, vp::kObjFont), nullptr) << g.errorRule;
  EXPECT_EQ(TempFiles().size(), 2u);
  vp::CleanUpEmbeddedFonts(&g);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(FaceAvailable(u"VelqEmbedded"));
  vp::CleanUpHashTables(&g);
  DeleteDC(g.hdc);
  vp::jfCloseFile(g.hJournal);
}

}  // namespace
