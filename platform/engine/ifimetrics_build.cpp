// IFIMETRICS from a checked TrueType face: names, classification and metrics from the name, OS/2,
// head, hhea and post tables.
#include "platform/engine/internal/ifimetrics_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velq::plat::tt {

namespace {

// Code-page range bits of the OS/2 table and their character sets.
struct CodePageBit {
  int bit;
  BYTE charset;
};
constexpr CodePageBit kCodePages[] = {
    {0, ANSI_CHARSET},       {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},   {3, GREEK_CHARSET},
    {4, TURKISH_CHARSET},    {5, HEBREW_CHARSET},       {6, ARABIC_CHARSET},    {7, BALTIC_CHARSET},
    {8, VIETNAMESE_CHARSET}, {16, THAI_CHARSET},        {17, SHIFTJIS_CHARSET}, {18, GB2312_CHARSET},
    {19, HANGUL_CHARSET},    {20, CHINESEBIG5_CHARSET}, {21, JOHAB_CHARSET},    {29, MAC_CHARSET},
    {30, OEM_CHARSET},       {31, SYMBOL_CHARSET},
};

// Saturates instead of wrapping: an unsigned table value of 40000 becomes 32767, not a negative
// number.
FWORD Fw(int v) { return static_cast<FWORD>(std::clamp(v, -32768, 32767)); }

// PANOSE decides first. A Latin text face whose serif style is 0 or 1, or a family kind not
// listed, falls through to the high byte of sFamilyClass: 0x0805 gives class 8, FF_SWISS.
BYTE FamilyOf(const Face& face) {
  const uint8_t* p = face.os2Table.panose;
  switch (p[0]) {
    case 2:  // Latin text: the serif style tells sans from serif
      if (p[1] >= 11 && p[1] <= 13) return FF_SWISS;
      if (p[1] >= 2) return FF_ROMAN;
      break;
    case 3:
      return FF_SCRIPT;
    case 4:
    case 5:
      return FF_DECORATIVE;
    default:
      break;
  }
  switch ((face.os2Table.sFamilyClass >> 8) & 0xFF) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return FF_ROMAN;
    case 8:
      return FF_SWISS;
    case 9:
    case 12:
      return FF_DECORATIVE;
    case 10:
      return FF_SCRIPT;
    default:
      return FF_DONTCARE;
  }
}

// Results stay within 10 to 1000: 0 counts as 400, 7 becomes 700, 250 is kept and 1200 is cut to
// 1000.
USHORT WeightOf(const Face& face) {
  const uint32_t w = face.os2Table.usWeightClass;
  if (w == 0) return 400;
  if (w < 10) return static_cast<USHORT>(w * 100);  // the old 1-9 scale
  return static_cast<USHORT>(std::min<uint32_t>(w, 1000));
}

// A code that doesn't fit a byte is replaced, not truncated, since its low byte would name an
// unrelated character.
BYTE ByteOf(uint32_t code, BYTE otherwise) { return code < 256 ? static_cast<BYTE>(code) : otherwise; }

}  // namespace

std::vector<BYTE> CharSetsOf(const Face& face) {
  std::vector<BYTE> sets;
  // Goes in first because BuildIfiMetrics takes the front entry as jWinCharSet. The duplicate
  // check below then keeps bit 31 from adding it again.
  if (face.symbolCmap) sets.push_back(SYMBOL_CHARSET);
  if (face.os2Table.hasCodePages) {
    for (const CodePageBit& c : kCodePages)
      if ((face.os2Table.ulCodePageRange1 >> c.bit) & 1u)
        if (std::find(sets.begin(), sets.end(), c.charset) == sets.end()) sets.push_back(c.charset);
  }
  // Guarantees at least one entry, which the caller's sets.front() relies on.
  if (sets.empty()) sets.push_back(ANSI_CHARSET);
  return sets;
}

