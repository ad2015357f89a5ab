// The font registry: the scanned fonts root, fonts added at run time (collections, resource
// files, counts, hidden faces, other processes), and crafted files that are refused cleanly.
#include <freetype/freetype.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/fonts.h"
#include "tests/support/font_builders.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/truetype_writer.h"

using namespace velq::plat;
using namespace velq::test;

namespace {

// Drives the font registry through its public calls: scan, add, find, enumerate and remove. A
// global environment fills a scratch fonts root and points VELQ_FONTS_DIR at it before the first
// test, and the tests then share one registry for the whole process. Because of that, a test that
// adds a font removes it again, or the face counts checked elsewhere would shift. Subset fonts
// carry family names made up for these tests, so a lookup by such a name cannot land on an
// ordinary installed face.
std::string Source(const char* file) { return ReadFileBytes(DebianFontPath(file)); }

// A subset of a DejaVu face under a family of its own.
std::string SubsetFont(const char* file, const std::u16string& family) {
  // The kept characters must include 'o', which the test of faces in use draws after the font is
  // removed.
  return TrueTypeFont::Parse(Source(file)).Subset(u"Helo World", family).Write();
}

// The family is compared exactly, letter case included, over everything the registry lists. A
// hidden face therefore gives false here even while FindFontFace returns it.
bool Enumerated(const std::u16string& family) {
  const std::vector<RegisteredFont> all = EnumerateFonts();
  return std::any_of(all.begin(), all.end(), [&](const RegisteredFont& f) { return f.keys.family == family; });
}

// The name lies inside the face's metrics record at a byte offset. Returning a string copies it,
// so the result stays valid after the face is released.
std::u16string FamilyOf(const TrueTypeFaceRef& face) {
  const IFIMETRICS* ifi = TrueTypeFaceMetrics(face);
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
}

// The program's fonts root, made before any test uses the registry: DejaVu and Noto faces in
// nested folders (one with an upper-case extension, one through a link to a file), a collection,
// and files the scan must leave out: a crafted font, a text file, a FIFO, a link to a folder.
class FontsRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<ScratchDir>("fontsroot");
    const std::string r = root_->path();
    // The variable has to be set before the first registry call, since the registry scans its root
    // once and would otherwise keep another folder's faces.
    ASSERT_EQ(setenv("VELQ_FONTS_DIR", r.c_str(), 1), 0);
    ASSERT_EQ(mkdir((r + "/dejavu").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((r + "/deep").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((r + "/deep/a").c_str(), 0700), 0);
    for (const char* f :
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf"})
      ASSERT_TRUE(WriteFileBytes(r + "/dejavu/" + f, Source((std::string("dejavu/") + f).c_str())));
    ASSERT_TRUE(WriteFileBytes(r + "/deep/a/NotoMono.TTF", Source("noto/NotoMono-Regular.ttf")));
    // The link leads to a face that the dejavu folder already holds, and the scan counts it as a
    // face of its own.
    ASSERT_EQ(symlink((r + "/dejavu/DejaVuSerif.ttf").c_str(), (r + "/serif-link.ttf").c_str()), 0);
    const TrueTypeFont sans = TrueTypeFont::Parse(Source("dejavu/DejaVuSans.ttf")).Subset(u"Root", u"Velq Root Sans");
    const TrueTypeFont serif =
        TrueTypeFont::Parse(Source("dejavu/DejaVuSerif.ttf")).Subset(u"Root", u"Velq Root Serif");
    ASSERT_TRUE(WriteFileBytes(r + "/pair.ttc", WriteCollection({sans, serif})));
    const std::vector<CraftedFont> crafted = CraftedFaults(SubsetFont("dejavu/DejaVuSans.ttf", u"Velq Bad Sans"));
    for (const CraftedFont& c : crafted) {
      // Faults are picked by their description, so the text must match the one CraftedFaults
      // gives.
      if (c.what == "loca beyond glyf") {
        ASSERT_TRUE(WriteFileBytes(r + "/bad.ttf", c.bytes));
      }
    }
    // Proves that the loop found its fault. Without the file, the later check that the bad family
    // is absent would pass without testing anything.
    ASSERT_EQ(access((r + "/bad.ttf").c_str(), F_OK), 0);
    ASSERT_TRUE(WriteFileBytes(r + "/notes.ttf", "not a font"));
    ASSERT_TRUE(WriteFileBytes(r + "/readme.txt", "fonts for the registry tests"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a scan that opened
    // this one would hang the test program.
    ASSERT_EQ(mkfifo((r + "/pipe.ttf").c_str(), 0600), 0);
    // The link points back to the root, so a scan that followed it would meet deep/loop again at
    // every level.
    ASSERT_EQ(symlink(r.c_str(), (r + "/deep/loop").c_str()), 0);
  }
  void TearDown() override { root_.reset(); }
  // Five DejaVu files, the Noto file, the linked serif and the two collection members make 9. A
  // font added to SetUp that the scan accepts must be counted here too.
  static constexpr size_t kFaces = 5 + 1 + 1 + 2;

 private:
  std::unique_ptr<ScratchDir> root_;
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registering
// during static initialisation puts SetUp ahead of every test.
const auto* const g_fontsRoot = ::testing::AddGlobalTestEnvironment(new FontsRootEnvironment);

TEST(FontRegistry, ScansTheFontsRootOnce) {
  EXPECT_EQ(EnumerateFonts().size(), FontsRootEnvironment::kFaces);
  EXPECT_TRUE(Enumerated(u"DejaVu Sans"));
  EXPECT_TRUE(Enumerated(u"DejaVu Sans Mono"));
  EXPECT_TRUE(Enumerated(u"Noto Mono"));
  EXPECT_TRUE(Enumerated(u"Velq Root Serif"));
  EXPECT_FALSE(Enumerated(u"Velq Bad Sans"));
  // Regular and bold share one family name, so only the weight argument tells them apart.
  TrueTypeFaceRef bold = FindFontFace(u"DejaVu Sans", 700);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(TrueTypeFaceMetrics(bold)->usWinWeight, 700);
  // This is a full name, not a family, and in lower case: the lookup accepts either kind of name
  // and ignores case.
  TrueTypeFaceRef full = FindFontFace(u"dejavu sans mono bold");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(FamilyOf(full), u"DejaVu Sans Mono");
  EXPECT_EQ(FindFontFace(u"DejaVu Sans"), FindFontFace(u"DejaVu Sans"));  // one face per process
  // The error code is cleared first so that the value read afterwards must come from this lookup.
  SetLastError(0);
  EXPECT_EQ(FindFontFace(u"No Such Family"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Scanned once: a file that arrives later is not seen by this process's registry, though a new
  // scan of the folder finds it.
  ASSERT_TRUE(WriteFileBytes(FontsRoot() + "/late.ttf", SubsetFont("dejavu/DejaVuSans.ttf", u"Velq Late Sans")));
  EXPECT_EQ(FindFontFace(u"Velq Late Sans"), nullptr);
  EXPECT_EQ(EnumerateFonts().size(), FontsRootEnvironment::kFaces);
  // A direct folder scan bypasses the registry's stored list and sees the new file, giving 9 + 1 =
  // 10 faces.
  EXPECT_EQ(ScanFontFolder(FontsRoot()).size(), FontsRootEnvironment::kFaces + 1);
  ASSERT_EQ(unlink((FontsRoot() + "/late.ttf").c_str()), 0);
}

TEST(FontRegistry, CollectionSelectsEachFaceByName) {
  ScratchDir dir("ttc");
  const TrueTypeFont sans = TrueTypeFont::Parse(Source("dejavu/DejaVuSans.ttf")).Subset(u"Hello", u"Velq Pair Sans");
  const TrueTypeFont serif = TrueTypeFont::Parse(Source("dejavu/DejaVuSerif.ttf")).Subset(u"Hello", u"Velq Pair Serif");
  const std::string ttc = WriteCollection({sans, serif});
  const std::string path = dir / "pair.ttc";
  ASSERT_TRUE(WriteFileBytes(path, ttc));
  // The return value counts faces, not files, so one collection of two fonts gives 2.
  ASSERT_EQ(AddFontResourceA(path.c_str()), 2);

  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  const std::u16string names[] = {u"Velq Pair Sans", u"Velq Pair Serif"};
  for (ULONG i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TrueTypeFaceRef face = FindFontFace(names[i].c_str());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FamilyOf(face), names[i]);
    FontObjectBuilder font = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(20));
    // iFace counts from 1 while FreeType's face index counts from 0, so the serif at i = 1 reports
    // 2.
    EXPECT_EQ(font.get()->iFace, i + 1);
    ULONG cj = 0;
    ASSERT_NE(FONTOBJ_pvTrueTypeFontFile(font.get(), &cj), nullptr);
    EXPECT_EQ(cj, ttc.size());  // the whole collection
    FT_Face ref = nullptr;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), FT_Long(i), &ref), 0);
    // The size is in 1/64 point, and at 72 dpi a point is one pixel, so 20 * 64 asks for the same
    // 20 pixels as Upright(20).
    ASSERT_EQ(FT_Set_Char_Size(ref, 0, 20 * 64, 72, 72), 0);
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr), ULONG(ref->num_glyphs));
    HGLYPH e = TrueTypeFaceGlyphOf(face, 'e');
    ASSERT_EQ(e, FT_Get_Char_Index(ref, 'e'));
    ASSERT_EQ(FT_Load_Glyph(ref, e, FT_LOAD_NO_HINTING), 0);
    PVOID pv = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &e, &pv), 1u);
    // linearHoriAdvance is the unhinted advance in 16.16 pixels and fxD counts sixteenths: 819200
    // / 65536 = 12.5 pixels, times 16 is 200. The tolerance of 1.0 allows a sixteenth of a pixel
    // for rounding.
    EXPECT_NEAR(static_cast<GLYPHDATA*>(pv)->fxD, ref->glyph->linearHoriAdvance / 65536.0 * 16, 1.0);
    FT_Done_Face(ref);
  }
  FT_Done_FreeType(lib);
  // A single removal by path takes out every face of the collection; the second face is looked up
  // to show it.
  EXPECT_TRUE(RemoveFontResourceA(path.c_str()));
  EXPECT_EQ(FindFontFace(u"Velq Pair Serif"), nullptr);
}

