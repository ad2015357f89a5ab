// The TrueType reader's cmap: every subtable within the table, formats 0, 4, 6 and 12 checked
// whole (segments and groups in ascending order, glyph arrays within their subtable), and the
// lookup of a character through the chosen subtable.
#include "platform/engine/internal/truetype_parts.h"

namespace velq::plat::tt {

using namespace detail;

namespace {

// The subtable's length from its header, 0 when the header leaves the table.
uint64_t SubtableLength(const View& cmap, uint32_t at, uint16_t& format) {
  if (!cmap.Has(at, 4)) return 0;
  format = U16(cmap.p + at);
  // These headers hold a 32-bit length at offset 4, format 14 holds one at offset 2, and the rest
  // have a 16-bit length at offset 2.
  if (format == 8 || format == 10 || format == 12 || format == 13) {
    if (!cmap.Has(at, 8)) return 0;
    return U32(cmap.p + at + 4);
  }
  if (format == 14) {
    if (!cmap.Has(at, 6)) return 0;
    return U32(cmap.p + at + 2);
  }
  return U16(cmap.p + at + 2);
}

bool CheckFormat4(const View& s) {
  if (!s.Has(0, 16)) return false;
  const uint32_t segX2 = U16(s.p + 6);
  // 16 bytes are the 14-byte header and the two bytes of padding after the end codes; then come
  // four arrays of segX2 bytes each: ends, starts, deltas and range offsets.
  if (segX2 == 0 || segX2 % 2 != 0 || !s.Has(0, 16 + 4 * uint64_t(segX2))) return false;
  const uint32_t segs = segX2 / 2;
  const uint8_t* ends = s.p + 14;
  const uint8_t* starts = ends + segX2 + 2;
  const uint8_t* ranges = starts + 2 * uint64_t(segX2);
  int64_t prevEnd = -1;
  for (uint32_t i = 0; i < segs; ++i) {
    const uint32_t end = U16(ends + 2 * i), start = U16(starts + 2 * i), ro = U16(ranges + 2 * i);
    // Strictly rising ends are what the binary search in Lookup4 relies on.
    if (int64_t(end) <= prevEnd || start > end) return false;
    prevEnd = end;
    // A closing segment that starts at 0xFFFF may carry any range offset; Lookup4 tests the
    // position again before it reads.
    if (ro == 0 || (start == 0xFFFF && i + 1 == segs)) continue;
    // A range offset counts from its own slot. With two segments the slots start at byte 28, so
    // offset 4 in the first leads to byte 32, just past the arrays; a segment 0x41 to 0x43 then
    // needs 6 bytes there.
    const uint64_t at = uint64_t(ranges - s.p) + 2 * uint64_t(i) + ro;
    if (!s.Has(at, 2 * (uint64_t(end - start) + 1))) return false;
  }
  // An end of 0xFFFF in the last segment means every 16-bit code finds a segment to be tested
  // against.
  return prevEnd == 0xFFFF;
}

bool CheckFormat6(const View& s) {
  if (!s.Has(0, 10)) return false;
  const uint32_t first = U16(s.p + 6), count = U16(s.p + 8);
  return first + count <= 0x10000u && s.Has(10, 2 * uint64_t(count));
}

bool CheckFormat12(const View& s) {
  if (!s.Has(0, 16)) return false;
  const uint32_t groups = U32(s.p + 12);
  if (!s.Has(16, 12 * uint64_t(groups))) return false;
  int64_t prevEnd = -1;
  for (uint32_t i = 0; i < groups; ++i) {
    const uint8_t* g = s.p + 16 + 12 * uint64_t(i);
    const uint32_t start = U32(g), end = U32(g + 4), glyph = U32(g + 8);
    // Groups may neither overlap nor run backwards, or the search in Lookup12 could miss a code.
    if (int64_t(start) <= prevEnd || start > end || end > 0x10FFFFu) return false;
    // Keeps the sum glyph + (code - start) in Lookup12 from wrapping.
    if (uint64_t(glyph) + (end - start) > 0xFFFFFFFFu) return false;
    prevEnd = end;
  }
  return true;
}

// Lower is better; -1 for subtables not used for lookups.
int Rank(uint16_t platform, uint16_t encoding, uint16_t format) {
  if (platform == 3 && encoding == 10 && format == 12) return 0;
  if (platform == 3 && encoding == 1 && format == 4) return 1;
  if (platform == 3 && encoding == 1 && format == 12) return 2;
  if (platform == 0 && format == 12) return 3;
  if (platform == 0 && format == 4) return 4;
  if (platform == 3 && encoding == 0 && format == 4) return 5;
  if (platform == 1 && encoding == 0 && (format == 0 || format == 6)) return 6;
  return -1;
}

uint32_t Lookup4(const View& s, uint32_t code) {
  if (code > 0xFFFF) return 0;
  const uint32_t segX2 = U16(s.p + 6), segs = segX2 / 2;
  const uint8_t* ends = s.p + 14;
  const uint8_t* starts = ends + segX2 + 2;
  const uint8_t* deltas = starts + segX2;
  const uint8_t* ranges = deltas + segX2;
  uint32_t lo = 0, hi = segs;
  while (lo < hi) {  // the first segment whose end is at least code
    const uint32_t mid = (lo + hi) / 2;
    if (U16(ends + 2 * mid) < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= segs) return 0;
  const uint32_t start = U16(starts + 2 * lo), delta = U16(deltas + 2 * lo), ro = U16(ranges + 2 * lo);
  if (code < start) return 0;
  // Deltas work modulo 65536, which lets them act as negative: code 0x41 with delta 0xFFC3 gives
  // 0x10004, masked to glyph 4.
  if (ro == 0) return (code + delta) & 0xFFFFu;
  const uint64_t at = uint64_t(ranges - s.p) + 2 * uint64_t(lo) + ro + 2 * uint64_t(code - start);
  if (!s.Has(at, 2)) return 0;
  const uint32_t g = U16(s.p + at);
  // A 0 in the glyph array means no glyph, so the delta must not be added to it.
  return g == 0 ? 0 : (g + delta) & 0xFFFFu;
}

uint32_t Lookup12(const View& s, uint32_t code) {
  uint32_t lo = 0, hi = U32(s.p + 12);
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint8_t* g = s.p + 16 + 12 * uint64_t(mid);
    if (U32(g + 4) < code)
      lo = mid + 1;
    else if (U32(g) > code)
      hi = mid;
    else
      return U32(g + 8) + (code - U32(g));
  }
  return 0;
}

}  // namespace

namespace detail {

// Checks each subtable, even those never used for lookups, and keeps the best ranked one; a single
// bad subtable fails the whole table. GlyphOf reads through the kept one and relies on these
// checks.
Fault ReadCmap(Face& face) {
  const View cmap = ViewOf(face, face.cmap);
  if (!cmap.Has(0, 4)) return Fault::BadCmap;
  const uint16_t count = U16(cmap.p + 2);
  if (!cmap.Has(4, 8 * uint64_t(count))) return Fault::BadCmap;
  int best = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = cmap.p + 4 + 8 * uint64_t(i);
    const uint16_t platform = U16(r), encoding = U16(r + 2);
    const uint32_t at = U32(r + 4);
    uint16_t format = 0;
    const uint64_t length = SubtableLength(cmap, at, format);
    if (length < 4 || !cmap.Has(at, length)) return Fault::BadCmap;
    const View sub{cmap.p + at, static_cast<uint32_t>(length)};
    bool ok = true;
    switch (format) {
      case 0:
        // A 6-byte header and one glyph byte for each of 256 codes.
        ok = sub.Has(0, 262);
        break;
      case 4:
        ok = CheckFormat4(sub);
        break;
      case 6:
        ok = CheckFormat6(sub);
        break;
      case 12:
        ok = CheckFormat12(sub);
        break;
      default:
        break;
    }
    if (!ok) return Fault::BadCmap;
    const int rank = Rank(platform, encoding, format);
    // The strict comparison lets the earlier of two equally ranked subtables win.
    if (rank >= 0 && (best < 0 || rank < best)) {
      best = rank;
      // The offset is stored relative to the file, not to the cmap table, because GlyphOf adds it
      // to file.data.
      face.unicodeCmap =
          CmapSubtable{face.cmap.offset + at, static_cast<uint32_t>(length), format, platform, encoding, true};
    }
  }
  if (best < 0) return Fault::BadCmap;
  face.symbolCmap = face.unicodeCmap.platformId == 3 && face.unicodeCmap.encodingId == 0;
  return Fault::None;
}

}  // namespace detail

