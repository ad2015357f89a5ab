// Font names: safe PostScript names, the generated names and their length, the base-font suffix
// and the table of character sets and code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/text/font_names.h"
#include "tests/support/font_builders.h"
#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {
namespace {

// Takes its argument by value because MakeSafeName rewrites the characters in place through the
// raw pointer. The string object keeps its own size, so the expected names below have exactly as
// many characters as their inputs.
std::string Safe(std::string s) {
  MakeSafeName(s.data());
  return s;
}

// Three kinds of replacement are pinned: space, comma, period, slash and backslash become an
// underscore, parentheses become an asterisk, and the other unsuitable bytes become 'a' plus the
// byte value modulo 26. The byte counts as unsigned: 0xE9 is 233, 233 % 26 is 25, giving 'z'; a
// signed char would give a different letter. By the same rule "[a]{b}<c>%d" turns into
// "naptbvickld".
TEST(MakeSafeNameTest, ReplacesWhatCannotStandInAName) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Times New Roman,Bold", "Times_New_Roman_Bold"},
      {"a.b/c\\d", "a_b_c_d"},
      {"(x)", "*x*"},
      {"Helvetica", "Helvetica"},
      {std::string("A\x01Z"), std::string("A") + static_cast<char>('a' + 1) + "Z"},
      {std::string("\xE9t\x7F"), std::string(1, static_cast<char>('a' + 0xE9 % 26)) + "t" + static_cast<char>('a' + 127 % 26)},
      // The PostScript delimiters that would end a name or start a comment.
      {"[a]{b}<c>%d", std::string(1, static_cast<char>('a' + '[' % 26)) + "a" + static_cast<char>('a' + ']' % 26) +
                          static_cast<char>('a' + '{' % 26) + "b" + static_cast<char>('a' + '}' % 26) +
                          static_cast<char>('a' + '<' % 26) + "c" + static_cast<char>('a' + '>' % 26) +
                          static_cast<char>('a' + '%' % 26) + "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Safe(c.in), c.out) << c.in;
}

// Lets a real PostScript scanner judge the result. The name is written as the one literal in an
// array, so a delimiter left in it would split the name, change the element count or break the
// syntax.
TEST(MakeSafeNameTest, AFaceFullOfDelimitersIsOneNameForGhostscript) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no gs";
  const std::string name = Safe("F]/x (y) {z} <w> [v] %u\tq.r,s/t\\");
  velq::test::ScratchDir dir("safename");
  const std::string job = dir / "name.ps";
  {
    std::vector<uint8_t> text;
    // Prints the array's element count, then the length of its first element.
    const std::string ps = "[ /" + name + " ] dup length == 0 get length ==\n";
    text.assign(ps.begin(), ps.end());
    FILE* f = std::fopen(job.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the buffered bytes, so the job is complete on disk before Ghostscript opens
    // it.
    std::fclose(f);
  }
  velq::test::GsRun run = velq::test::RunGhostscript({"-sDEVICE=nullpage"}, job);
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(run.out, "1\n" + std::to_string(name.size()) + "\n") << name;
}

// The suffix is n divided by 250, rounded down and padded to three digits: 249 stays in _000, 250
// starts _001, and 2500 gives _010.
TEST(AppendBaseFontSuffixTest, NumbersTheBaseFontsOfASplitFont) {
  struct Case {
    INT n;
    const char* suffix;
  } cases[] = {{0, "_000"}, {249, "_000"}, {250, "_001"}, {2500, "_010"}, {250 * 123, "_123"}};
  for (const Case& c : cases) {
    CHAR name[kPSNameSize] = "F";
    ASSERT_TRUE(AppendBaseFontSuffix(name, sizeof name, c.n));
    EXPECT_STREQ(name, (std::string("F") + c.suffix).c_str()) << c.n;
  }
  // Six letters, four suffix characters and the NUL need 11 bytes, so 8 are too few; the call must
  // fail and leave the name untouched rather than cut the suffix.
  CHAR full[8] = "ABCDEF";
  EXPECT_FALSE(AppendBaseFontSuffix(full, sizeof full, 0));
  EXPECT_STREQ(full, "ABCDEF");
}

// A device font object whose IFIMETRICS carries the face name.
struct NamedFont {
  // Builds one block with the IFIMETRICS first and the UTF-16 face name right behind it, found
  // through the offset dpwszFaceName. The extra two bytes, zeroed by resize, terminate the name.
  explicit NamedFont(const std::u16string& face, FLONG sim, double scale) {
    bytes.resize(sizeof(IFIMETRICS) + (face.size() + 1) * 2);
    IFIMETRICS ifi{};
    ifi.cjThis = static_cast<ULONG>(bytes.size());
    ifi.dpwszFaceName = sizeof(IFIMETRICS);
    ifi.fwdUnitsPerEm = 1000;
    std::memcpy(bytes.data(), &ifi, sizeof ifi);
    std::memcpy(bytes.data() + sizeof ifi, face.data(), face.size() * 2);
    glyphs = EngComputeGlyphSet(0, 0, 256);
    pfo = velq::plat::CreateDeviceFontObject(1, reinterpret_cast<IFIMETRICS*>(bytes.data()), glyphs,
                                             XFORML{static_cast<FLOATL>(scale), 0, 0, static_cast<FLOATL>(scale), 0, 0});
    // The simulation bits are added after creation, since the creating call takes no argument for
    // them.
    pfo->flFontType |= sim;
  }
  // The instance owns both the font object and the glyph set, so it must not be copied: a second
  // destructor would release them again.
  ~NamedFont() {
    velq::plat::DeleteFontObject(pfo);
    EngFreeMem(glyphs);
  }
  std::vector<BYTE> bytes;
  FD_GLYPHSET* glyphs;
  FONTOBJ* pfo;
};

// The short form is the safe face name plus "i" for italic and "b" for bold, in that order
// whatever the flags' order. The long form adds an underscore and the font's iUniq in lowercase
// hex.
TEST(GenerateFontNameTest, ShortAndLongForms) {
  NamedFont font(u"Times New Roman", FO_SIM_BOLD | FO_SIM_ITALIC, 1.0);
  CHAR name[kPSNameSize];
  ASSERT_TRUE(GenerateFontName(nullptr, font.pfo, TRUE, FALSE, name, sizeof name));
  EXPECT_STREQ(name, "Times_New_Romanib");
  ASSERT_TRUE(GenerateFontName(nullptr, font.pfo, FALSE, FALSE, name, sizeof name));
  char uniq[16];
  std::snprintf(uniq, sizeof uniq, "_%x", static_cast<unsigned>(font.pfo->iUniq));
  EXPECT_EQ(std::string(name), std::string("Times_New_Romanib") + uniq);
}

TEST(GenerateFontNameTest, ALongFaceWithEverySuffixFitsTheNameBuffer) {
  const std::u16string face(200, u'W');
  NamedFont font(face, FO_SIM_BOLD | FO_SIM_ITALIC, -123456.0);
  for (BOOL shortForm : {TRUE, FALSE}) {
    for (BOOL xform : {FALSE, TRUE}) {
      // Eight bytes more than the size passed on, prefilled with 'X', so that a write past the
      // limit shows up.
      CHAR name[kPSNameSize + 8];
      std::memset(name, 'X', sizeof name);
      ASSERT_TRUE(GenerateFontName(nullptr, font.pfo, shortForm, xform, name, kPSNameSize));
      // The face is all 'W' and the suffix starts with another letter, so this index is the number
      // of face characters kept.
      const size_t face_len = std::string(name).find_first_not_of('W');
      if (shortForm) {
        EXPECT_EQ(face_len, xform ? kShortNameFaceXform : kShortNameFace);
      } else {
        // A long name must still leave room for a base-font suffix, here _004 from 1000 / 250, and
        // its NUL.
        EXPECT_TRUE(AppendBaseFontSuffix(name, kPSNameSize, 1000)) << name;
        EXPECT_LE(std::strlen(name), kPSNameSize - 1);
      }
      EXPECT_EQ(name[kPSNameSize], 'X');  // nothing written past the buffer
    }
  }
}

// A miss in either direction is -1, not 0, because 0 is a real character set, the one of code page
// 1252. Callers have to compare with -1 instead of testing for zero.
TEST(CharsetTableTest, LooksUpEitherColumn) {
  EXPECT_EQ(CodePageToCharset(932), 128);
  EXPECT_EQ(CodePageToCharset(437), -1);
  EXPECT_EQ(CodePageToCharset(1252), 0);
  EXPECT_EQ(CodePageToCharset(874), 222);
  EXPECT_EQ(CharsetToCodePage(238), 1250);
  EXPECT_EQ(CharsetToCodePage(130), 1361);
  EXPECT_EQ(CharsetToCodePage(2), -1);
  EXPECT_EQ(GetAnsiCodePage(), 1252);
}

}  // namespace
}  // namespace velq::pscore::test
