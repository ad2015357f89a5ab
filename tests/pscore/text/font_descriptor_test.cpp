// The soft-font descriptor of a TrueType font (private mode 515) through the real core module:
// the block read back field by field (header, name at +100, a width per code from the font's
// hmtx through its cmap, the IFIMETRICS copy with its simulation, line-gap and superscript fields
// cleared), the model's lists 0 and 5 around the download, mode 516's copy only into a buffer
// that holds the block, and the downloaded font shown by name under Ghostscript.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "tests/pscore/text/download_fixture.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::GetU16;
using velq::test::SfntTag;
using velq::test::StringObjectBuilder;
using velq::test::TrueTypeFont;

DWORD Le32(const std::vector<BYTE>& b, size_t at) {
  if (at + 4 > b.size()) return 0xFFFFFFFFu;
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// A model whose font-download lists 0 and 5 write the soft-font settings as a comment each.
const MODELDATA* ModelWithDescriptorLists() {
  static const ACTIONTEXT first{0, "%List0 ", 0, 7, 0}, last{0, "%List5 ", 0, 7, 0}, blank{0, " ", 0, 1, 0},
      end{0, "\n", 0, 1, 0};
  static const ACTIONTEXTREF firstRef{&first}, lastRef{&last}, blankRef{&blank}, endRef{&end};
  static const ACTIONFIELD name{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, szFontName))};
  static const ACTIONFIELD dest{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, iSoftFontDest))};
  static const ACTIONFIELD id{0, ACTIONLOC_SETTINGS, static_cast<INT>(offsetof(_CDEVMODE, iSoftFontID))};
#define VELQ_SOFT_FONT_LIST(lead)                                                                  \
  {                                                                                                \
    {ACTION_TEXT, 0, &lead}, {ACTION_FIELDTEXT, 0, &name}, {ACTION_TEXT, 0, &blankRef},            \
        {ACTION_DECIMAL, 0, &dest}, {ACTION_TEXT, 0, &blankRef}, {ACTION_DECIMAL, 0, &id},         \
        {ACTION_TEXT, 0, &endRef}, { ACTION_END, 0, nullptr }                                      \
  }
  static const ACTIONENTRY list0[] = VELQ_SOFT_FONT_LIST(firstRef);
  static const ACTIONENTRY list5[] = VELQ_SOFT_FONT_LIST(lastRef);
#undef VELQ_SOFT_FONT_LIST
  static FONTINFO fonts{};
  fonts.lpLists[0] = list0;
  fonts.lpLists[5] = list5;
  static MODELDATA model = *velq::test::SmallPaperModel();
  model.lpFontInfo = &fonts;
  return &model;
}

// The advance of each code through the font's own tables: the code's character in code page
// 1252, its glyph by the face's cmap, the glyph's hmtx advance (the last long metric's past them).
std::vector<USHORT> ExpectedWidths(const std::string& file, const FontObjectBuilder& font, size_t count) {
  const TrueTypeFont tables = TrueTypeFont::Parse(file);
  const std::string hhea = *tables.Find(SfntTag("hhea")), hmtx = *tables.Find(SfntTag("hmtx"));
  const size_t metrics = GetU16(hhea, 34);
  std::vector<USHORT> widths;
  for (size_t code = 0; code < count; ++code) {
    const CHAR c = static_cast<CHAR>(code);
    WCHAR w = 0;
    if (MultiByteToWideChar(1252, 0, &c, 1, &w, 1) != 1) w = 0;
    // DEL and the five codes without a character of their own have no glyph.
    const bool none = code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
    const size_t glyph = none ? 0 : velq::plat::TrueTypeFaceGlyphOf(font.face(), w);
    widths.push_back(GetU16(hmtx, 4 * (glyph < metrics ? glyph : metrics - 1)));
  }
  return widths;
}

class FontDescriptorTest : public FontDownloadTest {};