uint16_t Face::GlyphOf(uint32_t code) const {
  if (!unicodeCmap.present) return 0;
  const View s{file.data + unicodeCmap.offset, unicodeCmap.length};
  auto find = [&](uint32_t c) -> uint32_t {
    switch (unicodeCmap.format) {
      case 0:
        // No bounds test is needed here, as ReadCmap made sure of 262 bytes.
        return c < 256 ? s.p[6 + c] : 0;
      case 4:
        return Lookup4(s, c);
      case 6: {
        const uint32_t first = U16(s.p + 6), n = U16(s.p + 8);
        return (c >= first && c - first < n) ? U16(s.p + 10 + 2 * uint64_t(c - first)) : 0;
      }
      case 12:
        return Lookup12(s, c);
      default:
        return 0;
    }
  };
  uint32_t g = find(code);
  // Symbol fonts often place their characters at 0xF000 and up, so 0x41 is tried again as 0xF041,
  // but only after the plain code found nothing.
  if (g == 0 && symbolCmap && code < 0x100) g = find(0xF000 + code);
  // The subtable checks do not compare glyph numbers with the font's count, so one out of range
  // becomes glyph 0 here.
  return g < numGlyphs ? static_cast<uint16_t>(g) : 0;
}

}  // namespace velq::plat::tt
