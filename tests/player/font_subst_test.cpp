// Character substitution over the recording printer: a string of a printer font whose characters the
// model replaces prints in runs, each in its own font at its place along the baseline; a driver that
// does not answer gets the string whole. Escape 514 goes to the driver with its font selected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/objects.h"
#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;
namespace vp = velq::player;

// A font 20 units high: an em of 2048 scaled by 1/100.
JFont Small(const char16_t* face = u"DejaVu Sans") { return {.transform = {0.01f, 0, 0, 0.01f, 0, 0}, .face = face}; }

class SubstTest : public LoadedJournalTest {
 protected:
  void TearDown() override {
    vp::CleanUpFontSubstBuffers(&g_);  // the job's slots, which the player's clean-up frees
    LoadedJournalTest::TearDown();
  }
  velq::journal::Record RecordAt(uint32_t pos) {
    velq::journal::Record r;
    const velq::journal::ParseContext ctx{g_.journal.bytes, &g_.journal.bitmapSizes};
    velq::journal::ParseError e;
    EXPECT_TRUE(velq::journal::ParseRecord(ctx, pos, g_.journal.trailer.summaryPos, r, &e)) << e.detail;
    return r;
  }
  vp::FontObject* Object(DWORD id) { return static_cast<vp::FontObject*>(vp::GetPlayerObject(vp::kObjFont, id)); }
  // The model's answer filed with the font, as the driver gives it, in ascending order.
  static void Answer(vp::FontObject* o, std::vector<vp::FontSubstEntry> entries) {
    auto* data = static_cast<vp::FontSubstEntry*>(std::malloc(sizeof(vp::FontSubstEntry) * entries.size()));
    std::memcpy(data, entries.data(), sizeof(vp::FontSubstEntry) * entries.size());
    o->lpSubstData = data;
    o->nSubstData = static_cast<DWORD>(entries.size());
    o->fFlags |= vp::kFontSubstAsked;
  }
  static vp::FontSubstEntry Entry(WORD c, WORD code, const char16_t* face) {
    vp::FontSubstEntry e{};
    e.wChar = c;
    e.wCode = code;
    std::char_traits<char16_t>::copy(e.szFaceName, face, std::char_traits<char16_t>::length(face));
    e.lWeight = e.lItalic = e.lCharSet = -1;
    e.bPitchAndFamily = 0x22;
    e.bTrueTypeOnly = 1;
    return e;
  }
  struct Run {
    int x, y;
    std::string face, text;
  };
  // The text calls of the trace: the first glyph's place, the face and the characters.
  std::vector<Run> Runs() const {
    std::vector<Run> out;
    for (const std::string& l : Lines()) {
      if (l.rfind("ddi TextOut", 0) != 0) continue;
      const size_t pos = l.find(" pos={"), at = l.find('@', pos), comma = l.find(',', at);
      const size_t face = l.find(" face=") + 6, text = l.find(" text={") + 7;
      out.push_back({std::atoi(l.c_str() + at + 1), std::atoi(l.c_str() + comma + 1),
                     l.substr(face, l.find(' ', face) - face), l.substr(text, l.find('}', text) - text)});
    }
    return out;
  }
};

