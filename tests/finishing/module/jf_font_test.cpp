// Text in fonts through slot 6: records 31, 11 and 20 byte for byte against the journal builder,
// a font's record once per document, the header's fields from the face's metrics, the characters
// of strings without their text, and hostile fonts and strings.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/finishing/module/jf_font_expect.h"

namespace {

using velq::test::BrushBuilder;
using velq::test::DejaVu;
using velq::test::DeviceFont;
using velq::test::FontObjectBuilder;
using velq::test::Glyphs;
using velq::test::HeaderOf;
using velq::test::ByteVec;
using velq::test::IfiSpec;
using velq::test::JournalBuilder;
using velq::test::StringObjectBuilder;
namespace jl = velq::journal;

// Draws strings through the text hook of a recorded job and checks what reaches the captured spool
// writes. One test rebuilds the whole journal with the builder and compares bytes; the other tests
// parse journals and look at the font, embedded-font and text records by type. A job runs in the
// order BeginJob, StartPage, text, SendPage, EndJob, and a refused text call makes the later page
// and document ends fail. Font and string objects have to outlive the calls that draw with them.
class JfFontTest : public velq::test::JfFontHarness {};

TEST_F(JfFontTest, TextInATrueTypeFaceByteForByte) {
  FontObjectBuilder font = DejaVu();
  ASSERT_NE(font.get(), nullptr);
  StringObjectBuilder str = StringObjectBuilder::Text(font, u"Hello", POINTL{100, 200});
  const std::vector<GLYPHPOS> pos = velq::test::EnumerateString(str.get());
  ASSERT_EQ(pos.size(), 5u);

  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  // The expected header is taken now because BeginJob has just set the document and output names,
  // and page numbers kept in the DEVMODE move on as pages are recorded.
  const velq::test::JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  ASSERT_TRUE(Text(str.get(), font.get())) << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));

  const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
  FLOATOBJ_XFORM m{};
  ASSERT_NE(XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font.get()), &m), DDI_ERROR);
  const std::string file = velq::test::ReadFileBytes(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"));
  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), Orientation(p_));
  velq::test::JFont f;
  // The builder returns a record's position, so the order is fixed: the font file first, then the
  // font record that points to it, then the text that points to the font.
  f.embeddedFont = b.EmbeddedFont(velq::test::ByteVec(file.begin(), file.end()));
  f.unitsPerEm = static_cast<uint16_t>(ifi->fwdUnitsPerEm);
  f.avgWidth = static_cast<uint16_t>(ifi->fwdAveCharWidth);
  f.transform = {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
  // The extent runs from the first glyph's origin to the last one's, so five glyphs span four
  // advances and the width of the final letter is left out.
  f.extentX = pos[4].ptl.x - pos[0].ptl.x;
  f.weight = ifi->usWinWeight;
  f.style = ifi->fsSelection & 0x7F;
  f.charSet = ifi->jWinCharSet;
  f.clipPrecision = (ifi->flInfo & FM_INFO_RIGHT_HANDED) != 0 ? 0x10 : 0;
  f.pitchAndFamily = ifi->jWinPitchAndFamily;
  f.face = u"DejaVu Sans";
  velq::test::JText t;
  t.fontId = b.Font(f);
  t.x = pos[0].ptl.x;
  t.y = pos[0].ptl.y;
  t.opaque = 0;
  t.accel = static_cast<uint16_t>(str.get()->flAccel & 0x1FF);
  t.chars = u"Hello";
  // Each advance is the distance to the next glyph, which gives four values for five glyphs. The
  // last glyph has no successor and gets a fixed 1.
  for (size_t i = 0; i + 1 < pos.size(); ++i) t.advances.push_back(pos[i + 1].ptl.x - pos[i].ptl.x);
  t.advances.push_back(1);
  b.Text(t);
  b.EndPage();
  b.JobFinish(FourUp(p_));
  const std::vector<BYTE> j = Journal();
  EXPECT_EQ(Lint(j), "");
  EXPECT_EQ(FirstDifference(j, b.Build()), "");
}

