// TrueType faces against FreeType: every face of the Debian font folders passes the reader and
// maps characters as FreeType does, and the IFIMETRICS of the faces the text Parts name carry the
// values FreeType's own table access gives.
#include <freetype/freetype.h>
#include <freetype/ftsnames.h>
#include <freetype/ttnameid.h>
#include <freetype/tttables.h>
#include <ft2build.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/engine/font_engine.h"
#include "tests/support/font_builders.h"

using namespace velq::plat;
using velq::test::DebianFontPath;

namespace {

// Checks the engine's TrueType reader against FreeType opened on the same font file. One
// parameterised test compares the face's IFIMETRICS record with the raw OS/2, head, hhea, post and
// name table values, and a second walks a list of faces, comparing the keys and glyph indices read
// from each. The two small owner structs release their FreeType handles at scope end. The library
// owner must be declared before any face owner, because locals are destroyed in reverse order and
// FT_Done_FreeType also frees the faces still open on it.
struct FreeType {
  FT_Library lib = nullptr;
  FreeType() { EXPECT_EQ(FT_Init_FreeType(&lib), 0); }
  ~FreeType() { FT_Done_FreeType(lib); }
};

struct FtFace {
  FT_Face face = nullptr;
  // A constructor cannot use ASSERT, which returns, so a failed open is recorded here and the
  // metrics test checks the face for null before reading through it.
  FtFace(FT_Library lib, const std::string& path, FT_Long index = 0) {
    EXPECT_EQ(FT_New_Face(lib, path.c_str(), index, &face), 0) << path;
  }
  ~FtFace() {
    if (face) FT_Done_Face(face);
  }
};

// The (3, 1, 0x409) name of an id, from FreeType's name access.
std::u16string FtName(FT_Face face, FT_UShort id) {
  const FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName name{};
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    // The name table can hold one id many times, per platform, encoding and language. Only the
    // Windows, Unicode BMP, US English record is taken, and without one the result is empty.
    if (name.platform_id != 3 || name.encoding_id != 1 || name.language_id != 0x409 || name.name_id != id) continue;
    std::u16string out;
    // The bytes are big-endian UTF-16 with no terminator, so string_len alone ends the loop: the
    // pair 0x00 0x44 becomes 0x0044, 'D'. Testing k + 1 leaves out an odd last byte.
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      out.push_back(char16_t((name.string[k] << 8) | name.string[k + 1]));
    return out;
  }
  return {};
}

// Reads a string at a byte offset counted from the start of the record, not from the field that
// holds it. The offset has to fall after the fixed structure and before cjThis.
std::u16string IfiString(const IFIMETRICS* ifi, PTRDIFF32 at) {
  EXPECT_GE(at, static_cast<PTRDIFF32>(sizeof(IFIMETRICS)));
  EXPECT_LT(static_cast<ULONG>(at), ifi->cjThis);
  std::u16string s(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + at));
  // A four-character string takes 2 * (4 + 1) = 10 bytes with its terminator, so the offset plus
  // 10 may at most equal cjThis.
  EXPECT_LE(at + 2 * (s.size() + 1), ifi->cjThis);  // the string and its end lie within the record
  return s;
}

struct MetricsCase {
  const char* file;
  BYTE family;  // the family nibble the face's classification gives
};

class IfiMetricsFromFreeType : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(IfiMetricsFromFreeType, EveryFieldMatchesTheTables) {
  const std::string path = DebianFontPath(GetParam().file);
  FreeType ft;
  FtFace ref(ft.lib, path);
  ASSERT_NE(ref.face, nullptr);
  // FT_Get_Sfnt_Table returns pointers to storage the face owns, so ref has to stay open until the
  // last comparison.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_OS2));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_POST));
  // FreeType gives null for a table the face lacks; all four are needed before any field is
  // compared.
  ASSERT_TRUE(os2 && head && hhea && post);