TEST_F(FontDescriptorTest, TheBlockDescribesTheFontItDownloads) {
  const std::string sans = FileBytes(FontFile(kDejaVuSans)), mono = FileBytes(FontFile(kDejaVuMono));
  const std::string subset = TrueTypeFont::Parse(sans).Subset(u"ABCxyz", u"Velq Few").Write();
  struct Case {
    const char* what;
    const std::string& file;
    const char* name;
    DWORD flags;
    bool type42;
  } cases[] = {
      {"DejaVu Sans as Type 1", sans, "DejaVu_Sans", 0, false},
      {"DejaVu Sans as Type 42", sans, "DejaVu_Sans", 0, true},
      {"DejaVu Sans Mono, fixed pitch", mono, "DejaVu_Sans_Mono", 4, false},
      {"a face of seven glyphs", subset, "Velq_Few", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = std::make_shared<std::vector<BYTE>>(c.file.begin(), c.file.end());
    FontObjectBuilder font =
        FontObjectBuilder::TrueType(velq::plat::OpenTrueTypeFace(bytes, 0), FontObjectBuilder::Upright(EmAt600(24)));
    const ULONG glyphs = FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr);
    StringObjectBuilder abc = LaidOut(font, u"ABC", POINTL{40, 300});
    std::vector<BYTE> block;
    JobSpec spec;
    spec.modelData = ModelWithDescriptorLists();
    spec.settings = [&c](_CDEVMODE* dm) {
      velq::test::SetSmallPaper(dm);
      if (c.type42) Type42(dm);
    };
    spec.draw = [&](int, PDEVHEADER* header) {
      SURFOBJ so{};
      so.dhpdev = reinterpret_cast<DHPDEV>(header);
      DWORD dest = 9, size = 0;
      ASSERT_EQ(FontManagement()(&so, font.get(), 515, 4, &dest, 4, &size), ULONG{TRUE});
      ASSERT_GT(size, 100u);
      // A buffer one byte short of the block gets nothing.
      std::vector<BYTE> shortBuffer(size - 1, 0xEE);
      EXPECT_EQ(FontManagement()(&so, font.get(), 516, 0, nullptr, size - 1, shortBuffer.data()), 0u);
      EXPECT_EQ(shortBuffer, std::vector<BYTE>(size - 1, 0xEE));
      block.resize(size);
      EXPECT_EQ(FontManagement()(&so, font.get(), 516, 0, nullptr, size, block.data()), size);
    };
    JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    ASSERT_GT(block.size(), 100u);

    // The header: magic, size, then the device-font record from +8 whose offsets count from +8.
    const DWORD size = static_cast<DWORD>(block.size());
    const DWORD widthCount = glyphs < 256 ? glyphs : 256;
    EXPECT_EQ(Le32(block, 0), 0xE1110235u);
    EXPECT_EQ(Le32(block, 4), size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[8]), 4), "VQ7R");
    EXPECT_EQ(Le32(block, 12), 0u);
    EXPECT_EQ(Le32(block, 16), size - 8);
    EXPECT_EQ(Le32(block, 20), 92u);
    EXPECT_EQ(Le32(block, 28), 0u);
    EXPECT_EQ(Le32(block, 36), widthCount);
    EXPECT_EQ(Le32(block, 44), c.flags);
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 48, block.begin() + 100), std::vector<BYTE>(52, 0));
    const std::string name(reinterpret_cast<const char*>(&block[100]));
    EXPECT_EQ(name, c.name);

    // The name, the (no) kerning pairs, the widths and the IFIMETRICS follow each other in that
    // order, the IFIMETRICS ending the block.
    const size_t kerning = 8 + Le32(block, 32), widths = 8 + Le32(block, 40), ifiAt = 8 + Le32(block, 24);
    const IFIMETRICS* source = FONTOBJ_pifi(font.get());
    ASSERT_NE(source, nullptr);
    EXPECT_GE(kerning, 100 + name.size() + 1);
    EXPECT_GE(widths, kerning);
    EXPECT_GE(ifiAt, widths + 2 * widthCount);
    ASSERT_EQ(ifiAt + source->cjThis, size);

    std::vector<USHORT> got;
    for (size_t code = 0; code < widthCount; ++code) got.push_back(USHORT(block[widths + 2 * code] | block[widths + 2 * code + 1] << 8));
    EXPECT_EQ(got, ExpectedWidths(c.file, font, widthCount));

    std::vector<BYTE> ifi(reinterpret_cast<const BYTE*>(source), reinterpret_cast<const BYTE*>(source) + source->cjThis);
    IFIMETRICS cleared = *source;
    cleared.dpFontSim = 0;
    cleared.fwdTypoLineGap = 0;
    cleared.fwdSuperscriptXSize = 0;
    cleared.fwdSuperscriptYSize = 0;
    cleared.fwdSuperscriptYOffset = 0;
    std::memcpy(ifi.data(), &cleared, sizeof cleared);
    EXPECT_EQ(std::vector<BYTE>(block.begin() + static_cast<std::ptrdiff_t>(ifiAt), block.end()), ifi);

    // List 0 before the font with the descriptor's name and destination and soft font 0, list 5
    // after it; one single font by its standard names.
    const size_t list0 = job.stream.find("%List0 " + name + " 9 0\n"), begun = job.stream.find("%%BeginFont: " + name);
    const size_t ended = job.stream.rfind("%%EndFont"), list5 = job.stream.find("%List5 " + name + " 9 0\n");
    ASSERT_NE(list0, std::string::npos);
    ASSERT_NE(list5, std::string::npos);
    EXPECT_LT(list0, begun);
    EXPECT_LT(ended, list5);
    EXPECT_EQ(BegunFont(job.stream), name);
    EXPECT_EQ(Count(job.stream, "/FontType 0"), 0u);
    std::vector<velq::test::Raster> pages = Render(job.stream + ShowByName(name, abc.get(), u"ABC", 24));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_GE(InkMatch(InkOf(pages[1]), ReferenceInk(abc.get(), pages[1].width, pages[1].height)), 0.95);
  }
}

}  // namespace
}  // namespace velq::pscore::test
