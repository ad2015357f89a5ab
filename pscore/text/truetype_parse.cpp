// The parse of a TrueType file for a Type 42 font. Reads are bounded by the file and by each
// table; sizes and sums are 64-bit so that no count or offset from the file can wrap.
#include <cstring>

#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {
namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint8_t(t[3]);
}

// The nine tables sent and the two kept, in their order.
constexpr uint32_t kTableOrder[kSentTableKinds + kKeptTableKinds] = {
    Tag("cvt "), Tag("fpgm"), Tag("glyf"), Tag("head"), Tag("hhea"), Tag("hmtx"),
    Tag("loca"), Tag("maxp"), Tag("prep"), Tag("cmap"), Tag("post")};
constexpr INT kTableKinds = kSentTableKinds + kKeptTableKinds;

// The Unicode characters of code page 1252's codes 0x80-0x9F (0 where the code page has none).
constexpr WORD kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Big-endian reads inside a span of bytes; Has says whether n bytes at `at` lie inside it.
struct Span {
  const BYTE* p;
  uint64_t size;
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(p[at] << 8 | p[at + 1]); }
  int16_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2); }
};

struct Record {
  uint32_t tag, checksum, offset, length;
  bool found;
};

// The records of the font whose offset table is at `at`: every record inside the file, the
// version 1.0. found[k] for the tables of kTableOrder; *name the name table when asked.
bool ReadDirectory(const Span& f, uint64_t at, Record* tables, Record* name) {
  if (!f.Has(at, 12) || f.U32(at) != 0x00010000u) return false;
  const uint64_t count = f.U16(at + 4);
  if (!f.Has(at + 12, 16 * count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t r = at + 12 + 16 * i;
    const Record rec{f.U32(r), f.U32(r + 4), f.U32(r + 8), f.U32(r + 12), true};
    if (!f.Has(rec.offset, rec.length)) return false;
    if (name != nullptr && rec.tag == Tag("name") && !name->found) *name = rec;
    for (INT k = 0; tables != nullptr && k < kTableKinds; ++k) {
      if (rec.tag == kTableOrder[k] && !tables[k].found) tables[k] = rec;
    }
  }
  return true;
}

size_t FaceLength(const WCHAR* face) {
  size_t n = 0;
  while (face[n] != 0 && n < 0x8000) ++n;
  return n;
}

// Whether the font at `at` has a Microsoft name record 1 or 4 equal to the face name. *ok is
// cleared when its directory or name table is malformed.
bool NamesFace(const Span& f, uint64_t at, const WCHAR* face, bool* ok) {
  Record name{};
  if (!ReadDirectory(f, at, nullptr, &name)) {
    *ok = false;
    return false;
  }
  if (!name.found || face == nullptr) return false;
  const Span t{f.p + name.offset, name.length};
  if (!t.Has(0, 6)) {
    *ok = false;
    return false;
  }
  const uint64_t count = t.U16(2), strings = t.U16(4);
  if (!t.Has(6, 12 * count)) {
    *ok = false;
    return false;
  }
  const size_t want = FaceLength(face);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t r = 6 + 12 * i;
    const uint16_t platform = t.U16(r), id = t.U16(r + 6), length = t.U16(r + 8), offset = t.U16(r + 10);
    if (platform != 3 || (id != 1 && id != 4)) continue;
    if (!t.Has(strings + offset, length)) {
      *ok = false;
      return false;
    }
    if (length != want * 2) continue;
    bool same = true;
    for (size_t c = 0; c < want && same; ++c) same = t.U16(strings + offset + 2 * c) == face[c];
    if (same) return true;
  }
  return false;
}

