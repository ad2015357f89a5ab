// DOWNLOADFACE of a TrueType face through the real core module: a glyph map sends one single font
// of the map's glyphs at their codes, by their standard names, that a later PostScript program
// finds by name and shows under Ghostscript as FreeType draws the same glyphs; in a font download
// job the glyphs go by /G names without the global-VM bracket and the page lists.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/text/download_fixture.h"
#include "tests/pscore/text/eexec_reader.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::StringObjectBuilder;

class FaceDownloadTest : public FontDownloadTest {};

// "ABC" of DejaVu Sans at 24 points, downloaded with a map of the printable ASCII codes as Type 1
// and as Type 42: code 65 is /A, the font is one single font under its short name, and a program
// after the job shows the three codes from it with FreeType's ink.
TEST_F(FaceDownloadTest, AGlyphMapFontShowsByItsStandardNames) {
  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  std::u16string ascii;
  for (char16_t c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
  std::vector<BYTE> map = GlyphMap(font, ascii);
  StringObjectBuilder abc = LaidOut(font, u"ABC", POINTL{40, 300});
  for (bool type42 : {false, true}) {
    SCOPED_TRACE(type42 ? "Type 42" : "Type 1");
    JobResult job = Job(
        [&](int, SURFOBJ* so, TextOutFn) { EXPECT_EQ(DownloadFace(so, font.get(), map.size(), map.data()), ULONG{TRUE}); },
        1,
        [type42](_CDEVMODE* dm) {
          SetField(dm, "fPassThrough", 1);
          if (type42) Type42(dm);
        });
    ASSERT_TRUE(job.enabled);
    const std::string name = BegunFont(job.stream);
    EXPECT_EQ(name, "DejaVu_Sans");
    EXPECT_EQ(Count(job.stream, "/" + name + " addfontnm true setglobal"), 1u);
    EXPECT_EQ(Count(job.stream, "/FontType 0"), 0u);
    EXPECT_EQ(Count(job.stream, "LATENC exch 1 add get"), 1u);
    if (type42) {
      EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), 1u);
      const HGLYPH a = velq::plat::TrueTypeFaceGlyphOf(font.face(), u'A');
      EXPECT_NE(job.stream.find("/A " + std::to_string(a) + " 65 " + name + " AddChar\n"), std::string::npos);
      EXPECT_EQ(job.stream.find("/G41 "), std::string::npos);
    } else {
      const std::vector<std::string> sections = EexecSections(job.stream);
      ASSERT_EQ(sections.size(), 1u);
      EXPECT_NE(sections[0].find("/A "), std::string::npos);
      EXPECT_NE(sections[0].find("/asciitilde "), std::string::npos);
      EXPECT_NE(sections[0].find("/.notdef "), std::string::npos);
      EXPECT_EQ(sections[0].find("/G65 "), std::string::npos);
    }
    std::vector<velq::test::Raster> pages = Render(job.stream + ShowByName(name, abc.get(), u"ABC", 24));
    ASSERT_EQ(pages.size(), 2u);
    const Ink expected = ReferenceInk(abc.get(), pages[1].width, pages[1].height);
    EXPECT_GT(expected.Count(), 50);
    EXPECT_GE(InkMatch(InkOf(pages[1]), expected), 0.95);
  }
}