TEST_F(JfFontTest, AFontIsRecordedOncePerDocument) {
  FontObjectBuilder font = DejaVu();
  FontObjectBuilder noUniq = DejaVu("DejaVuSans.ttf");
  ASSERT_NE(noUniq.get(), nullptr);
  noUniq.get()->iUniq = 0;  // a realisation without an iUniq is written at every use
  StringObjectBuilder a = Glyphs(font.get(), 3, u"abc");
  StringObjectBuilder z = Glyphs(noUniq.get(), 2, u"zz");
  // Both documents run on the same PDEV, so the second pass shows that the memory of written fonts
  // is cleared: a position kept from the first document would not belong to the new journal.
  for (int document = 0; document < 2; ++document) {
    SCOPED_TRACE(document == 0 ? "first document" : "a new document on the same DC");
    ASSERT_TRUE(BeginJob(p_)) << GetLastError();
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(StartPage(p_));
      ASSERT_TRUE(Text(a.get(), font.get())) << GetLastError();
      ASSERT_TRUE(Text(z.get(), noUniq.get())) << GetLastError();
      ASSERT_TRUE(SendPage(p_));
    }
    ASSERT_TRUE(EndJob(p_));
    auto r = velq::test::ReadPages(Journal());
    ASSERT_EQ(r->error, "");
    const auto fonts = OfType(*r, jl::JR_FONT);
    const auto files = OfType(*r, jl::JR_EMBEDDEDFONT);
    const auto texts = OfType(*r, jl::JR_EXTTEXTOUT);
    ASSERT_EQ(files.size(), 1u) << "one face, embedded once";
    // One record serves the first font on both pages and the other font adds one per page: 1 + 2 =
    // 3. The texts alternate a, z, a, z, so texts 1 and 3 point to different records.
    ASSERT_EQ(fonts.size(), 3u) << "the font with an iUniq once, the other at both uses";
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0]->text.fontId, fonts[0]->pos);
    EXPECT_EQ(texts[2]->text.fontId, fonts[0]->pos) << "page 2 reuses page 1's record";
    EXPECT_EQ(texts[1]->text.fontId, fonts[1]->pos);
    EXPECT_EQ(texts[3]->text.fontId, fonts[2]->pos);
    for (const auto* f : fonts) EXPECT_EQ(f->font.embeddedFont, files[0]->pos);
  }
}

TEST_F(JfFontTest, HeaderFieldsFromTheFaceMetrics) {
  FontObjectBuilder sans = DejaVu(), bold = DejaVu("DejaVuSans-Bold.ttf");
  FontObjectBuilder simBold = DejaVu("DejaVuSans.ttf", FO_SIM_BOLD);
  FontObjectBuilder simBolder = DejaVu("DejaVuSans-Bold.ttf", FO_SIM_BOLD);
  FontObjectBuilder simItalic = DejaVu("DejaVuSans.ttf", FO_SIM_ITALIC);
  ASSERT_EQ(FONTOBJ_pifi(sans.get())->usWinWeight, 400);
  ASSERT_EQ(FONTOBJ_pifi(bold.get())->usWinWeight, 700);
  ASSERT_EQ(FONTOBJ_pifi(sans.get())->fsSelection & FM_SEL_ITALIC, 0);
  IfiSpec bitmap;
  bitmap.flInfo = FM_INFO_TECH_BITMAP;
  bitmap.weight = 300;
  IfiSpec plain;
  plain.family = u"Plain";
  // Italic 0x01, underscore 0x02 and strikeout 0x10 make 0x13. With 0x0180 the value is 0x193, and
  // keeping the low seven bits gives back the 0x13 expected in the table.
  plain.selection = FM_SEL_ITALIC | FM_SEL_UNDERSCORE | FM_SEL_STRIKEOUT | 0x0180;  // bits above 0x40 dropped
  IfiSpec rightHanded;
  rightHanded.flInfo = FM_INFO_RIGHT_HANDED | FM_INFO_TECH_OUTLINE_NOT_TRUETYPE;
  FontObjectBuilder devBitmap = DeviceFont(bitmap), devPlain = DeviceFont(plain), devRight = DeviceFont(rightHanded);
  // Simulated bold adds 300 to the face's weight, so 400 becomes 700 and 700 becomes 1000, and it
  // leaves the style bits alone. Simulated italic instead sets bit 0x01, turning 0x40 into 0x41.
  // The output precision is 4 for the TrueType faces, 8 for the bitmap device face and 0 for the
  // other device faces.
  struct Case {
    const char* what;
    FONTOBJ* pfo;
    uint16_t weight, style;
    uint8_t outPrecision, clipPrecision, deviceFont;
    std::u16string face;
  } const cases[] = {
      {"DejaVu Sans", sans.get(), 400, 0x40, 4, 0x10, 0, u"DejaVu Sans"},
      {"simulated bold", simBold.get(), 700, 0x40, 4, 0x10, 0, u"DejaVu Sans"},
      {"simulated bold on a bold face", simBolder.get(), 1000, 0x20, 4, 0x10, 0, u"DejaVu Sans"},
      {"simulated italic", simItalic.get(), 400, 0x41, 4, 0x10, 0, u"DejaVu Sans"},
      {"a device bitmap face", devBitmap.get(), 300, 0x40, 8, 0, 1, u"Univers"},
      {"a device face of neither kind", devPlain.get(), 400, 0x13, 0, 0, 1, u"Plain"},
      {"a right-handed device face", devRight.get(), 400, 0x40, 0, 0x10, 1, u"Univers"},
  };
  std::vector<StringObjectBuilder> strings;
  for (const Case& c : cases) strings.push_back(Glyphs(c.pfo, 2, u"ab"));
  auto r = Job([&] {
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(Text(strings[i].get(), cases[i].pfo)) << cases[i].what;
  });
  const auto fonts = OfType(*r, jl::JR_FONT);
  // Records are matched to rows by index, so a shared or repeated record would shift the later
  // rows. The fatal check also keeps the loop inside the table.
  ASSERT_EQ(fonts.size(), std::size(cases));
  for (size_t i = 0; i < fonts.size(); ++i) {
    const Case& c = cases[i];
    const velq::test::FontHeader h = HeaderOf(*fonts[i]);
    EXPECT_EQ(h.weight, c.weight) << c.what;
    EXPECT_EQ(h.style, c.style) << c.what;
    EXPECT_EQ(h.outPrecision, c.outPrecision) << c.what;
    EXPECT_EQ(h.quality, 2) << c.what;
    EXPECT_EQ(h.deviceFont, c.deviceFont) << c.what;
    EXPECT_EQ(velq::test::Chars(fonts[i]->font.face), c.face) << c.what;
    EXPECT_EQ(h.faceLength, c.face.size()) << c.what;
    EXPECT_EQ(h.extentX, 10) << c.what;
    EXPECT_EQ(h.extentY, 0) << c.what;
    EXPECT_EQ(h.clipPrecision, c.clipPrecision) << c.what;
    if (c.deviceFont != 0) {
      EXPECT_EQ(h.embedded, 0u) << c.what << ": the printer's own font is never embedded";
    }
  }
}

