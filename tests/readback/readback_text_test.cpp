// Text read back: a line in a system TrueType face, a line of glyph indexes (a call without an
// application string), and a line in a face of the application's own whose family name is longer
// than a LOGFONT holds, which travels in the journal and is gone from the system when the journal
// is played. The printers have no device fonts, as the build's family-A folder has none.
#include <filesystem>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text.h"
#include "tests/readback/readback_fixture.h"
#include "tests/support/truetype_writer.h"

namespace {

using namespace velq::test;

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char16_t kLongFace[] = u"Velq Read Back Face With A Family Name Far Longer Than A LOGFONT";

// One line at (300, y) in the face (the name as a LOGFONT holds it); glyph indexes in place of the
// text when given.
void Line(HDC hdc, const char16_t* face, int y, const std::u16string& text, const std::vector<WORD>& glyphs = {}) {
  HFONT font = CreateFontW(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(hdc, font);
  if (glyphs.empty())
    EXPECT_TRUE(ExtTextOutW(hdc, 300, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr));
  else
    EXPECT_TRUE(ExtTextOutW(hdc, 300, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs.data()),
                            static_cast<UINT>(glyphs.size()), nullptr));
  SelectObject(hdc, old);
  DeleteObject(font);
}

void Texts(HDC hdc) {
  ASSERT_GT(StartJob(hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc), 0);
  SetBkMode(hdc, TRANSPARENT);
  Line(hdc, u"DejaVu Sans", 400, u"Read back");
  Line(hdc, u"DejaVu Sans", 600, u"", {36, 37, 38, 39});
  Line(hdc, kLongFace, 800, u"Hamburg");
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
}

// A text call as the page shows it: its font, glyphs, positions and characters. Left out are what
// the driver derives from the advances, which the journal carries for every glyph but the last:
// the default-placement flag, the background box and the clip's bounds.
std::string Shown(std::string line) {
  for (const char* key : {" clip=", " bk="}) {
    const size_t at = line.find(key);
    if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
  }
  const size_t accel = line.find(" accel=0x");
  if (accel != std::string::npos) {
    const size_t end = line.find(' ', accel + 1);
    const unsigned long v = std::stoul(line.substr(accel + 9, end - accel - 9), nullptr, 16);
    line.replace(accel, end - accel, " accel=" + std::to_string(v & ~1ul));
  }
  return line;
}

TEST_F(ReadbackTest, PlayedTextHoldsTheApplicationsCharactersPositionsAndFaces) {
  setenv("VELQ_GDI_SCRIPT", "drv.fonts=0", 1);
  const std::string file = *scratch_ / "long.ttf";
  const std::string face = TrueTypeFont::Parse(ReadFileBytes(kDejaVuSans)).Subset(u"Hamburg", kLongFace).Write();
  ASSERT_TRUE(WriteFileBytes(file, face));
  const std::u16string wfile = velq::plat::FromUtf8(file);
  ASSERT_EQ(AddFontResourceW(wfile.c_str()), 1);
  const std::vector<std::string> twin = DrawingCalls(OnTwin(Texts));
  const std::string journal = Record(Texts, {{"fEnableCharSubst", "1"}});
  ASSERT_TRUE(RemoveFontResourceW(wfile.c_str()));
  ASSERT_FALSE(journal.empty());
  ASSERT_EQ(twin.size(), 3u);
  ASSERT_NE(twin[2].find("face=Velq_Read_Back_Face_With_A_Family_Name_Far_Longer_Than_A_LOGFONT "), std::string::npos)
      << twin[2];

  // The face the player installs while it plays, from the temporary folder.
  std::vector<std::string> installed;
  int32_t error = -1;
  const std::vector<std::string> played = DrawingCalls(PlayInProcess(journal, &error, [&](velq::player::PlayerGlobals&) {
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(tempDir_, ec))
      if (f.path().filename().string().rfind("TTR", 0) == 0 && installed.empty())
        installed.push_back(ReadFileBytes(f.path()));
  }));
  EXPECT_EQ(error, 0) << playDebug_;
  ASSERT_EQ(played.size(), twin.size());
  for (size_t i = 0; i < twin.size(); ++i) EXPECT_EQ(Shown(played[i]), Shown(twin[i])) << "call " << i;
  ASSERT_EQ(installed.size(), 1u) << "the face was installed from the journal";
  EXPECT_TRUE(installed[0] == face) << "the installed face is the application's file";
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(tempDir_, ec)) {
    const std::string name = f.path().filename().string();
    EXPECT_TRUE(name.rfind("TTR", 0) != 0 && name.rfind("FOR", 0) != 0) << name << " left behind";
  }
  std::filesystem::remove(journal);
}

}  // namespace