// The offset table of the face: the file's own, or the collection member that names the face.
bool FindFace(const Span& f, const WCHAR* face, uint64_t* at) {
  if (!f.Has(0, 12)) return false;
  if (f.U32(0) != Tag("ttcf")) {
    *at = 0;
    return true;
  }
  if (f.U32(4) != 0x00010000u) return false;
  const uint64_t count = f.U32(8);
  if (!f.Has(12, 4 * count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t member = f.U32(12 + 4 * i);
    bool ok = true;
    if (NamesFace(f, member, face, &ok)) {
      *at = member;
      return true;
    }
    if (!ok) return false;
  }
  return false;
}

BOOL Fail(TrueTypeInfo* info, DWORD error) {
  ClearTrueTypeInfo(info);
  SetLastError(error);
  return FALSE;
}

uint64_t Padded(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Copies the tables found, in their order, each padded with zeros to a multiple of 4.
bool CopyTables(const Span& f, const Record* found, TrueTypeInfo* info, bool* memory) {
  INT* index[kTableKinds] = {nullptr, nullptr, &info->iGlyf, &info->iHead, &info->iHhea, &info->iHmtx,
                             &info->iLoca, &info->iMaxp, nullptr, &info->iCmap, &info->iPost};
  for (INT k = 0; k < kTableKinds; ++k) {
    if (!found[k].found) continue;
    if (found[k].length > kMaxTrueTypeTable) return false;
    const INT n = info->cTables;
    const uint64_t size = Padded(found[k].length);
    auto* copy = static_cast<BYTE*>(CoreHeapAlloc(size == 0 ? 4 : static_cast<size_t>(size)));
    if (copy == nullptr) {
      *memory = true;
      return false;
    }
    std::memset(copy, 0, size == 0 ? 4 : static_cast<size_t>(size));
    std::memcpy(copy, f.p + found[k].offset, found[k].length);
    info->lpTables[n] = copy;
    info->cbTables[n] = found[k].length;
    info->dwTags[n] = found[k].tag;
    if (index[k] != nullptr) *index[k] = n;
    info->cTables = n + 1;
    if (k < kSentTableKinds) info->cTablesSent = n + 1;
  }
  return true;
}

void PutU16(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
void PutU32(BYTE* p, uint32_t v) {
  PutU16(p, v >> 16);
  PutU16(p + 2, v & 0xFFFF);
}

// The offset table and directory of the tables sent, as if they followed it in their order.
bool WriteDirectory(const Record* found, TrueTypeInfo* info, bool* memory) {
  const uint32_t n = static_cast<uint32_t>(info->cTablesSent);
  info->cbDirectory = 12 + 16 * n;
  info->lpDirectory = static_cast<BYTE*>(CoreHeapAlloc(info->cbDirectory));
  if (info->lpDirectory == nullptr) {
    *memory = true;
    return false;
  }
  uint32_t power = 1, selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    selector += 1;
  }
  BYTE* d = info->lpDirectory;
  PutU32(d, 0x00010000u);
  PutU16(d + 4, n);
  PutU16(d + 6, 16 * power);
  PutU16(d + 8, selector);
  PutU16(d + 10, 16 * n - 16 * power);
  uint64_t offset = info->cbDirectory;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t checksum = 0;
    for (INT k = 0; k < kTableKinds; ++k) {
      if (found[k].found && found[k].tag == info->dwTags[i]) checksum = found[k].checksum;
    }
    BYTE* e = d + 12 + 16 * i;
    PutU32(e, info->dwTags[i]);
    PutU32(e + 4, checksum);
    PutU32(e + 8, static_cast<uint32_t>(offset));
    PutU32(e + 12, info->cbTables[i]);
    offset += Padded(info->cbTables[i]);
  }
  return true;
}

// head, maxp, loca and glyf: the em, the glyph count and numGlyphs + 1 ordered offsets inside
// glyf, no glyph too long for a string.
bool ReadGlyphTables(TrueTypeInfo* info, bool* memory) {
  if (info->iHead < 0 || info->iMaxp < 0 || info->iLoca < 0 || info->iGlyf < 0) return false;
  const Span head{info->lpTables[info->iHead], info->cbTables[info->iHead]};
  const Span maxp{info->lpTables[info->iMaxp], info->cbTables[info->iMaxp]};
  if (!head.Has(0, 54) || !maxp.Has(0, 6)) return false;
  info->wUnitsPerEm = head.U16(18);
  if (info->wUnitsPerEm < 16 || info->wUnitsPerEm > 16384) return false;
  info->xMin = head.S16(36);
  info->yMin = head.S16(38);
  info->xMax = head.S16(40);
  info->yMax = head.S16(42);
  info->iLocaFormat = head.S16(50);
  if (info->iLocaFormat != 0 && info->iLocaFormat != 1) return false;
  info->cGlyphs = maxp.U16(4);
  if (info->cGlyphs == 0) return false;
  const Span loca{info->lpTables[info->iLoca], info->cbTables[info->iLoca]};
  const uint64_t entry = info->iLocaFormat == 0 ? 2 : 4;
  const uint64_t entries = static_cast<uint64_t>(info->cGlyphs) + 1;
  if (!loca.Has(0, entries * entry)) return false;
  info->lpLoca = static_cast<DWORD*>(CoreHeapAlloc(static_cast<size_t>(entries) * sizeof(DWORD)));
  if (info->lpLoca == nullptr) {
    *memory = true;
    return false;
  }
  const uint64_t glyf = info->cbTables[info->iGlyf];
  uint64_t last = 0;
  for (uint64_t g = 0; g < entries; ++g) {
    const uint64_t at = entry == 2 ? 2 * static_cast<uint64_t>(loca.U16(g * 2)) : loca.U32(g * 4);
    if (at < last || at > glyf) return false;
    if (g > 0 && at - last > kMaxGlyphString) return false;
    info->lpLoca[g] = static_cast<DWORD>(at);
    last = at;
  }
  return true;
}

// The cut of glyf into strings: at glyph boundaries, each at most 16384 bytes unless one glyph
// alone is longer; a string starts at an even offset so that it keeps its pad byte; none is
// longer than a string can be.
bool CutGlyf(TrueTypeInfo* info, bool* memory) {
  const uint64_t end = Padded(info->cbTables[info->iGlyf]);
  for (int pass = 0; pass < 2; ++pass) {
    DWORD count = 0;
    uint64_t start = 0;
    for (DWORD g = 0; g < info->cGlyphs; ++g) {
      const uint64_t s = info->lpLoca[g], e = info->lpLoca[g + 1];
      if (e - start > kGlyfStringLimit && s > start && s % 2 == 0) {
        if (s - start > kMaxGlyphString) return false;
        if (pass == 1) info->lpGlyfStarts[count] = static_cast<DWORD>(start);
        ++count;
        start = s;
      }
    }
    if (end - start > kMaxGlyphString) return false;
    if (pass == 1) {
      info->lpGlyfStarts[count] = static_cast<DWORD>(start);
      info->lpGlyfStarts[count + 1] = static_cast<DWORD>(end);
    }
    ++count;
    if (pass == 0) {
      info->cGlyfStrings = count;
      info->lpGlyfStarts = static_cast<DWORD*>(CoreHeapAlloc((static_cast<size_t>(count) + 1) * sizeof(DWORD)));
      if (info->lpGlyfStarts == nullptr) {
        *memory = true;
        return false;
      }
    }
  }
  return true;
}

// A format-4 subtable: the glyph of each code from `from` for `count` codes into table; the
// segments are searched in order of their end codes. false when an index leaves the table.
bool FillFormat4(const Span& t, uint64_t sub, uint32_t from, uint32_t count, WORD* table) {
  const uint64_t seg = t.U16(sub + 6) / 2;
  const uint64_t ends = sub + 14, starts = ends + 2 * seg + 2, deltas = starts + 2 * seg, ranges = deltas + 2 * seg;
  uint64_t j = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = from + i;
    while (j < seg && t.U16(ends + 2 * j) < c) ++j;
    if (j == seg) break;
    const uint32_t start = t.U16(starts + 2 * j);
    if (start > c) continue;
    const uint16_t delta = t.U16(deltas + 2 * j), range = t.U16(ranges + 2 * j);
    uint32_t glyph = 0;
    if (range == 0) {
      glyph = (c + delta) & 0xFFFF;
    } else {
      const uint64_t at = ranges + 2 * j + range + 2 * static_cast<uint64_t>(c - start);
      if (!t.Has(at, 2)) return false;
      glyph = t.U16(at);
      if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
    }
    table[i] = static_cast<WORD>(glyph);
  }
  return true;
}