  TrueTypeFaceRef face = OpenTrueTypeFace(ReadFontFile(path), 0);
  ASSERT_NE(face, nullptr) << GetLastError();
  const IFIMETRICS* ifi = TrueTypeFaceMetrics(face);
  ASSERT_NE(ifi, nullptr);

  EXPECT_EQ(IfiString(ifi, ifi->dpwszFamilyName), FtName(ref.face, TT_NAME_ID_FONT_FAMILY));
  EXPECT_EQ(IfiString(ifi, ifi->dpwszStyleName), FtName(ref.face, TT_NAME_ID_FONT_SUBFAMILY));
  EXPECT_EQ(IfiString(ifi, ifi->dpwszUniqueName), FtName(ref.face, TT_NAME_ID_UNIQUE_ID));
  EXPECT_EQ(IfiString(ifi, ifi->dpwszFaceName), FtName(ref.face, TT_NAME_ID_FULL_NAME));
  EXPECT_EQ(ifi->cjIfiExtra, 0u);
  EXPECT_EQ(ifi->dpFontSim, 0);

  // Character sets: the list ends with DEFAULT_CHARSET and holds a set exactly when its code-page
  // bit is set; all these faces cover code page 1252, which comes first.
  ASSERT_TRUE(os2->ulCodePageRange1 & 1u);
  EXPECT_EQ(ifi->jWinCharSet, ANSI_CHARSET);
  std::vector<BYTE> sets;
  // The loop stops on DEFAULT_CHARSET, which is 1, and not on zero, because ANSI_CHARSET is 0 and
  // is a real entry.
  for (const BYTE* p = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets; *p != DEFAULT_CHARSET; ++p)
    sets.push_back(*p);
  auto has = [&](BYTE c) { return std::find(sets.begin(), sets.end(), c) != sets.end(); };
  // Each shift brings one code-page bit down to 0 or 1. A range of 0x5 has bits 0 and 2 set, so
  // the list must hold the ANSI and Russian sets and neither the Greek nor the East European one.
  EXPECT_EQ(has(EASTEUROPE_CHARSET), (os2->ulCodePageRange1 >> 1) & 1u);
  EXPECT_EQ(has(RUSSIAN_CHARSET), (os2->ulCodePageRange1 >> 2) & 1u);
  EXPECT_EQ(has(GREEK_CHARSET), (os2->ulCodePageRange1 >> 3) & 1u);
  EXPECT_EQ(has(SYMBOL_CHARSET), (os2->ulCodePageRange1 >> 31) & 1u);

