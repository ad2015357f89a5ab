// Text read back: a line in a system TrueType face, a line of glyph indexes (a call without an
// application string), a line in a face of the application's own whose family name is longer
// than a LOGFONT holds, which travels in the journal and is gone from the system when the journal
// is played, and a line in a device font. The road's printer, its twin and the player's printer
// all have the same three printer fonts (Helvetica, Courier, Times-Roman).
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

// One line at (300, y) in the face (the name as a LOGFONT holds it) asked with the output
// precision; glyph indexes in place of the text when given.
void Line(HDC hdc, const char16_t* face, int y, const std::u16string& text, const std::vector<WORD>& glyphs = {},
          BYTE precision = OUT_DEFAULT_PRECIS) {
  HFONT font = CreateFontW(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, precision, 0, 0, 0, face);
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
  // The name a LOGFONT holds is no face's whole name: on a printer with fonts of its own the
  // application insists on a TrueType face to get its own.
  Line(hdc, kLongFace, 800, u"Hamburg", {}, OUT_TT_ONLY_PRECIS);
  Line(hdc, u"Courier", 1000, u"Printer's own");
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
}

TEST_F(ReadbackTest, PlayedTextHoldsTheApplicationsCharactersPositionsAndFaces) {
  const std::string file = *scratch_ / "long.ttf";
  const std::string face = TrueTypeFont::Parse(ReadFileBytes(kDejaVuSans)).Subset(u"Hamburg", kLongFace).Write();
  ASSERT_TRUE(WriteFileBytes(file, face));
  const std::u16string wfile = velq::plat::FromUtf8(file);
  ASSERT_EQ(AddFontResourceW(wfile.c_str()), 1);
  const std::vector<std::string> twin = DrawingCalls(OnTwin(Texts));
  const std::string journal = Record(Texts, {{"fEnableCharSubst", "1"}});
  ASSERT_TRUE(RemoveFontResourceW(wfile.c_str()));
  ASSERT_FALSE(journal.empty());
  ASSERT_EQ(twin.size(), 4u);
  ASSERT_NE(twin[2].find("face=Velq_Read_Back_Face_With_A_Family_Name_Far_Longer_Than_A_LOGFONT "), std::string::npos)
      << twin[2];
  ASSERT_NE(twin[3].find(" font=DEV iface=2 sim=0x0 face=Courier "), std::string::npos) << twin[3];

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
  // Each call as the application's: font, glyphs, positions, characters, the placement flag and
  // the bounds the driver derives from the positions.
  for (size_t i = 0; i < twin.size(); ++i) EXPECT_EQ(played[i], twin[i]) << "call " << i;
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