// In a font download job the same map names its glyphs /G and the code, sends the font without the
// global-VM bracket, and the job has no page lists and no showpage.
TEST_F(FaceDownloadTest, AFontDownloadJobNamesTheGlyphsByCode) {
  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  std::vector<BYTE> map = GlyphMap(font, u"ABC");
  for (bool type42 : {false, true}) {
    SCOPED_TRACE(type42 ? "Type 42" : "Type 1");
    JobResult job = Job(
        [&](int, SURFOBJ* so, TextOutFn) { EXPECT_EQ(DownloadFace(so, font.get(), map.size(), map.data()), ULONG{TRUE}); },
        1,
        [type42](_CDEVMODE* dm) {
          SetField(dm, "fPassThrough", 1);
          SetField(dm, "fDownloadingFont", 1);
          if (type42) Type42(dm);
        });
    ASSERT_TRUE(job.enabled);
    EXPECT_EQ(BegunFont(job.stream), "DejaVu_Sans");
    EXPECT_EQ(Count(job.stream, "addfontnm"), 0u);
    EXPECT_EQ(Count(job.stream, "showpage"), 0u);
    EXPECT_EQ(Count(job.stream, "%%Page:"), 0u);
    EXPECT_EQ(Count(job.stream, "LATENC exch 1 add get"), 0u);
    if (type42) {
      EXPECT_NE(job.stream.find("/G41 "), std::string::npos);
      EXPECT_EQ(job.stream.find("/A "), std::string::npos);
    } else {
      const std::vector<std::string> sections = EexecSections(job.stream);
      ASSERT_EQ(sections.size(), 1u);
      for (const char* glyph : {"/G65 ", "/G66 ", "/G67 "}) EXPECT_NE(sections[0].find(glyph), std::string::npos) << glyph;
      EXPECT_EQ(sections[0].find("/A "), std::string::npos);
    }
  }
}

// A map whose handles pass the face's glyphs leaves those codes out (code 0's gives the empty
// .notdef); a short map is refused; the rest of the font still shows.
TEST_F(FaceDownloadTest, HandlesPastTheFaceAreLeftOut) {
  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  const DWORD past = FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr);
  std::vector<BYTE> map = GlyphMap(font, u"AC");
  for (int code = 0; code < 256; ++code) {
    if (code != 'A' && code != 'C') SetHandle(map, code, code % 2 == 0 ? past : 0xFFFFFFFFu);
  }
  StringObjectBuilder ac = LaidOut(font, u"AC", POINTL{40, 300});
  for (bool type42 : {false, true}) {
    SCOPED_TRACE(type42 ? "Type 42" : "Type 1");
    JobResult job = Job(
        [&](int, SURFOBJ* so, TextOutFn) {
          SetLastError(0);
          BYTE shortMap[8] = {1};
          EXPECT_EQ(DownloadFace(so, font.get(), 4, shortMap), ULONG{FALSE});
          EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
          EXPECT_EQ(DownloadFace(so, font.get(), map.size(), map.data()), ULONG{TRUE});
        },
        1,
        [type42](_CDEVMODE* dm) {
          SetField(dm, "fPassThrough", 1);
          if (type42) Type42(dm);
        });
    ASSERT_TRUE(job.enabled);
    if (type42) {
      EXPECT_EQ(Count(job.stream, " AddChar\n"), 2u);
    } else {
      const std::vector<std::string> sections = EexecSections(job.stream);
      ASSERT_EQ(sections.size(), 1u);
      EXPECT_EQ(Count(sections[0], " RD "), 3u);  // .notdef, A, C
      EXPECT_EQ(sections[0].find("/B "), std::string::npos);
    }
    std::vector<velq::test::Raster> pages = Render(job.stream + ShowByName(BegunFont(job.stream), ac.get(), u"AC", 24));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_GE(InkMatch(InkOf(pages[1]), ReferenceInk(ac.get(), pages[1].width, pages[1].height)), 0.95);
  }
}