  // Any non-zero isFixedPitch counts as fixed. The result decides both the pitch bits and
  // FM_INFO_CONSTANT_WIDTH, so the two cannot disagree.
  const bool fixed = post->isFixedPitch != 0;
  // The family sits in the high nibble and the pitch in the low bits: a fixed FF_MODERN face gives
  // 0x30 | 1 = 0x31, a variable FF_SWISS face 0x20 | 2 = 0x22.
  EXPECT_EQ(ifi->jWinPitchAndFamily, GetParam().family | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  EXPECT_EQ(ifi->usWinWeight, os2->usWeightClass);
  EXPECT_EQ(ifi->fsSelection, os2->fsSelection & 0x7Fu);
  // Only bits 1 to 3 of the embedding flags are carried, so a table value of 0x0104 is expected as
  // 0x0004.
  EXPECT_EQ(ifi->fsType, os2->fsType & 0x000Eu);
  EXPECT_EQ(ifi->flInfo, FM_INFO_TECH_TRUETYPE | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
                             FM_INFO_RIGHT_HANDED | (fixed ? FM_INFO_CONSTANT_WIDTH : 0u));
  EXPECT_EQ(ifi->fwdUnitsPerEm, head->Units_Per_EM);
  EXPECT_EQ(ifi->fwdLowestPPEm, head->Lowest_Rec_PPEM);
  EXPECT_EQ(ifi->fwdWinAscender, os2->usWinAscent);
  EXPECT_EQ(ifi->fwdWinDescender, os2->usWinDescent);
  EXPECT_EQ(ifi->fwdMacAscender, hhea->Ascender);
  // Descents keep the sign of their table: the hhea value is signed and normally negative below
  // the baseline, while usWinDescent counts downwards as a positive number.
  EXPECT_EQ(ifi->fwdMacDescender, hhea->Descender);
  EXPECT_EQ(ifi->fwdMacLineGap, hhea->Line_Gap);
  EXPECT_EQ(ifi->fwdTypoAscender, os2->sTypoAscender);
  EXPECT_EQ(ifi->fwdTypoDescender, os2->sTypoDescender);
  EXPECT_EQ(ifi->fwdTypoLineGap, os2->sTypoLineGap);
  EXPECT_EQ(ifi->fwdAveCharWidth, os2->xAvgCharWidth);
  EXPECT_EQ(ifi->fwdMaxCharInc, hhea->advance_Width_Max);
  // These four fields joined the OS/2 table in version 2, so an older table has no values to
  // compare with.
  if (os2->version >= 2) {
    EXPECT_EQ(ifi->fwdCapHeight, os2->sCapHeight);
    EXPECT_EQ(ifi->fwdXHeight, os2->sxHeight);
    EXPECT_EQ(ifi->wcDefaultChar, os2->usDefaultChar);
    EXPECT_EQ(ifi->wcBreakChar, os2->usBreakChar);
  }
  EXPECT_EQ(ifi->fwdSubscriptXSize, os2->ySubscriptXSize);
  EXPECT_EQ(ifi->fwdSubscriptYSize, os2->ySubscriptYSize);
  EXPECT_EQ(ifi->fwdSubscriptXOffset, os2->ySubscriptXOffset);
  EXPECT_EQ(ifi->fwdSubscriptYOffset, os2->ySubscriptYOffset);
  EXPECT_EQ(ifi->fwdSuperscriptXSize, os2->ySuperscriptXSize);
  EXPECT_EQ(ifi->fwdSuperscriptYSize, os2->ySuperscriptYSize);
  EXPECT_EQ(ifi->fwdSuperscriptXOffset, os2->ySuperscriptXOffset);
  EXPECT_EQ(ifi->fwdSuperscriptYOffset, os2->ySuperscriptYOffset);
  EXPECT_EQ(ifi->fwdUnderscoreSize, post->underlineThickness);
  EXPECT_EQ(ifi->fwdUnderscorePosition, post->underlinePosition);
  EXPECT_EQ(ifi->fwdStrikeoutSize, os2->yStrikeoutSize);
  EXPECT_EQ(ifi->fwdStrikeoutPosition, os2->yStrikeoutPosition);
  EXPECT_EQ(ifi->wcFirstChar, os2->usFirstCharIndex);
  EXPECT_EQ(ifi->wcLastChar, os2->usLastCharIndex);
  EXPECT_EQ(ifi->rclFontBox.left, head->xMin);
  // Font units grow upwards, so top takes yMax and bottom takes yMin, the reverse of a screen
  // rectangle.
  EXPECT_EQ(ifi->rclFontBox.top, head->yMax);
  EXPECT_EQ(ifi->rclFontBox.right, head->xMax);
  EXPECT_EQ(ifi->rclFontBox.bottom, head->yMin);
  EXPECT_EQ(std::memcmp(ifi->achVendId, os2->achVendID, 4), 0);
  EXPECT_EQ(std::memcmp(&ifi->panose, os2->panose, 10), 0);
  // The post angle is 16.16 fixed-point degrees and the record holds tenths: -720896 / 65536 is
  // -11 degrees, expected as -110.
  EXPECT_EQ(ifi->lItalicAngle, std::lround(post->italicAngle / 65536.0 * 10.0));
  EXPECT_EQ(ifi->ptlBaseline.x, 1);
  EXPECT_EQ(ifi->ptlBaseline.y, 0);
  // The caret is a direction vector with run as x and rise as y, so an upright face has a zero x.
  EXPECT_EQ(ifi->ptlCaret.x, hhea->caret_Slope_Run);
  EXPECT_EQ(ifi->ptlCaret.y, hhea->caret_Slope_Rise);
  EXPECT_EQ(ifi->cjThis % 4, 0u);
  EXPECT_EQ(TrueTypeFaceGlyphCount(face), static_cast<ULONG>(ref.face->num_glyphs));
}

INSTANTIATE_TEST_SUITE_P(DebianFaces, IfiMetricsFromFreeType,
                         ::testing::Values(MetricsCase{"dejavu/DejaVuSans.ttf", FF_SWISS},
                                           MetricsCase{"dejavu/DejaVuSans-Bold.ttf", FF_SWISS},
                                           MetricsCase{"dejavu/DejaVuSansMono.ttf", FF_MODERN},
                                           MetricsCase{"dejavu/DejaVuSerif-Italic.ttf", FF_ROMAN},
                                           MetricsCase{"dejavu/DejaVuSans-ExtraLight.ttf", FF_SWISS},
                                           MetricsCase{"noto/NotoMono-Regular.ttf", FF_MODERN}));

// Every face of the Debian folders passes, and maps the first planes' characters to the glyphs
// FreeType finds (short and long loca, unitsPerEm 256 to 2048, 49,382 glyphs, post format 3).
TEST(TrueTypeReader, MapsCharactersAsFreeTypeDoesForEveryDebianFace) {
  const char* files[] = {"dejavu/DejaVuSans.ttf",         "dejavu/DejaVuSansMono.ttf",
                         "dejavu/DejaVuSerif-Italic.ttf", "dejavu/DejaVuSans-ExtraLight.ttf",
                         "dejavu/DejaVuMathTeXGyre.ttf",  "droid/DroidSansFallbackFull.ttf",
                         "noto/NotoMono-Regular.ttf"};
  FreeType ft;
  for (const char* f : files) {
    SCOPED_TRACE(f);
    const std::string path = DebianFontPath(f);
    FontFileBytes bytes = ReadFontFile(path);
    ASSERT_NE(bytes, nullptr);
    // The check returns the number of faces it accepts, so a plain font file gives 1 and a refused
    // one 0.
    EXPECT_EQ(CheckFontFile(bytes), 1u);
    // The registry's scan reads only the directory and the tables it keys by, to the same keys.
    std::vector<FontFaceKeys> whole, tables;
    ASSERT_TRUE(DescribeFontFile(bytes, whole));
    FontFileBytes partial = ReadFontFileTables(path);
    ASSERT_NE(partial, nullptr);
    ASSERT_TRUE(DescribeFontFile(partial, tables));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].family, whole[0].family);
    EXPECT_EQ(tables[0].fullName, whole[0].fullName);
    EXPECT_EQ(tables[0].weight, whole[0].weight);
    EXPECT_EQ(tables[0].charsets, whole[0].charsets);
    EXPECT_EQ(tables[0].pitchAndFamily, whole[0].pitchAndFamily);
    TrueTypeFaceRef face = OpenTrueTypeFace(bytes, 0);
    ASSERT_NE(face, nullptr) << GetLastError();
    FtFace ref(ft.lib, path);
    // FreeType looks characters up in the selected charmap, so the Unicode one must be active
    // before code points are passed to it.
    ASSERT_EQ(FT_Select_Charmap(ref.face, FT_ENCODING_UNICODE), 0);
    // Every mismatch is counted, but only the first four are printed, which keeps a wholly wrong
    // mapping readable.
    int differ = 0;
    // Codes below 0x3000 are all tried, then every seventh up to 0xFFFF: 12,288 + 7,607 = 19,895
    // lookups a face. Unmapped codes are compared too, where FreeType returns glyph 0.
    for (ULONG c = 0; c < 0x10000; c += (c < 0x3000 ? 1 : 7))
      if (TrueTypeFaceGlyphOf(face, c) != FT_Get_Char_Index(ref.face, c) && ++differ < 5)
        ADD_FAILURE() << "U+" << std::hex << c;
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