TEST_F(JfFontTest, StringsWithoutTheirTextHoldOneWordPerGlyph) {
  FontObjectBuilder sans = DejaVu();
  IfiSpec spec;
  FontObjectBuilder device = DeviceFont(spec);
  StringObjectBuilder handles = Glyphs(sans.get(), 3);
  StringObjectBuilder blanks = Glyphs(device.get(), 2);
  auto r = TextJob({{handles.get(), sans.get()}, {blanks.get(), device.get()}});
  const auto texts = OfType(*r, jl::JR_EXTTEXTOUT);
  ASSERT_EQ(texts.size(), 2u);
  // Without characters the handles themselves are written as words, and the glyph-index flag in
  // accel tells a reader not to take 36, 37 and 38 as character codes.
  EXPECT_EQ(velq::test::Chars(texts[0]->text.chars), (std::u16string{36, 37, 38})) << "the glyph handles";
  EXPECT_EQ(texts[0]->text.accel, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT);
  // For the device font each missing character becomes a space and the glyph-index flag stays
  // clear, so two glyphs give two spaces.
  EXPECT_EQ(velq::test::Chars(texts[1]->text.chars), u"  ");
  EXPECT_EQ(texts[1]->text.accel, SO_HORIZONTAL);
  for (const auto* t : texts) EXPECT_NE(t->text.fontId, 0u);
}