// A font download job of a face of more than 255 glyphs without a map: every glyph goes out, in
// glyphs / 250 + 1 base fonts of a composite font, by /G names, without the global-VM bracket,
// and the job prints no page. (Such a job carries no procedures of its own, so it is read back
// here rather than rendered.)
TEST_F(FaceDownloadTest, AWholeFaceInAFontDownloadJob) {
  std::u16string chars;
  for (char16_t c = 0x100; c < 0x100 + 300; ++c) chars.push_back(c);
  const std::string subset = velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(chars, u"Velq Many").Write();
  auto bytes = std::make_shared<std::vector<BYTE>>(subset.begin(), subset.end());
  FontObjectBuilder font =
      FontObjectBuilder::TrueType(velq::plat::OpenTrueTypeFace(bytes, 0), FontObjectBuilder::Upright(EmAt600(24)));
  const ULONG glyphs = FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr);
  ASSERT_GE(glyphs, 256u);
  const size_t bases = glyphs / 250 + 1;
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn) { EXPECT_EQ(DownloadFace(so, font.get(), 0, nullptr), ULONG{TRUE}); }, 1,
                      [](_CDEVMODE* dm) {
                        SetField(dm, "fPassThrough", 1);
                        SetField(dm, "fDownloadingFont", 1);
                      });
  ASSERT_TRUE(job.enabled);
  EXPECT_EQ(Count(job.stream, "addfontnm"), 0u);
  EXPECT_EQ(Count(job.stream, "showpage"), 0u);
  EXPECT_EQ(Count(job.stream, "%!FontType1-1.0: "), bases);
  EXPECT_EQ(Count(job.stream, "/FontType 0"), 1u);
  // The text road's name of the face, base font 0 first.
  const std::string first = BegunFont(job.stream);
  ASSERT_GT(first.size(), 4u);
  ASSERT_EQ(first.substr(0, 9), "Velq_Many");
  ASSERT_EQ(first.substr(first.size() - 4), "_000");
  const std::string name = first.substr(0, first.size() - 4);
  for (size_t k = 0; k < bases; ++k) {
    EXPECT_NE(job.stream.find("/FontName /" + name + "_00" + std::to_string(k) + " def\n"), std::string::npos) << k;
  }
  EXPECT_EQ(Count(job.stream, "%%BeginFont: " + name + "\n"), 1u);
  size_t strings = 0, standard = 0;
  for (const std::string& section : EexecSections(job.stream)) {
    strings += Count(section, " RD ");
    standard += Count(section, "/A ");
  }
  // Each base font's empty .notdef, then every glyph once.
  EXPECT_EQ(strings, bases + glyphs);
  EXPECT_EQ(standard, 0u);
}

// Mode 517 names a soft font: the font's short name, the destination of pvIn and soft font 1 go
// into the settings, and the model's font-download list 6 writes them; an input shorter than its
// DWORD runs nothing.
TEST_F(FaceDownloadTest, ASoftFontNameRunsTheModelsList) {
  static const ACTIONTEXT lead{0, "%SoftFont ", 0, 10, 0}, blank{0, " ", 0, 1, 0}, end{0, "\n", 0, 1, 0};
  static const ACTIONTEXTREF leadRef{&lead}, blankRef{&blank}, endRef{&end};
  static const ACTIONFIELD name{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, szFontName))};
  static const ACTIONFIELD dest{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, iSoftFontDest))};
  static const ACTIONFIELD id{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, iSoftFontID))};
  static const ACTIONENTRY list[] = {{ACTION_TEXT, 0, &leadRef}, {ACTION_FIELDTEXT, 0, &name},
                                     {ACTION_TEXT, 0, &blankRef}, {ACTION_DECIMAL, 0, &dest},
                                     {ACTION_TEXT, 0, &blankRef}, {ACTION_DECIMAL, 0, &id},
                                     {ACTION_TEXT, 0, &endRef},   {ACTION_END, 0, nullptr}};
  static FONTINFO fonts{};
  fonts.lpLists[6] = list;
  static MODELDATA model = *velq::test::SmallPaperModel();
  model.lpFontInfo = &fonts;

  FontObjectBuilder font =
      FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  JobSpec spec;
  spec.modelData = &model;
  spec.settings = [](_CDEVMODE* dm) { velq::test::SetSmallPaper(dm); };
  spec.draw = [&](int, PDEVHEADER* header) {
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(header);
    FontManagementFn fn = FontManagement();
    DWORD destination[2] = {7, 0};
    EXPECT_EQ(fn(&so, font.get(), 517, 3, destination, 0, nullptr), 0u);
    EXPECT_EQ(fn(&so, font.get(), 517, 4, destination, 0, nullptr), ULONG{TRUE});
  };
  JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  EXPECT_EQ(Count(job.stream, "%SoftFont "), 1u);
  EXPECT_NE(job.stream.find("%SoftFont DejaVu_Sans 7 1\n"), std::string::npos);
}

}  // namespace
}  // namespace velq::pscore::test