TEST(FontRegistry, ScalableFontResourceRoundTripAndHiddenFaces) {
  ScratchDir dir("fot");
  const std::string ttr = dir / "TTR1.TMP", fotr = dir / "FOR1.TMP";
  ASSERT_TRUE(WriteFileBytes(ttr, SubsetFont("dejavu/DejaVuSans.ttf", u"Velq Hidden Sans")));
  // The first argument of 1 makes the resource hidden, which the enumeration check further down
  // depends on.
  ASSERT_TRUE(CreateScalableFontResourceA(1, fotr.c_str(), ttr.c_str(), nullptr));
  struct stat st {};
  ASSERT_EQ(stat(fotr.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The contents are kept to show that the refused second call leaves the file byte for byte as it
  // was.
  const std::string made = ReadFileBytes(fotr);

  // An existing name is never overwritten, nor a link followed.
  SetLastError(0);
  EXPECT_FALSE(CreateScalableFontResourceA(0, fotr.c_str(), ttr.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadFileBytes(fotr), made);
  const std::string target = dir / "target", link = dir / "link.FOR";
  ASSERT_TRUE(WriteFileBytes(target, "keep"));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(CreateScalableFontResourceA(0, link.c_str(), ttr.c_str(), nullptr));
  EXPECT_EQ(ReadFileBytes(target), "keep");
  // The font file named relative to the current path.
  const std::string relative = dir / "rel.FOR";
  // The font is given as a bare name plus its folder, and the resource file must record the joined
  // path, or the font could not be found from another working directory.
  EXPECT_TRUE(CreateScalableFontResourceA(0, relative.c_str(), "TTR1.TMP", dir.path().c_str()));
  EXPECT_NE(ReadFileBytes(relative).find(ttr), std::string::npos);

  // Installed, the hidden face is found by name but never enumerated.
  ASSERT_EQ(AddFontResourceA(fotr.c_str()), 1);
  TrueTypeFaceRef face = FindFontFace(u"Velq Hidden Sans");
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(Enumerated(u"Velq Hidden Sans"));
  EXPECT_TRUE(RemoveFontResourceA(fotr.c_str()));
  EXPECT_EQ(FindFontFace(u"Velq Hidden Sans"), nullptr);
  SetLastError(0);
  // The earlier removal used up the only add, so another one has nothing to take away and must
  // fail with an error set.
  EXPECT_FALSE(RemoveFontResourceA(fotr.c_str()));
  EXPECT_NE(GetLastError(), 0u);

  // A resource file that names a missing or a non-TrueType file adds nothing.
  const std::string gone = dir / "gone.FOR", text = dir / "text.FOR", notFont = dir / "notes.txt";
  // Creating the resource needs a valid font, so this must run before the unlink below, which
  // turns it into a resource that names a missing file.
  ASSERT_TRUE(CreateScalableFontResourceA(0, gone.c_str(), ttr.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(notFont, "not a font"));
  // Written by hand because CreateScalableFontResourceA refuses a target that is not a font. The
  // three lines are the header, the hidden flag and the font's path.
  ASSERT_TRUE(WriteFileBytes(text, "VELQFONTRES 1\nhidden 0\nfile " + notFont + "\n"));
  ASSERT_EQ(unlink(ttr.c_str()), 0);
  const size_t before = EnumerateFonts().size();
  EXPECT_EQ(AddFontResourceA(gone.c_str()), 0);
  EXPECT_EQ(AddFontResourceA(text.c_str()), 0);
  EXPECT_EQ(CreateScalableFontResourceA(0, (dir / "x.FOR").c_str(), notFont.c_str(), nullptr), FALSE);
  EXPECT_EQ(EnumerateFonts().size(), before);
  EXPECT_EQ(FindFontFace(u"Velq Hidden Sans"), nullptr);
}

TEST(FontRegistry, CountedAddsAndFacesInUse) {
  ScratchDir dir("count");
  const std::string path = dir / "twice.ttf";
  ASSERT_TRUE(WriteFileBytes(path, SubsetFont("dejavu/DejaVuSerif.ttf", u"Velq Twice Serif")));
  const std::u16string wide = FromUtf8(path);
  ASSERT_EQ(AddFontResourceW(wide.c_str()), 1);
  // The same file is added through the wide and the narrow call, so it takes two removals before
  // the family disappears.
  ASSERT_EQ(AddFontResourceA(path.c_str()), 1);
  EXPECT_TRUE(Enumerated(u"Velq Twice Serif"));
  EXPECT_TRUE(RemoveFontResourceW(wide.c_str()));
  TrueTypeFaceRef face = FindFontFace(u"Velq Twice Serif");
  ASSERT_NE(face, nullptr);  // one add is still counted
  FontObjectBuilder font = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(16));
  // Dropping the local reference leaves the realisation as the test's only holder, so the glyph
  // request at the end depends on that hold alone.
  face.reset();
  EXPECT_TRUE(RemoveFontResourceA(path.c_str()));
  EXPECT_EQ(FindFontFace(u"Velq Twice Serif"), nullptr);
  EXPECT_FALSE(Enumerated(u"Velq Twice Serif"));
  // The realisation still holds the face: its glyphs stay available.
  HGLYPH o = TrueTypeFaceGlyphOf(font.face(), 'o');
  PVOID pv = nullptr;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &o, &pv), 1u);
}

TEST(FontRegistry, AddedFacesStayInTheirProcess) {
  ScratchDir dir("child");
  const std::string path = dir / "mine.ttf";
  ASSERT_TRUE(WriteFileBytes(path, SubsetFont("dejavu/DejaVuSans.ttf", u"Velq Local Sans")));
  ASSERT_EQ(AddFontResourceA(path.c_str()), 1);
  ASSERT_NE(FindFontFace(u"Velq Local Sans"), nullptr);
  // The second name is a control: DejaVu Sans being found shows that the probe's registry works,
  // so the missing first name really means that the add stayed in this process.
  const ProgramResult r = RunProgram(VELQ_FONT_PROBE, {"Velq Local Sans", "DejaVu Sans"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Velq Local Sans=missing\nDejaVu Sans=found\n");
  EXPECT_TRUE(RemoveFontResourceA(path.c_str()));
}

// Crafted faults in a small valid font: each refused cleanly, nothing registered.
TEST(FontRegistry, CraftedFilesAreRefusedCleanly) {
  const std::string good = SubsetFont("dejavu/DejaVuSans.ttf", u"Velq Crafted Sans");
  const std::vector<CraftedFont> cases = CraftedFaults(good);
  // Guards the loop below, which would pass without testing anything if the list of faults came
  // back empty.
  ASSERT_GE(cases.size(), 17u);
  ScratchDir dir("crafted");
  const size_t before = EnumerateFonts().size();
  int n = 0;
  for (const CraftedFont& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = std::make_shared<std::vector<BYTE>>(c.bytes.begin(), c.bytes.end());
    SetLastError(0);
    EXPECT_EQ(CheckFontFile(bytes), 0u);
    EXPECT_TRUE(GetLastError() == ERROR_INVALID_DATA || GetLastError() == ERROR_BAD_FORMAT) << GetLastError();
    EXPECT_EQ(OpenTrueTypeFace(bytes, 0), nullptr);
    // The counter gives each fault a path of its own, so no add or resource file can meet one left
    // by an earlier case.
    const std::string path = dir / ("crafted" + std::to_string(n++) + ".ttf");
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    EXPECT_EQ(AddFontResourceA(path.c_str()), 0);
    const std::string res = path + ".FOR";
    EXPECT_FALSE(CreateScalableFontResourceA(0, res.c_str(), path.c_str(), nullptr));
    // A refused creation must leave no resource file behind, not even an empty one.
    EXPECT_NE(access(res.c_str(), F_OK), 0);
  }
  EXPECT_EQ(EnumerateFonts().size(), before);
  EXPECT_EQ(FindFontFace(u"Velq Crafted Sans"), nullptr);
  EXPECT_TRUE(ScanFontFolder(dir.path()).empty());  // the scan's own reading refuses them too

  // The baseline itself is sound, and a real CFF font is refused as well.
  auto sound = std::make_shared<std::vector<BYTE>>(good.begin(), good.end());
  // Shows that the refusals come from the injected faults and not from the subset font they all
  // start from.
  EXPECT_EQ(CheckFontFile(sound), 1u);
  const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  // This font is optional on the machine, so the check is skipped when it cannot be read. CFF
  // outlines must give ERROR_BAD_FORMAT exactly, where the crafted files may give either code.
  if (access(otf.c_str(), R_OK) == 0) {
    SetLastError(0);
    EXPECT_EQ(CheckFontFile(ReadFontFile(otf)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  }
}

}  // namespace