// A fixed-pitch face is reported as FF_MODERN whatever its PANOSE or font class says; FamilyOf is
// consulted only for the others.
BYTE PitchAndFamilyOf(const Face& face) {
  const bool fixed = face.postTable.isFixedPitch != 0;
  return static_cast<BYTE>((fixed ? FF_MODERN : FamilyOf(face)) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
}

std::u16string FullNameOf(const Face& face) {
  std::u16string full = face.Name(4);
  if (!full.empty()) return full;
  full = face.Name(1);
  const std::u16string style = face.Name(2);
  // The space is added only with a style, so a family without one gets no trailing blank.
  if (!style.empty()) full += u" " + style;
  return full;
}

// Works in two passes: the first computes the offset of each variable part and the total size, the
// second fills a block of that size. The parts are recorded as offsets from the start of the
// record, not as pointers, so the block stays valid when it is copied or moved.
IfiBlock BuildIfiMetrics(const Face& face) {
  const std::vector<BYTE> sets = CharSetsOf(face);
  const std::u16string names[4] = {face.Name(1), face.Name(2), FullNameOf(face), face.Name(3)};

  // The layout: the record, the character sets with their end, the four names.
  size_t at = sizeof(IFIMETRICS);
  const size_t setsAt = at;
  at += sets.size() + 1;
  // The character-set list can end on an odd byte, and the UTF-16 names after it need even
  // offsets.
  at = (at + 1) & ~size_t(1);
  size_t nameAt[4];
  for (int i = 0; i < 4; ++i) {
    nameAt[i] = at;
    // The extra unit is the terminator: a five-letter name takes 12 bytes.
    at += (names[i].size() + 1) * sizeof(char16_t);
  }
  // A multiple of four, so the division into ULONG words below loses nothing.
  const size_t total = (at + 3) & ~size_t(3);

  IfiBlock block;
  // The zero fill also supplies the name terminators, as the copies below write only the
  // characters.
  block.words.assign(total / sizeof(ULONG), 0);
  auto* bytes = reinterpret_cast<BYTE*>(block.words.data());
  std::memcpy(bytes + setsAt, sets.data(), sets.size());
  bytes[setsAt + sets.size()] = DEFAULT_CHARSET;
  for (int i = 0; i < 4; ++i) std::memcpy(bytes + nameAt[i], names[i].data(), names[i].size() * sizeof(char16_t));

  const Os2& os2 = face.os2Table;
  const Head& head = face.headTable;
  const Hhea& hhea = face.hheaTable;
  const Post& post = face.postTable;
  // Refers into block.words, which must not be resized while the fields are being filled.
  IFIMETRICS& ifi = *block.get();
  ifi.cjThis = static_cast<ULONG>(total);
  ifi.cjIfiExtra = 0;
  ifi.dpwszFamilyName = static_cast<PTRDIFF32>(nameAt[0]);
  ifi.dpwszStyleName = static_cast<PTRDIFF32>(nameAt[1]);
  ifi.dpwszFaceName = static_cast<PTRDIFF32>(nameAt[2]);
  ifi.dpwszUniqueName = static_cast<PTRDIFF32>(nameAt[3]);
  ifi.dpFontSim = 0;
  // From 16.16 degrees to tenths of a degree: -819200 is -12.5 degrees and gives -125.
  ifi.lItalicAngle = static_cast<LONG>(std::lround(post.italicAngle / 65536.0 * 10.0));
  ifi.dpCharSets = static_cast<PTRDIFF32>(setsAt);
  ifi.jWinCharSet = sets.front();
  ifi.jWinPitchAndFamily = PitchAndFamilyOf(face);
  ifi.usWinWeight = WeightOf(face);
  ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED |
               (post.isFixedPitch ? FM_INFO_CONSTANT_WIDTH : 0u);
  // Keeps bits 0 to 6 and drops the higher selection bits.
  ifi.fsSelection = static_cast<USHORT>(os2.fsSelection & 0x7Fu);
  // Keeps only bits 1 to 3: 0x0104 becomes 0x0004.
  ifi.fsType = static_cast<USHORT>(os2.fsType & 0x000Eu);
  ifi.fwdUnitsPerEm = Fw(head.unitsPerEm);
  ifi.fwdLowestPPEm = Fw(head.lowestRecPPEM);
  ifi.fwdWinAscender = Fw(os2.usWinAscent);
  ifi.fwdWinDescender = Fw(os2.usWinDescent);
  ifi.fwdMacAscender = hhea.ascender;
  ifi.fwdMacDescender = hhea.descender;
  ifi.fwdMacLineGap = hhea.lineGap;
  ifi.fwdTypoAscender = os2.sTypoAscender;
  ifi.fwdTypoDescender = os2.sTypoDescender;
  ifi.fwdTypoLineGap = os2.sTypoLineGap;
  ifi.fwdAveCharWidth = os2.xAvgCharWidth;
  ifi.fwdMaxCharInc = Fw(hhea.advanceWidthMax);
  ifi.fwdCapHeight = os2.sCapHeight;
  ifi.fwdXHeight = os2.sxHeight;
  ifi.fwdSubscriptXSize = os2.ySubscriptXSize;
  ifi.fwdSubscriptYSize = os2.ySubscriptYSize;
  ifi.fwdSubscriptXOffset = os2.ySubscriptXOffset;
  ifi.fwdSubscriptYOffset = os2.ySubscriptYOffset;
  ifi.fwdSuperscriptXSize = os2.ySuperscriptXSize;
  ifi.fwdSuperscriptYSize = os2.ySuperscriptYSize;
  ifi.fwdSuperscriptXOffset = os2.ySuperscriptXOffset;
  ifi.fwdSuperscriptYOffset = os2.ySuperscriptYOffset;
  ifi.fwdUnderscoreSize = post.underlineThickness;
  ifi.fwdUnderscorePosition = post.underlinePosition;
  ifi.fwdStrikeoutSize = os2.yStrikeoutSize;
  ifi.fwdStrikeoutPosition = os2.yStrikeoutPosition;
  // Symbol faces commonly place their characters at 0xF000 and up, so the low byte is taken:
  // 0xF020 gives 0x20. In other faces a first index above 0xFF falls back to 0x20, and a last
  // index to 0xFF. The wc fields below keep the full values.
  ifi.chFirstChar = ByteOf(os2.usFirstCharIndex & (face.symbolCmap ? 0xFFu : 0xFFFFu), 0x20);
  ifi.chLastChar = ByteOf(os2.usLastCharIndex & (face.symbolCmap ? 0xFFu : 0xFFFFu), 0xFF);
  ifi.chDefaultChar = ByteOf(os2.usDefaultChar, 0);
  ifi.chBreakChar = ByteOf(os2.usBreakChar, 0x20);
  ifi.wcFirstChar = os2.usFirstCharIndex;
  ifi.wcLastChar = os2.usLastCharIndex;
  ifi.wcDefaultChar = os2.usDefaultChar;
  ifi.wcBreakChar = os2.usBreakChar;
  ifi.ptlBaseline = POINTL{1, 0};
  ifi.ptlAspect = POINTL{1, 1};
  // A slope of 0/0 has no direction, so an upright caret stands in for it.
  ifi.ptlCaret = (hhea.caretSlopeRise == 0 && hhea.caretSlopeRun == 0)
                     ? POINTL{0, 1}
                     : POINTL{hhea.caretSlopeRun, hhea.caretSlopeRise};
  // The y axis points up in font units, so the top edge is yMax and is the larger number.
  ifi.rclFontBox = RECTL{head.xMin, head.yMax, head.xMax, head.yMin};
  // Four raw bytes with no terminator; don't read them as a C string.
  std::memcpy(ifi.achVendId, os2.achVendID, 4);
  ifi.cKerningPairs = 0;
  ifi.ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;
  std::memcpy(&ifi.panose, os2.panose, sizeof(PANOSE));
  return block;
}

}  // namespace velq::plat::tt
