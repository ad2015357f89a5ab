// Which faces are embedded (the resident list of escape 15010, fEmbedAllFonts, device fonts), the
// characters the model substitutes in printer fonts, and faces downloaded through font management.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/mcb_cache.h"
#include "platform/engine/escapes.h"
#include "tests/finishing/module/jf_font_expect.h"

namespace {

using velq::test::DejaVu;
using velq::test::DeviceFont;
using velq::test::FontObjectBuilder;
using velq::test::Glyphs;
using velq::test::HeaderOf;
using velq::test::ByteVec;
using velq::test::IfiSpec;
using velq::test::StringObjectBuilder;
using velq::test::gSubst;
namespace jl = velq::journal;

// Draws text with TrueType and device fonts and checks what the journal keeps of each face: the
// embedded file its font record points to, its list of substitute characters, and the escape left
// by a download. Most checks follow file positions from one record to another, with 0 where there
// is no embedded file. The scripts gSubst and gCoreFont are globals read by callbacks that
// TestCoreTable installs for the PDEV's model, so they must be reset and filled before the driver
// asks.
class JfEmbedTest : public velq::test::JfFontHarness {};

TEST_F(JfEmbedTest, ResidentFacesAreNotEmbedded) {
  FontObjectBuilder sans = DejaVu();
  StringObjectBuilder s = Glyphs(sans.get(), 2, u"ab");
  const Resident face = ResidentOf(sans.get());
  // Each variant starts as a copy of the real face and changes one property, so a case that fails
  // names the property that was not compared.
  Resident heavier = face, italic = face, underscored = face, junk;
  heavier.weight = 700;
  italic.style = 0x01;
  underscored.style = 0x02;
  junk.family.assign(32, u'X');  // no terminator
  Resident prefix = face;
  // The listed name begins with the face's whole family name, so a comparison that stopped at the
  // shorter length would wrongly match.
  prefix.family = face.family + u" Mono";
  ByteVec shortList = ResidentList({face});
  // An entry that is cut off must not count as a match, even if just its last byte is missing.
  shortList.pop_back();
  struct Case {
    const char* what;
    ByteVec list;
    BOOL embedAll;
    bool embedded;
  } const cases[] = {
      {"no list", {}, FALSE, true},
      {"the face listed", ResidentList({face}), FALSE, false},
      {"listed, with every font embedded", ResidentList({face}), TRUE, true},
      {"listed with another weight", ResidentList({heavier}), FALSE, true},
      {"listed as italic", ResidentList({italic}), FALSE, true},
      {"listed as underscored", ResidentList({underscored}), FALSE, true},
      {"a longer family listed", ResidentList({prefix}), FALSE, true},
      {"second after an unterminated name", ResidentList({junk, face}), FALSE, false},
      {"a list one byte short of its entry", shortList, FALSE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same PDEV serves all the cases, so both the list and the flag are set anew each time;
    // otherwise one case would decide the next.
    EXPECT_EQ(SetResident(p_, c.list), 1u);
    State(p_)->fEmbedAllFonts = c.embedAll;
    auto r = TextJob({{s.get(), sans.get()}});
    const auto fonts = OfType(*r, jl::JR_FONT);
    const auto files = OfType(*r, jl::JR_EMBEDDEDFONT);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(files.size(), c.embedded ? 1u : 0u);
    // The font record holds the position of the embedded file's record, or 0 without one. The at
    // call is reached just when a file is expected, and it throws if there is none instead of
    // reading an empty vector.
    EXPECT_EQ(HeaderOf(*fonts[0]).embedded, c.embedded ? files.at(0)->pos : 0u);
  }
}

TEST_F(JfEmbedTest, TheFileIsTheFacesWholeFileAndDeviceFontsHaveNone) {
  // Asks for embedding in all cases, so that a missing file for the device font comes from the
  // kind of font and not from the setting.
  State(p_)->fEmbedAllFonts = TRUE;
  FontObjectBuilder sans = DejaVu(), mono = DejaVu("DejaVuSansMono.ttf");
  IfiSpec spec;
  FontObjectBuilder device = DeviceFont(spec);
  StringObjectBuilder a = Glyphs(sans.get(), 2), b = Glyphs(mono.get(), 2), c = Glyphs(device.get(), 2);
  auto r = TextJob({{a.get(), sans.get()}, {b.get(), mono.get()}, {c.get(), device.get()}});
  const auto files = OfType(*r, jl::JR_EMBEDDEDFONT);
  ASSERT_EQ(files.size(), 2u) << "two TrueType faces; the device font is the printer's";
  const char* paths[] = {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSansMono.ttf"};
  for (int i = 0; i < 2; ++i) {
    const std::string file = velq::test::ReadFileBytes(velq::test::DebianFontPath(paths[i]));
    ASSERT_FALSE(file.empty());
    // The recorded length is one more than the file's size, while the data view has exactly the
    // file's size: 1000 bytes would give 1001 and 1000.
    EXPECT_EQ(files[i]->embedded.length, file.size() + 1);
    EXPECT_EQ(files[i]->embedded.flag, 1);
    ASSERT_EQ(files[i]->embedded.data.size(), file.size());
    EXPECT_EQ(std::memcmp(files[i]->embedded.data.data(), file.data(), file.size()), 0) << paths[i];
  }
}

class JfSubstTest : public velq::test::JfFontHarness {
 protected:
  // Makes a new PDEV apart from the harness's p_, with substitution switched by value; callers
  // must check it for null before use.
  DHPDEV WithSubst(const char* value) {
    return Enable(Devmode({{"iMultiImage", "2"}, {"fEnableCharSubst", value}}));
  }
  // The substitution lists of the fonts of one text call per device font.
  std::vector<std::u16string> SubstOf(DHPDEV p, const std::vector<IfiSpec>& faces) {
    std::vector<FontObjectBuilder> fonts;
    std::vector<StringObjectBuilder> strings;
    for (const IfiSpec& f : faces) {
      fonts.push_back(DeviceFont(f));
      strings.push_back(Glyphs(fonts.back().get(), 1, u"e"));
    }
    EXPECT_TRUE(BeginJob(p)) << GetLastError();
    EXPECT_TRUE(StartPage(p));
    // All the faces are drawn on one page in the order given, so entry i of the result belongs to
    // faces[i].
    for (size_t i = 0; i < faces.size(); ++i) EXPECT_TRUE(Text(p, strings[i].get(), fonts[i].get())) << GetLastError();
    EXPECT_TRUE(SendPage(p));
    EXPECT_TRUE(EndJob(p));
    auto r = velq::test::ReadPages(Journal());
    EXPECT_EQ(r->error, "");
    std::vector<std::u16string> out;
    for (const auto* f : OfType(*r, jl::JR_FONT)) {
      // The count is in UTF-16 units and the view is in bytes, so one euro sign is a count of 1
      // and a size of 2.
      EXPECT_EQ(f->font.substCount * 2u, f->font.subst.size());
      out.push_back(velq::test::Chars(f->font.subst));
    }
    return out;
  }
  static IfiSpec Face(const std::u16string& family, bool italic) {
    IfiSpec s;
    s.family = family;
    s.selection = italic ? FM_SEL_ITALIC : FM_SEL_REGULAR;
    return s;
  }
};

TEST_F(JfSubstTest, TheModelsTableGivesTheEuroSign) {
  DHPDEV on = WithSubst("1");
  ASSERT_NE(on, nullptr);
  // Italic and upright Univers must both find their entry, and a family that the table does not
  // list must not pick up a neighbour's.
  const auto subst = SubstOf(on, {Face(u"Univers", true), Face(u"Univers", false), Face(u"Nowhere", false)});
  ASSERT_EQ(subst.size(), 3u);
  EXPECT_EQ(subst[0], u"\u20AC") << "Univers italic";
  EXPECT_EQ(subst[1], u"\u20AC") << "Univers upright";
  EXPECT_EQ(subst[2], u"") << "a face the table does not list";
  // Draws a face that has just given the euro sign, so the option is the one thing that differs.
  DHPDEV off = WithSubst("0");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(SubstOf(off, {Face(u"Univers", true)}), std::vector<std::u16string>{u""});
}

// Replaces the model's answers with scripted ones to test the two questions the driver asks: how
// many characters a list can hold, and then the list for a face.
TEST_F(JfSubstTest, ScriptedModels) {
  struct Case {
    const char* what;
    bool answers;
    DWORD capacity;
    size_t chars;
    int askedCapacity, askedChars;
    BYTE capacityAsked;
    size_t recorded;
  } const cases[] = {
      {"300 characters are asked as 255", true, 300, 300, 1, 2, 255, 255},
      {"a capacity of 3", true, 3, 2, 1, 2, 3, 2},
      {"no answer to the capacity", false, 10, 5, 1, 0, 0, 0},
      {"a capacity of 0", true, 0, 5, 1, 0, 0, 0},
      {"a negative capacity", true, 0xFFFFFFF0u, 5, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script is global, so counters and characters from the last case would otherwise run on
    // into this one.
    gSubst = velq::test::SubstScript{};
    gSubst.answersCapacity = c.answers;
    gSubst.capacity = c.capacity;
    // Gives distinct characters from 0x100 upwards. With 300 of them cut to 255, the last one
    // recorded is 0x1FE, so a list that is shifted or too long shows up.
    for (size_t i = 0; i < c.chars; ++i) gSubst.chars.push_back(static_cast<char16_t>(0x100 + i));
    DHPDEV p = WithSubst("1");
    ASSERT_NE(p, nullptr);
    // Installed after the PDEV is made, and still in time, since the script expects the capacity
    // question to reach this callback.
    velq::test::TestCoreTable table(Header(p)->lpMCB, &velq::test::SubstCallback);
    const auto subst = SubstOf(p, {Face(u"Univers", false), Face(u"Courier SWA", true)});
    ASSERT_EQ(subst.size(), 2u);
    // Two faces are drawn, yet the capacity is asked once, also when the answer was of no use. The
    // list is asked once per face, or not at all without a usable capacity; 0xFFFFFFF0 is -16 as a
    // signed number and counts as unusable.
    EXPECT_EQ(gSubst.askedCapacity, c.askedCapacity) << "asked once for the PDEV";
    EXPECT_EQ(gSubst.askedChars, c.askedChars);
    EXPECT_EQ(gSubst.capacityAsked, c.capacityAsked);
    if (c.askedChars != 0) {
      EXPECT_EQ(gSubst.faceAsked, u"Courier SWA");
    }
    // The second face is compared because the script remembers the face asked last, here Courier
    // SWA.
    EXPECT_EQ(subst[1], gSubst.chars.substr(0, c.recorded));
    Disable(p);
  }
}

// The PostScript core's font management, scripted.
struct CoreFontScript {
  ULONG result = 1;
  int calls = 0;
  ULONG mode = 0;
};
// Global because the slot is a plain function pointer with no place for a context.
CoreFontScript gCoreFont;
// Counts the call and gives back the scripted result, so a test can tell whether the driver passed
// the call on and returned the core's answer.
ULONG CoreFontManagement(SURFOBJ*, FONTOBJ*, ULONG iMode, ULONG, PVOID, ULONG, PVOID) {
  ++gCoreFont.calls;
  gCoreFont.mode = iMode;
  return gCoreFont.result;
}

class JfDownloadFaceTest : public velq::test::JfFontHarness {
 protected:
  // The harness has to come first, since the table is installed through the header of its p_. The
  // script is reset too, so a result set by one test does not reach the next.
  void SetUp() override {
    JfFontHarness::SetUp();
    gCoreFont = CoreFontScript{};
    table_ = std::make_unique<velq::test::TestCoreTable>(Header(p_)->lpMCB, nullptr);
    table_->SetSlot(CORE_SLOT_FONTMANAGEMENT, reinterpret_cast<PFN>(&CoreFontManagement));
  }
  // Takes the table down while p_ still exists, in the reverse order of SetUp.
  void TearDown() override {
    table_.reset();
    JfFontHarness::TearDown();
  }
  // Calls the slot of the PDEV's own table, so the driver's handling runs first and passes the
  // call to the scripted core.
  ULONG Manage(FONTOBJ* pfo, ULONG mode) {
    using Fn = ULONG (*)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    return reinterpret_cast<Fn>(TableSlot(p_, CORE_SLOT_FONTMANAGEMENT))(Surface(p_), pfo, mode, 0, nullptr, 0,
                                                                         nullptr);
  }
  std::unique_ptr<velq::test::TestCoreTable> table_;
};

// Makes five calls of which one may leave an escape: a download that the core accepts, inside a
// page, for a face with metrics. The others each break one of these conditions.
TEST_F(JfDownloadFaceTest, ADownloadedFaceIsRecordedWithEscape514) {
  FontObjectBuilder sans = DejaVu();
  StringObjectBuilder s = Glyphs(sans.get(), 2, u"ab");
  gCoreFont.result = 7;
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  EXPECT_EQ(Manage(sans.get(), DOWNLOADFACE), 7u) << "before the document's first page";
  ASSERT_TRUE(StartPage(p_));
  EXPECT_EQ(Manage(sans.get(), DOWNLOADFACE), 7u) << GetLastError();
  EXPECT_EQ(Manage(sans.get(), GETFACENAME), 7u);
  velq::test::ForeignFont foreign;  // no metrics: no record 11 for the player to select, so no escape
  FONTOBJ& bare = foreign.fo;
  bare.iUniq = 99;
  EXPECT_EQ(Manage(&bare, DOWNLOADFACE), 7u);
  // Zero is the core's failure; the driver must pass it on and record nothing.
  gCoreFont.result = 0;
  EXPECT_EQ(Manage(sans.get(), DOWNLOADFACE), 0u) << "the core failed";
  EXPECT_TRUE(Text(s.get(), sans.get())) << GetLastError();
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_));
  // All five calls reached the core, including those that left no trace in the journal.
  EXPECT_EQ(gCoreFont.calls, 5);
  auto r = velq::test::ReadPages(Journal());
  ASSERT_EQ(r->error, "");
  std::vector<uint8_t> types;
  for (const jl::Record& rec : r->records) types.push_back(rec.type);
  EXPECT_EQ(types, (std::vector<uint8_t>{jl::JR_EMBEDDEDFONT, jl::JR_FONT, jl::JR_ESCAPE, jl::JR_EXTTEXTOUT,
                                         jl::JR_ENDPAGE}));
  const auto fonts = OfType(*r, jl::JR_FONT);
  const auto escapes = OfType(*r, jl::JR_ESCAPE);
  ASSERT_EQ(fonts.size(), 1u);
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0]->escape.escape, DOWNLOADFACE);
  ASSERT_EQ(escapes[0]->escape.data.size(), 8u);
  // The escape's data begins with the position of the font record, which is how it names the
  // downloaded face.
  EXPECT_EQ(jl::Le32(escapes[0]->escape.data.data()), fonts[0]->pos);
  EXPECT_EQ(jl::Le32(escapes[0]->escape.data.data() + 4), 1u);
  const velq::test::FontHeader h = HeaderOf(*fonts[0]);
  // This record was written for the download, before any text was drawn with the face.
  EXPECT_EQ(h.extentX, 0);
  EXPECT_EQ(h.extentY, 0);
  EXPECT_EQ(OfType(*r, jl::JR_EXTTEXTOUT)[0]->text.fontId, fonts[0]->pos) << "the text reuses the record";
}