bool AllocCodes(TrueTypeInfo* info, uint32_t count, bool* memory) {
  info->cCodeToGlyph = count;
  info->lpCodeToGlyph = static_cast<WORD*>(CoreHeapAlloc(static_cast<size_t>(count) * sizeof(WORD)));
  if (info->lpCodeToGlyph == nullptr) {
    *memory = true;
    return false;
  }
  std::memset(info->lpCodeToGlyph, 0, static_cast<size_t>(count) * sizeof(WORD));
  return true;
}

// The code-to-glyph table of the cmap's first Microsoft subtable (formats 0, 4 and 6). A cmap
// without one, or of another format, leaves no table.
bool ReadCmap(TrueTypeInfo* info, bool* memory) {
  if (info->iCmap < 0) return true;
  const Span t{info->lpTables[info->iCmap], info->cbTables[info->iCmap]};
  if (!t.Has(0, 4)) return false;
  const uint64_t records = t.U16(2);
  if (!t.Has(4, 8 * records)) return false;
  uint64_t sub = 0;
  uint16_t encoding = 0;
  bool found = false;
  for (uint64_t i = 0; i < records && !found; ++i) {
    if (t.U16(4 + 8 * i) != 3) continue;
    encoding = t.U16(4 + 8 * i + 2);
    sub = t.U32(4 + 8 * i + 4);
    found = true;
  }
  if (!found) return true;
  if (!t.Has(sub, 2)) return false;
  info->fUnicodeCmap = encoding == 1 ? TRUE : FALSE;
  switch (t.U16(sub)) {
    case 0: {
      if (!t.Has(sub + 6, 256)) return false;
      if (!AllocCodes(info, 256, memory)) return false;
      for (uint32_t c = 0; c < 256; ++c) info->lpCodeToGlyph[c] = t.p[sub + 6 + c];
      return true;
    }
    case 4: {
      if (!t.Has(sub, 14)) return false;
      const uint64_t segX2 = t.U16(sub + 6);
      if (segX2 == 0 || segX2 % 2 != 0 || !t.Has(sub + 16, 4 * segX2)) return false;
      uint32_t largest = 0;
      for (uint64_t j = 0; j < segX2 / 2; ++j) {
        const uint32_t e = t.U16(sub + 14 + 2 * j);
        if (e > largest) largest = e;
      }
      if (encoding == 0) {
        // Symbols: the codes 0-255 in the page of the first end code.
        info->fSymbolCmap = TRUE;
        info->wSymbolPage = static_cast<WORD>(t.U16(sub + 14) & 0xFF00u);
        if (!AllocCodes(info, 256, memory)) return false;
        return FillFormat4(t, sub, info->wSymbolPage, 256, info->lpCodeToGlyph);
      }
      if (!AllocCodes(info, largest + 1, memory) || !FillFormat4(t, sub, 0, largest + 1, info->lpCodeToGlyph)) {
        return false;
      }
      if (info->fUnicodeCmap) {
        WORD* table = info->lpCodeToGlyph;
        const uint32_t size = info->cCodeToGlyph;
        for (uint32_t c = 0x80; c <= 0x9F && c < size; ++c) {
          const WORD u = kCp1252High[c - 0x80];
          table[c] = u != 0 && u < size ? table[u] : 0;
        }
        if (size > 0x7F) table[0x7F] = 0;
      }
      return true;
    }
    case 6: {
      if (!t.Has(sub, 10)) return false;
      const uint32_t first = t.U16(sub + 6), count = t.U16(sub + 8);
      if (!t.Has(sub + 10, 2 * static_cast<uint64_t>(count)) || first + count > 0x10000u) return false;
      if (!AllocCodes(info, first + count == 0 ? 1 : first + count, memory)) return false;
      for (uint32_t i = 0; i < count; ++i) info->lpCodeToGlyph[first + i] = t.U16(sub + 10 + 2 * i);
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

void InitTrueTypeInfo(TrueTypeInfo* info) {
  *info = TrueTypeInfo{};
  info->iGlyf = info->iLoca = info->iHhea = info->iHmtx = info->iPost = info->iHead = info->iCmap = info->iMaxp = -1;
}

void ClearTrueTypeInfo(TrueTypeInfo* info) {
  if (info == nullptr) return;
  CoreHeapFree(info->lpDirectory);
  for (INT i = 0; i < info->cTables && i < kMaxTrueTypeTables; ++i) CoreHeapFree(info->lpTables[i]);
  CoreHeapFree(info->lpCodeToGlyph);
  CoreHeapFree(info->lpLoca);
  CoreHeapFree(info->lpSentGlyfs);
  CoreHeapFree(info->lpInProgress);
  CoreHeapFree(info->lpFailedGlyfs);
  CoreHeapFree(info->lpGlyfStarts);
  InitTrueTypeInfo(info);
}

void FreeTrueTypeInfo(TrueTypeInfo* info) {
  if (info == nullptr) return;
  ClearTrueTypeInfo(info);
  CoreHeapFree(info);
}

BOOL ParseTrueTypeBytes(const BYTE* file, uint64_t size, const WCHAR* faceName, BYTE jWinCharSet, TrueTypeInfo* info) {
  InitTrueTypeInfo(info);
  if (file == nullptr) return Fail(info, ERROR_INVALID_DATA);
  const Span f{file, size};
  uint64_t at = 0;
  Record found[kTableKinds] = {};
  if (!FindFace(f, faceName, &at) || !ReadDirectory(f, at, found, nullptr)) return Fail(info, ERROR_INVALID_DATA);
  bool memory = false;
  if (!CopyTables(f, found, info, &memory) || !WriteDirectory(found, info, &memory) ||
      !ReadGlyphTables(info, &memory) || !CutGlyf(info, &memory) || !ReadCmap(info, &memory)) {
    return Fail(info, memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
  }
  if (info->iPost >= 0) {
    const Span post{info->lpTables[info->iPost], info->cbTables[info->iPost]};
    if (post.Has(0, 12)) {
      info->sUnderlinePosition = post.S16(8);
      info->sUnderlineThickness = post.S16(10);
    }
  }
  info->lpSentGlyfs = CreateBitSet(info->cGlyphs);
  info->lpInProgress = CreateBitSet(info->cGlyphs);
  info->lpFailedGlyfs = CreateBitSet(info->cGlyphs);
  if (info->lpSentGlyfs == nullptr || info->lpInProgress == nullptr || info->lpFailedGlyfs == nullptr) {
    return Fail(info, ERROR_NOT_ENOUGH_MEMORY);
  }
  info->jWinCharSet = jWinCharSet;
  info->fParsed = TRUE;
  return TRUE;
}

BOOL GlyfStringOf(const TrueTypeInfo* info, DWORD glyph, DWORD* string, DWORD* offset) {
  if (info == nullptr || info->lpLoca == nullptr || glyph >= info->cGlyphs || info->cGlyfStrings == 0) return FALSE;
  const DWORD at = info->lpLoca[glyph];
  DWORD lo = 0, hi = info->cGlyfStrings - 1;
  while (lo < hi) {
    const DWORD mid = (lo + hi + 1) / 2;
    if (info->lpGlyfStarts[mid] <= at) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  *string = lo;
  *offset = at - info->lpGlyfStarts[lo];
  return TRUE;
}

WORD CmapGlyph(const TrueTypeInfo* info, WCHAR c) {
  if (info == nullptr || info->lpCodeToGlyph == nullptr) return 0;
  DWORD code = c;
  // A symbol font's characters are its codes, or the codes in the page of its symbols.
  if (info->fSymbolCmap && (code & 0xFF00) == info->wSymbolPage) code &= 0xFF;
  return code < info->cCodeToGlyph ? info->lpCodeToGlyph[code] : 0;
}

}  // namespace velq::pscore