TEST_F(JfFontTest, AFontWithoutMetricsGoesWithFontIdZero) {
  velq::test::ForeignFont foreign;  // not the engine's: it has no IFIMETRICS
  FONTOBJ& bare = foreign.fo;
  // A non-zero iUniq and the TrueType type make this look like an ordinary font, so it is the
  // missing metrics that keep it from being recorded.
  bare.iUniq = 77;
  bare.flFontType = TRUETYPE_FONTTYPE;
  GLYPHPOS gp[2] = {{5, nullptr, {10, 20}}, {6, nullptr, {30, 20}}};
  STROBJ str{};
  str.cGlyphs = 2;
  str.pgp = gp;
  str.flAccel = SO_HORIZONTAL;
  std::u16string text = u"Hi";
  str.pwszOrg = text.data();
  auto r = TextJob({{&str, &bare}});
  EXPECT_TRUE(OfType(*r, jl::JR_FONT).empty());
  EXPECT_TRUE(OfType(*r, jl::JR_EMBEDDEDFONT).empty());
  const auto texts = OfType(*r, jl::JR_EXTTEXTOUT);
  ASSERT_EQ(texts.size(), 1u);
  // Zero stands for no font record; the text is still written with its count, characters and start
  // position.
  EXPECT_EQ(texts[0]->text.fontId, 0u);
  EXPECT_EQ(texts[0]->text.count, 2u);
  EXPECT_EQ(velq::test::Chars(texts[0]->text.chars), u"Hi");
  EXPECT_EQ(texts[0]->text.x, 10);
}

TEST_F(JfFontTest, HostileFontsAndStrings) {
  // A family name of 300 characters is cut to what the header's BYTE counts.
  IfiSpec longName;
  longName.family.assign(300, u'L');
  FontObjectBuilder wide = DeviceFont(longName);
  StringObjectBuilder s = Glyphs(wide.get(), 1, u"x");
  auto r = TextJob({{s.get(), wide.get()}});
  const auto fonts = OfType(*r, jl::JR_FONT);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(HeaderOf(*fonts[0]).faceLength, 255);
  EXPECT_EQ(velq::test::Chars(fonts[0]->font.face), std::u16string(255, u'L'));

  // A name without its terminator ends with the record.
  IfiSpec spec;
  spec.family = u"Open";
  std::vector<ULONG> open = velq::test::BuildIfi(spec);
  // Six bytes after the structure hold three UTF-16 units, so the fourth letter of the name and
  // its terminator fall outside the record.
  reinterpret_cast<IFIMETRICS*>(open.data())->cjThis = sizeof(IFIMETRICS) + 6;
  FontObjectBuilder unterminated =
      FontObjectBuilder::Device(1, reinterpret_cast<IFIMETRICS*>(open.data()), nullptr, XFORML{1, 0, 0, 1, 0, 0});
  // A name outside the record.
  std::vector<ULONG> outside = velq::test::BuildIfi(spec);
  reinterpret_cast<IFIMETRICS*>(outside.data())->dpwszFamilyName = 0x7FFFFFF0;
  FontObjectBuilder astray =
      FontObjectBuilder::Device(1, reinterpret_cast<IFIMETRICS*>(outside.data()), nullptr, XFORML{1, 0, 0, 1, 0, 0});
  StringObjectBuilder u = Glyphs(unterminated.get(), 1, u"x");
  StringObjectBuilder v = Glyphs(astray.get(), 1, u"x");
  auto r2 = TextJob({{u.get(), unterminated.get()}});
  const auto f2 = OfType(*r2, jl::JR_FONT);
  ASSERT_EQ(f2.size(), 1u);
  EXPECT_EQ(velq::test::Chars(f2[0]->font.face), u"Ope");

  // More glyphs than a record can hold are refused before anything is read; so is a name that
  // lies outside its metrics. Either stops the journal.
  FontObjectBuilder sans = DejaVu();
  GLYPHPOS one{36, nullptr, {0, 0}};
  STROBJ huge{};
  huge.cGlyphs = 0xFFFFFFFFu;
  // Only one GLYPHPOS backs a count of 4,294,967,295, so the count has to be rejected before the
  // array is walked.
  huge.pgp = &one;
  struct Case {
    const char* what;
    STROBJ* pstro;
    FONTOBJ* pfo;
    DWORD error;
  } const cases[] = {{"four billion glyphs", &huge, sans.get(), ERROR_INVALID_PARAMETER},
                     {"a family name outside the metrics", v.get(), astray.get(), ERROR_INVALID_DATA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own PDEV because the refusal sticks to the job. EndJob closes the spool
    // job even when the hook fails, which lets the next case start one on the same printer.
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(BeginJob(p)) << GetLastError();
    ASSERT_TRUE(StartPage(p));
    SetLastError(0);
    EXPECT_FALSE(Text(p, c.pstro, c.pfo));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(SendPage(p));
    EXPECT_FALSE(EndJob(p));
    // A trailer here would present the cut-off journal as complete.
    EXPECT_FALSE(HasTrailer(Journal()));
    Disable(p);
  }
}

}  // namespace
