// The substitution query of a printer font (escape 15206, code 13) as the player sends it to the real
// family-A graphics DLL: the model's table answers with the font's item.
#include <gtest/gtest.h>

#include <string>

#include "player/objects.h"
#include "tests/player/real_driver_fixture.h"

namespace {

using namespace velq::test;
namespace vp = velq::player;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

class SubstRealTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    vp::CleanUpHashTables(&g_);
    vp::CleanUpFontSubstBuffers(&g_);
    if (g_.hdc != nullptr) DeleteDC(g_.hdc);
    vp::jfCloseFile(g_.hJournal);
    PlayerRealDriverTest::TearDown();
  }
  // The fonts on one page of a journal loaded for the printer's DC; their objects.
  std::vector<vp::FontObject*> Load(const std::vector<JFont>& fonts) {
    JournalBuilder b;
    JDocHead doc;
    doc.printer = kModel;
    doc.devmode = MarkedJobDevmode(kModel, "A4", false, "", {{"fEnableCharSubst", "1"}});
    b.DocHead(doc);
    b.BeginPage();
    std::vector<uint32_t> ids;
    for (const JFont& f : fonts) ids.push_back(b.Font(f));
    b.EndPage();
    const ByteVec bytes = b.Build();
    const std::string path = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
    g_.hJournal = vp::jfOpenFile(&g_, path.c_str(), FALSE);
    if (g_.iError == 0) vp::CheckJournalTrailer(&g_);
    if (g_.iError == 0) vp::LoadJournal(&g_);
    EXPECT_EQ(g_.iError, 0) << g_.errorRule;
    g_.hdc = CreateDCW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(doc.devmode.data()));
    EXPECT_NE(g_.hdc, nullptr);
    vp::InitMRUCaches(&g_);
    std::vector<vp::FontObject*> out;
    for (uint32_t id : ids)
      out.push_back(static_cast<vp::FontObject*>(vp::RetrieveJournalObject(&g_, id, vp::kObjFont)));
    return out;
  }
  vp::PlayerGlobals g_;
};

// A device font of the record as the recorder writes it: quality 2, the face's own flags.
JFont Device(const char16_t* face, uint16_t style, uint8_t charSet = 0) {
  return {.style = style, .charSet = charSet, .outPrecision = 0, .quality = 2, .deviceFont = 1, .face = face,
          .subst = {0x20AC}};
}

TEST_F(SubstRealTest, TheModelAnswersTheItemOfTheFontsEntry) {
  struct Case {
    const char* name;
    JFont font;
    bool answered;
    WORD code;
    const char16_t* face;
    BYTE pitch;
  } cases[] = {
      // The table's italic printer font, with an underline beside the italic bit and quality 2 in
      // the bytes after the character set: the request carries the three values alone.
      {"Univers italic", Device(u"Univers", 0x03), true, 0x47, u"EuroMatch", 0x32},
      {"Univers upright", Device(u"Univers", 0x40), true, 0x42, u"EuroMatch", 0x32},
      {"Courier, any italic", Device(u"Courier", 0x01), true, 0x20AC, u"Courier", 0x32},
      // The character set is compared exactly.
      {"Univers, Central European", Device(u"Univers", 0x01, 238), false, 0, nullptr, 0},
      {"a face the table lacks", Device(u"DejaVu Sans", 0x01), false, 0, nullptr, 0},
  };
  std::vector<JFont> fonts;
  for (const Case& c : cases) fonts.push_back(c.font);
  const std::vector<vp::FontObject*> objects = Load(fonts);
  ASSERT_EQ(objects.size(), fonts.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    vp::FontObject* o = objects[i];
    ASSERT_NE(o, nullptr) << g_.errorRule;
    EXPECT_EQ(vp::QueryFontSubstData(&g_, o), cases[i].answered ? TRUE : FALSE);
    EXPECT_EQ(o->fFlags & vp::kFontSubstAsked, vp::kFontSubstAsked);
    if (!cases[i].answered) {
      EXPECT_EQ(o->nSubstData, 0u);
      continue;
    }
    ASSERT_EQ(o->nSubstData, 1u);
    const vp::FontSubstEntry& e = o->lpSubstData[0];
    EXPECT_EQ(e.wChar, 0x20AC);
    EXPECT_EQ(e.wCode, cases[i].code);
    EXPECT_EQ(std::u16string(e.szFaceName), cases[i].face);
    EXPECT_EQ(e.lWeight, -1);
    EXPECT_EQ(e.lItalic, -1);
    EXPECT_EQ(e.lCharSet, 0);
    EXPECT_EQ(e.bPitchAndFamily, cases[i].pitch);
    EXPECT_EQ(e.bTrueTypeOnly, 1);
  }
  EXPECT_EQ(g_.iError, 0) << g_.errorRule;
}

}  // namespace
