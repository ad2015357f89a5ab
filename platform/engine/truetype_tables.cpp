// The TrueType reader's fixed tables (head, hhea, maxp, OS/2, post), the horizontal metrics and
// the glyph locations.
#include <cstring>

#include "platform/engine/internal/truetype_parts.h"

namespace velq::plat::tt {

using namespace detail;

namespace {

// Decodes the fixed tables into the Face, then checks the sizes of hmtx and loca against the
// counts just read. ReadMetricTables runs the steps in order and stops at the first fault.
// CheckHmtx needs the metric count from hhea and the glyph count from maxp, and CheckLoca also
// needs the index format from head. The Face accessors check only the glyph index and otherwise
// rely on these steps having succeeded.
constexpr uint32_t kHeadMagic = 0x5F0F3CF5u;

Fault ReadHead(Face& f) {
  const View v = ViewOf(f, f.head);
  if (!v.Has(0, 54)) return Fault::BadTable;
  if (U32(v.p + 12) != kHeadMagic) return Fault::BadTable;
  Head& h = f.headTable;
  h.flags = U16(v.p + 16);
  h.unitsPerEm = U16(v.p + 18);
  h.xMin = S16(v.p + 36);
  h.yMin = S16(v.p + 38);
  h.xMax = S16(v.p + 40);
  h.yMax = S16(v.p + 42);
  h.macStyle = U16(v.p + 44);
  h.lowestRecPPEM = U16(v.p + 46);
  h.indexToLocFormat = S16(v.p + 50);
  if (h.unitsPerEm < 16 || h.unitsPerEm > 16384) return Fault::BadTable;
  // LocaEntry treats every format but 0 as long entries, so other values have to stop here.
  if (h.indexToLocFormat != 0 && h.indexToLocFormat != 1) return Fault::BadTable;
  if (h.xMin > h.xMax || h.yMin > h.yMax) return Fault::BadTable;
  return Fault::None;
}

Fault ReadHhea(Face& f) {
  const View v = ViewOf(f, f.hhea);
  if (!v.Has(0, 36)) return Fault::BadTable;
  Hhea& h = f.hheaTable;
  h.ascender = S16(v.p + 4);
  h.descender = S16(v.p + 6);
  h.lineGap = S16(v.p + 8);
  h.advanceWidthMax = U16(v.p + 10);
  h.caretSlopeRise = S16(v.p + 18);
  h.caretSlopeRun = S16(v.p + 20);
  h.numberOfHMetrics = U16(v.p + 34);
  return Fault::None;
}

Fault ReadMaxp(Face& f) {
  const View v = ViewOf(f, f.maxp);
  if (!v.Has(0, 6)) return Fault::BadTable;
  f.numGlyphs = U16(v.p + 4);
  return f.numGlyphs == 0 ? Fault::BadTable : Fault::None;
}

Fault ReadOs2(Face& f) {
  const View v = ViewOf(f, f.os2);
  if (!v.Has(0, 78)) return Fault::BadTable;
  Os2& o = f.os2Table;
  o.version = U16(v.p);
  o.xAvgCharWidth = S16(v.p + 2);
  o.usWeightClass = U16(v.p + 4);
  o.usWidthClass = U16(v.p + 6);
  o.fsType = U16(v.p + 8);
  o.ySubscriptXSize = S16(v.p + 10);
  o.ySubscriptYSize = S16(v.p + 12);
  o.ySubscriptXOffset = S16(v.p + 14);
  o.ySubscriptYOffset = S16(v.p + 16);
  o.ySuperscriptXSize = S16(v.p + 18);
  o.ySuperscriptYSize = S16(v.p + 20);
  o.ySuperscriptXOffset = S16(v.p + 22);
  o.ySuperscriptYOffset = S16(v.p + 24);
  o.yStrikeoutSize = S16(v.p + 26);
  o.yStrikeoutPosition = S16(v.p + 28);
  o.sFamilyClass = S16(v.p + 30);
  std::memcpy(o.panose, v.p + 32, 10);
  std::memcpy(o.achVendID, v.p + 58, 4);
  o.fsSelection = U16(v.p + 62);
  o.usFirstCharIndex = U16(v.p + 64);
  o.usLastCharIndex = U16(v.p + 66);
  o.sTypoAscender = S16(v.p + 68);
  o.sTypoDescender = S16(v.p + 70);
  o.sTypoLineGap = S16(v.p + 72);
  o.usWinAscent = U16(v.p + 74);
  o.usWinDescent = U16(v.p + 76);
  // The table grows with its version: 78 bytes at version 0, 86 from version 1 and 96 from version
  // 2. Each size is checked before its added fields are read, and fields beyond the version keep
  // their initial values.
  if (o.version >= 1) {
    if (!v.Has(0, 86)) return Fault::BadTable;
    o.hasCodePages = true;
    o.ulCodePageRange1 = U32(v.p + 78);
    o.ulCodePageRange2 = U32(v.p + 82);
  }
  if (o.version >= 2) {
    if (!v.Has(0, 96)) return Fault::BadTable;
    o.sxHeight = S16(v.p + 86);
    o.sCapHeight = S16(v.p + 88);
    o.usDefaultChar = U16(v.p + 90);
    o.usBreakChar = U16(v.p + 92);
  }
  return Fault::None;
}

Fault ReadPost(Face& f) {
  const View v = ViewOf(f, f.post);
  if (!v.Has(0, 32)) return Fault::BadTable;
  Post& p = f.postTable;
  p.format = U32(v.p);
  // A signed 16.16 value in degrees: 0xFFF40000 becomes -12.
  p.italicAngle = static_cast<int32_t>(U32(v.p + 4));
  p.underlinePosition = S16(v.p + 8);
  p.underlineThickness = S16(v.p + 10);
  p.isFixedPitch = U32(v.p + 12);
  return Fault::None;
}

Fault CheckHmtx(const Face& f) {
  const uint16_t n = f.hheaTable.numberOfHMetrics;
  // At least one metric gives AdvanceOf a last pair to fall back on; no more than numGlyphs keeps
  // the subtraction below from going negative.
  if (n == 0 || n > f.numGlyphs) return Fault::BadMetrics;
  // Each of the n metrics is an advance and a bearing, 4 bytes; each remaining glyph has only a
  // 2-byte bearing. Three metrics for 10 glyphs need 12 + 14 = 26 bytes.
  const uint64_t need = 4 * uint64_t(n) + 2 * uint64_t(f.numGlyphs - n);
  return need <= f.hmtx.length ? Fault::None : Fault::BadMetrics;
}

uint64_t LocaEntry(const Face& f, uint32_t i) {
  const uint8_t* p = f.file.data + f.loca.offset;
  // Short entries store half the offset, so a stored 256 means byte 512 of glyf.
  return f.headTable.indexToLocFormat == 0 ? 2 * uint64_t(U16(p + 2 * uint64_t(i))) : U32(p + 4 * uint64_t(i));
}

// loca holds numGlyphs + 1 entries in order, the last within glyf.
Fault CheckLoca(const Face& f) {
  const uint64_t entry = f.headTable.indexToLocFormat == 0 ? 2 : 4;
  if ((uint64_t(f.numGlyphs) + 1) * entry > f.loca.length) return Fault::BadLoca;
  uint64_t prev = 0;
  // The extra entry marks the end of the last glyph, hence <=. Equal neighbours are allowed and
  // mean a glyph without an outline. This order keeps the length in GlyphExtent from wrapping
  // below zero.
  for (uint32_t i = 0; i <= f.numGlyphs; ++i) {
    const uint64_t at = LocaEntry(f, i);
    if (at < prev || at > f.glyf.length) return Fault::BadLoca;
    prev = at;
  }
  return Fault::None;
}

}  // namespace

namespace detail {

Fault ReadMetricTables(Face& face) {
  for (Fault (*step)(Face&) : {ReadHead, ReadHhea, ReadMaxp, ReadOs2, ReadPost})
    if (Fault f = step(face); f != Fault::None) return f;
  if (Fault f = CheckHmtx(face); f != Fault::None) return f;
  return CheckLoca(face);
}

}  // namespace detail

uint16_t Face::AdvanceOf(uint16_t glyph) const {
  if (glyph >= numGlyphs) return 0;
  const uint16_t n = hheaTable.numberOfHMetrics;
  // Glyphs past the last pair share its advance, as in monospaced fonts: with n = 3, glyph 7 reads
  // pair 2.
  const uint32_t i = glyph < n ? glyph : n - 1u;
  return U16(file.data + hmtx.offset + 4 * uint64_t(i));
}

int16_t Face::LeftBearingOf(uint16_t glyph) const {
  if (glyph >= numGlyphs) return 0;
  const uint16_t n = hheaTable.numberOfHMetrics;
  const uint8_t* p = file.data + hmtx.offset;
  if (glyph < n) return S16(p + 4 * uint64_t(glyph) + 2);
  // The lone bearings follow the pairs: with n = 3, glyph 7 reads at byte 12 + 2 * 4 = 20 of hmtx.
  return S16(p + 4 * uint64_t(n) + 2 * uint64_t(glyph - n));
}

// Gives the glyph's place as an offset from the start of the file: with glyf at 1000 and loca
// entries 100 and 160, offset is 1100 and length 60. A glyph out of range gets length 0, just like
// one without an outline.
void Face::GlyphExtent(uint16_t glyph, uint64_t& offset, uint64_t& length) const {
  offset = glyf.offset;
  length = 0;
  if (glyph >= numGlyphs) return;
  const uint64_t a = LocaEntry(*this, glyph), b = LocaEntry(*this, glyph + 1u);
  offset = glyf.offset + a;
  length = b - a;
}

}  // namespace velq::plat::tt