TEST_F(JfDownloadFaceTest, AFontRecordThatFailsStopsTheJournal) {
  std::vector<ULONG> ifi = velq::test::BuildIfi(IfiSpec{});
  // Moves the family name to eight bytes before the metrics, an offset that cannot be right, so
  // building the font record has to fail.
  reinterpret_cast<IFIMETRICS*>(ifi.data())->dpwszFamilyName = -8;
  FontObjectBuilder astray =
      FontObjectBuilder::Device(1, reinterpret_cast<IFIMETRICS*>(ifi.data()), nullptr, XFORML{1, 0, 0, 1, 0, 0});
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  ASSERT_TRUE(StartPage(p_));
  // Cleared so that the error read below must come from the Manage call.
  SetLastError(0);
  // The scripted core would return 1 here, so the 0 comes from the failed record. The error is
  // sticky, and SendPage and EndJob fail after it as well.
  EXPECT_EQ(Manage(astray.get(), DOWNLOADFACE), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(State(p_)->dwError, ERROR_INVALID_DATA);
  EXPECT_FALSE(SendPage(p_));
  EXPECT_FALSE(EndJob(p_));
  EXPECT_FALSE(HasTrailer(Journal()));
}

}  // namespace

namespace {

// The PostScript core's own device fonts (through the PDEV's font query) recorded as the
// printer's: the device flag, no file, their family names, and substitution where the model's
// table names the face.
TEST_F(JfSubstTest, ThePrintersOwnFonts) {
  // The fonts order's test library as the model's font library while the PDEV is made.
  std::u16string path = velq::plat::FromUtf8(VELQ_TEST_MODULE_DIR "/VelqFontLib.DLL");
  HANDLE library = EngLoadModule(path.data());
  ASSERT_NE(library, nullptr);
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(velq::test::kJfModel, nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  // The library is swapped in the model's control block just while the PDEV is made. It is put
  // back before the result is checked, so a failed Enable does not leave it there for later tests.
  const HMODULE kept = mcb->hFontRes;
  mcb->hFontRes = static_cast<HMODULE>(library);
  DHPDEV p = WithSubst("1");
  mcb->hFontRes = kept;
  ASSERT_NE(p, nullptr);
  using QueryFontFn = IFIMETRICS* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
  const auto query = reinterpret_cast<QueryFontFn>(TableSlot(p, CORE_SLOT_QUERYFONT));
  ASSERT_NE(query, nullptr);
  std::vector<FontObjectBuilder> fonts;
  std::vector<StringObjectBuilder> strings;
  std::vector<std::u16string> families;
  // Faces are numbered from 1 and the first null ends the list; 64 is a bound that keeps the loop
  // finite.
  for (ULONG face = 1; face <= 64; ++face) {
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = query(p, 0, face, &id);
    if (ifi == nullptr) break;
    fonts.push_back(FontObjectBuilder::Device(face, ifi, nullptr, XFORML{0.01f, 0, 0, 0.01f, 0, 0}));
    strings.push_back(Glyphs(fonts.back().get(), 1, u"e"));
    // The name's offset counts in bytes from the start of the metrics, hence the step through a
    // BYTE pointer. The string is copied.
    families.emplace_back(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName));
  }
  // Both names are needed for the checks below to mean anything: Helvetica is a face with a
  // substitute, Times-Roman one without.
  ASSERT_NE(std::find(families.begin(), families.end(), u"Helvetica"), families.end());
  ASSERT_NE(std::find(families.begin(), families.end(), u"Times-Roman"), families.end());
  ASSERT_TRUE(BeginJob(p)) << GetLastError();
  ASSERT_TRUE(StartPage(p));
  for (size_t i = 0; i < fonts.size(); ++i) EXPECT_TRUE(Text(p, strings[i].get(), fonts[i].get())) << GetLastError();
  ASSERT_TRUE(SendPage(p));
  ASSERT_TRUE(EndJob(p));
  auto r = velq::test::ReadPages(Journal());
  ASSERT_EQ(r->error, "");
  EXPECT_TRUE(OfType(*r, jl::JR_EMBEDDEDFONT).empty());
  const auto records = OfType(*r, jl::JR_FONT);
  // One record per font in drawing order, which lets record i be checked against families[i].
  ASSERT_EQ(records.size(), fonts.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(velq::plat::ToUtf8(families[i].c_str()));
    EXPECT_EQ(HeaderOf(*records[i]).deviceFont, 1);
    EXPECT_EQ(HeaderOf(*records[i]).embedded, 0u);
    EXPECT_EQ(velq::test::Chars(records[i]->font.face), families[i]);
    // The model's table lists "Helvetica" and "Courier" under those names, not the others.
    const bool listed = families[i] == u"Helvetica" || families[i] == u"Courier";
    EXPECT_EQ(velq::test::Chars(records[i]->font.subst), listed ? u"\u20AC" : u"");
  }
  Disable(p);
  // Freed after Disable, because the PDEV was made with this library as its source of fonts.
  EngFreeModule(library);
}

}  // namespace
