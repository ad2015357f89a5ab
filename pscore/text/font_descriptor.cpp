// The soft-font descriptor block of a TrueType font: the font sent whole with a glyph map of its
// cmap, and a block that describes it as a device-font record does, so that the font can be
// installed as a printer font. The block, offsets from its start, 32-bit little-endian:
//   +0 magic 0xE1110235, +4 the block's size, then from +8 a device-font record whose offsets
//   count from +8: +8 "VQ7R", +12 0, +16 the record's size (the block's less 8), +20 the name
//   (92: it follows the 100-byte header), +24 the IFIMETRICS, +28 kerning pairs (none) and +32
//   their place, +36 widths and +40 their place, +44 flags (0x04 fixed pitch), +48 an
//   EXTTEXTMETRIC of zeros; from +100 the name, the widths (one per code, from the hmtx) and a
//   copy of the font's IFIMETRICS.
#include <cstdint>
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_fonts.h"
#include "pscore/text/font_management.h"
#include "pscore/text/font_names.h"
#include "pscore/text/truetype_info.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

constexpr DWORD kDescriptorMagic = 0xE1110235u;
constexpr DWORD kRecordAt = 8;     // the device-font record; its offsets count from here
constexpr DWORD kHeaderSize = 100;  // the magic, the size and the record's 92-byte header
constexpr DWORD kSpareBytes = 228;  // the header and room for the name, beyond widths and metrics
constexpr DWORD kMaxWidths = 256;
constexpr DWORD kMaxIfiSize = 64 * 1024;
constexpr DWORD kFixedPitchFlag = 0x04;
constexpr BYTE kRecordTag[4] = {'V', 'Q', '7', 'R'};

void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