TEST_F(SubstTest, TwoSubstitutedCharactersInTheMiddlePrintInThreeRuns) {
  struct Case {
    const char* name;
    JFont font;
    DWORD pageFlags;
    // The second and third runs' places: the origin plus the advances before them (61, then 126)
    // along the baseline, times cos and sin (times 8192), divided by 8192 toward zero.
    std::vector<std::pair<int, int>> places;
  } cases[] = {
      {"upright", Small(), 0x0, {{100, 200}, {161, 200}, {226, 200}}},
      // Escapement 450: cos = sin = 5793 / 8192; 61 x 5793 / 8192 = 43.1, 126 x 5793 / 8192 = 89.1.
      {"rising at 45 degrees", [] { JFont f = Small(); f.extentX = 100; f.extentY = -100; return f; }(), 0x0,
       {{100, 200}, {143, 157}, {189, 111}}},
      // A page turned by 90 degrees: the origin turned to (y, 1000 - x), the baseline pointing up.
      {"on a turned page", Small(), 0x3, {{200, 900}, {200, 839}, {200, 774}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    ReleaseLoaded();
    JournalBuilder b = Builder();
    b.BeginPage();
    JFont f = c.font;
    f.deviceFont = 1;
    f.subst = {0x2022, 0x20AC};
    const DWORD font = b.Font(f);
    const DWORD text = b.Text({.fontId = font, .x = 100, .y = 200, .chars = u"AB\u20AC\u20ACCD",
                               .advances = {30, 31, 32, 33, 34, 1}});
    b.EndPage();
    Load(b.Build());
    g_.iRotateExtent = 1000;
    g_.dwPageFlags = c.pageFlags;
    ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(font)), 0) << g_.errorRule;
    Answer(Object(font), {Entry(0x2022, 0x2A, u"DejaVu Sans Mono"), Entry(0x20AC, 0x45, u"DejaVu Serif")});
    HGDIOBJ before = GetCurrentObject(g_.hdc, OBJ_FONT);
    ASSERT_EQ(vp::ExtTextOutRecord(&g_, RecordAt(text)), 0) << g_.errorRule;
    const std::vector<Run> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(runs[i].x, c.places[i].first) << i;
      EXPECT_EQ(runs[i].y, c.places[i].second) << i;
    }
    // The record's font around the entry's, which prints the entry's code.
    EXPECT_EQ(runs[0].face, "DejaVu_Sans");
    EXPECT_EQ(runs[0].text, "AB");
    EXPECT_EQ(runs[1].face, "DejaVu_Serif");
    EXPECT_EQ(runs[1].text, "EE");
    EXPECT_EQ(runs[2].face, "DejaVu_Sans");
    EXPECT_EQ(runs[2].text, "CD");
    // Afterwards: the DC's own font, and no substitute font kept.
    EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_FONT), before);
    ASSERT_GE(g_.nSubstFonts, 3);
    for (int32_t i = 0; i < g_.nSubstFonts; ++i) EXPECT_EQ(g_.lphSubstFonts[i], nullptr) << i;
  }
}

TEST_F(SubstTest, WithoutTheModelsAnswerTheStringPrintsWhole) {
  // The recording printer does not know escape 15206: asked once for the font, then never again.
  JournalBuilder b = Builder();
  b.BeginPage();
  JFont f = Small();
  f.deviceFont = 1;
  f.subst = {0x20AC};
  const DWORD font = b.Font(f);
  const DWORD text = b.Text({.fontId = font, .x = 10, .y = 40, .chars = u"A\u20ACB", .advances = {12, 12, 1}});
  // A character outside the list asks nothing.
  const DWORD plain = b.Text({.fontId = font, .x = 10, .y = 80, .chars = u"AB", .advances = {12, 1}});
  b.EndPage();
  Load(b.Build());
  ASSERT_EQ(vp::CreateDFontRecord(&g_, RecordAt(font)), 0) << g_.errorRule;
  ASSERT_EQ(vp::ExtTextOutRecord(&g_, RecordAt(plain)), 0) << g_.errorRule;
  EXPECT_EQ(LinesOf("ddi Escape 15206").size(), 0u);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(vp::ExtTextOutRecord(&g_, RecordAt(text)), 0) << g_.errorRule;
  EXPECT_EQ(LinesOf("ddi Escape 15206").size(), 1u);
  EXPECT_EQ(Object(font)->nSubstData, 0u);
  const std::vector<Run> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "A?B");
  EXPECT_EQ(runs[1].face, "DejaVu_Sans");
}

TEST_F(SubstTest, DownloadFaceGoesToTheDriverWithItsFontSelected) {
  JournalBuilder b = Builder();
  b.BeginPage();
  const DWORD font = b.Font(Small(u"DejaVu Serif"));
  const DWORD escape = b.Escape(514, {static_cast<uint8_t>(font), static_cast<uint8_t>(font >> 8),
                                      static_cast<uint8_t>(font >> 16), static_cast<uint8_t>(font >> 24), 1, 0, 0, 0});
  b.EndPage();
  Load(b.Build());
  HGDIOBJ before = GetCurrentObject(g_.hdc, OBJ_FONT);
  ASSERT_EQ(vp::EscapeRecord(&g_, RecordAt(escape).escape), 0) << g_.errorRule;
  const std::vector<std::string> calls = LinesOf("ddi FontManagement 514");
  ASSERT_EQ(calls.size(), 1u);
  // No input, the recorded WORD as the output, the font of the record realised for the driver.
  EXPECT_NE(calls[0].find(" in=0 out=2 "), std::string::npos) << calls[0];
  EXPECT_NE(calls[0].find(" font=TT:"), std::string::npos) << calls[0];
  EXPECT_EQ(GetCurrentObject(g_.hdc, OBJ_FONT), before);
  ASSERT_NE(Object(font), nullptr);
  EXPECT_NE(Object(font)->hFont, nullptr);
}

}  // namespace