uint16_t BigU16(const BYTE* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

DWORD Align4(DWORD n) { return (n + 3) & ~DWORD{3}; }

ULONG Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Where the parts of the final block lie (from the block's start) and its size.
struct Layout {
  DWORD name, kerning, widths, ifi, size;
};

Layout LayoutFor(size_t nameLength, DWORD widths, DWORD cjThis) {
  Layout l{};
  l.name = kHeaderSize;
  l.kerning = l.name + Align4(static_cast<DWORD>(nameLength) + 1);
  l.widths = l.kerning;  // no kerning pairs
  l.ifi = l.widths + Align4(2 * widths);
  l.size = l.ifi + cjThis;
  return l;
}

void WriteHeader(BYTE* block, const Layout& l, DWORD widths, DWORD flags) {
  PutDword(block, kDescriptorMagic);
  PutDword(block + 4, l.size);
  std::memcpy(block + 8, kRecordTag, sizeof kRecordTag);
  PutDword(block + 12, 0);
  PutDword(block + 16, l.size - kRecordAt);
  PutDword(block + 20, l.name - kRecordAt);
  PutDword(block + 24, l.ifi - kRecordAt);
  PutDword(block + 28, 0);
  PutDword(block + 32, l.kerning - kRecordAt);
  PutDword(block + 36, widths);
  PutDword(block + 40, l.widths - kRecordAt);
  PutDword(block + 44, flags);
  // +48: the EXTTEXTMETRIC stays zero.
}

// The advance widths of the font's hmtx: numberOfHMetrics (hhea +34) long metrics, the last one's
// advance standing for the glyphs after them. false when the tables cannot give them.
struct Advances {
  const BYTE* hmtx = nullptr;
  DWORD count = 0;
  DWORD glyphs = 0;
};

bool ReadAdvances(const TrueTypeInfo& info, Advances* a) {
  if (info.iHhea < 0 || info.iHmtx < 0 || info.cbTables[info.iHhea] < 36) return false;
  const DWORD count = BigU16(info.lpTables[info.iHhea] + 34);
  if (count == 0 || static_cast<uint64_t>(count) * 4 > info.cbTables[info.iHmtx]) return false;
  a->hmtx = info.lpTables[info.iHmtx];
  a->count = count;
  a->glyphs = info.cGlyphs;
  return true;
}

// The advance of a glyph; a glyph the font lacks prints as glyph 0 and has its advance.
USHORT AdvanceOf(const Advances& a, DWORD glyph) {
  if (glyph >= a.glyphs) glyph = 0;
  const DWORD i = glyph < a.count ? glyph : a.count - 1;
  return BigU16(a.hmtx + 4 * i);
}

// The parse of the font file, cleared when it goes.
struct ParsedFont {
  TrueTypeInfo info;
  ParsedFont() { InitTrueTypeInfo(&info); }
  ~ParsedFont() { ClearTrueTypeInfo(&info); }
  ParsedFont(const ParsedFont&) = delete;
  ParsedFont& operator=(const ParsedFont&) = delete;
};

// The glyph map of the download: code i at glyph i, or, unless the font is a symbol font, at the
// glyph the cmap gives for it.
void BuildGlyphMap(const TrueTypeInfo& info, BYTE* map) {
  std::memset(map, 0, kGlyphMapSize);
  map[0] = 1;
  for (DWORD code = 0; code < 256; ++code) {
    DWORD glyph = code;
    if (info.jWinCharSet != SYMBOL_CHARSET && code < info.cCodeToGlyph) glyph = info.lpCodeToGlyph[code];
    PutDword(map + 4 + 4 * code, glyph);
  }
}

}  // namespace

ULONG BuildFontDescriptor(PDEV* pdev, FONTOBJ* pfo, const void* pvIn, PVOID pvOut) {
  DWORD dest = 0;
  std::memcpy(&dest, pvIn, sizeof dest);
  const CoreSettings& s = Settings(pdev);
  SetSetting(s, setting::iSoftFontID, 0);
  SetSetting(s, setting::iSoftFontDest, static_cast<INT>(dest));
  CoreHeapFree(pdev->fontState.lpFontDescriptor);
  pdev->fontState.lpFontDescriptor = nullptr;
  SetSetting(s, setting::iSoftFontSize, 0);
  SetSetting(s, setting::iSoftFontChar, 0);

  // The metrics are copied by their own size, which must hold a whole record and stay within
  // what a device-font record may carry.
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr || ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > kMaxIfiSize) return Fail(ERROR_INVALID_DATA);
  const DWORD cjThis = ifi->cjThis;
  ULONG glyphs = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  if (glyphs > kMaxWidths) glyphs = kMaxWidths;
  CHAR name[kPSNameSize] = {};
  if (!GenerateFontName(pdev, pfo, TRUE, FALSE, name, sizeof name)) return FALSE;
  const uint64_t room = static_cast<uint64_t>(cjThis) + 2 * static_cast<uint64_t>(glyphs) + kSpareBytes;
  const Layout layout = LayoutFor(std::strlen(name), glyphs, cjThis);
  if (layout.size > room) return Fail(ERROR_INVALID_DATA);
  auto* block = static_cast<BYTE*>(CoreHeapAlloc(static_cast<size_t>(room)));
  if (block == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memset(block, 0, static_cast<size_t>(room));
  const DWORD flags = (ifi->jWinPitchAndFamily & 1) != 0 ? kFixedPitchFlag : 0;
  WriteHeader(block, layout, glyphs, flags);
  std::memcpy(block + layout.name, name, std::strlen(name) + 1);
  std::memcpy(block + layout.ifi, ifi, cjThis);
  SetFontName(s, name);

  RunFontList(pdev, 0);

  // The font is read for its cmap and metrics; one whose metrics cannot be had is refused
  // before anything of it is sent.
  ParsedFont parsed;
  Advances advances;
  if (!ParseTrueTypeFont(pdev, pfo, nullptr, &parsed.info) || !ReadAdvances(parsed.info, &advances)) {
    CoreHeapFree(block);
    return Fail(ERROR_INVALID_DATA);
  }
  BYTE map[kGlyphMapSize];
  BuildGlyphMap(parsed.info, map);
  if (!DownloadFace(pdev, pfo, kGlyphMapSize, map)) {
    CoreHeapFree(block);
    return FALSE;
  }
  for (DWORD code = 0; code < glyphs; ++code) {
    const USHORT w = AdvanceOf(advances, CmapGlyph(&parsed.info, static_cast<WCHAR>(code)));
    block[layout.widths + 2 * code] = static_cast<BYTE>(w);
    block[layout.widths + 2 * code + 1] = static_cast<BYTE>(w >> 8);
  }

  RunFontList(pdev, 5);

  // The copy describes the font as the printer holds it: no simulations, no line gap, no
  // superscript metrics.
  IFIMETRICS copy;
  std::memcpy(&copy, block + layout.ifi, sizeof copy);
  copy.dpFontSim = 0;
  copy.fwdTypoLineGap = 0;
  copy.fwdSuperscriptXSize = 0;
  copy.fwdSuperscriptYSize = 0;
  copy.fwdSuperscriptYOffset = 0;
  std::memcpy(block + layout.ifi, &copy, sizeof copy);
  pdev->fontState.lpFontDescriptor = block;
  PutDword(static_cast<BYTE*>(pvOut), layout.size);
  return BeingDisabled(pdev) ? 0 : TRUE;
}

}  // namespace velq::pscore
