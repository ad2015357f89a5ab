// The glyph sets of device fonts: the process-wide cache of the sets of the model's font library
// (type-260 resources, converted into native glyph sets) and the default set.
#include <cstring>
#include <new>

#include "platform/resource/resource.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/device_fonts.h"

namespace velq::pscore {
namespace {

// A stored set is a 16-byte header (flags at 4, run count at 12), then 8-byte runs (first
// character at 0, glyph count at 2), then the 4-byte handles of all runs back to back.
constexpr size_t kStoredHeader = 16;
constexpr size_t kStoredRun = 8;
constexpr DWORD kMaxRuns = 65536;

// One set per glyph-set id 1 to 5, for the life of the process (read and filled under the
// glyph-set semaphore).
FD_GLYPHSET* gGlyphSets[5] = {};

// Ids 1 to 5 name both the resource and, less one, the cache slot; 0 means the default set. Only
// Shift-JIS has two sets, chosen by the font's flag.
ULONG GlyphSetId(const DeviceFont* font) {
  switch (font->lpIfi->jWinCharSet) {
    case SHIFTJIS_CHARSET:
      return (font->dwFlags & kDeviceFontShiftJis) != 0 ? 2 : 1;
    case HANGUL_CHARSET:
      return 5;
    case GB2312_CHARSET:
      return 3;
    case CHINESEBIG5_CHARSET:
      return 4;
    default:
      return 0;
  }
}

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

// Returns one block holding header, runs and handles, so the caller frees it as a single BYTE
// array; null when the data is malformed or memory is short.
FD_GLYPHSET* ConvertGlyphSet(const BYTE* data, size_t size) {
  if (data == nullptr || size < kStoredHeader) return nullptr;
  const DWORD runs = ReadStoredDword(data + 12);
  // Dividing the space left, not multiplying the count, keeps this check free of overflow.
  if (runs == 0 || runs > kMaxRuns || runs > (size - kStoredHeader) / kStoredRun) return nullptr;
  const size_t handlesAt = kStoredHeader + static_cast<size_t>(runs) * kStoredRun;
  uint64_t total = 0;
  for (DWORD j = 0; j < runs; ++j) total += ReadWord(data + kStoredHeader + j * kStoredRun + 2);
  // With 2 runs of 5 glyphs in total, handles start at 32 and take 20 bytes, so size must be at
  // least 52.
  if (total * sizeof(DWORD) > size - handlesAt) return nullptr;

  const size_t runBytes = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * runs;
  const size_t bytes = runBytes + static_cast<size_t>(total) * sizeof(HGLYPH);
  auto* block = new (std::nothrow) BYTE[bytes];
  if (block == nullptr) return nullptr;
  std::memset(block, 0, bytes);
  auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
  set->cjThis = static_cast<ULONG>(bytes);
  set->flAccel = ReadStoredDword(data + 4);
  set->cRuns = runs;
  auto* handles = reinterpret_cast<HGLYPH*>(block + runBytes);
  const BYTE* stored = data + handlesAt;
  ULONG supported = 0;
  for (DWORD j = 0; j < runs; ++j) {
    WCRUN& run = set->awcrun[j];
    run.wcLow = static_cast<WCHAR>(ReadWord(data + kStoredHeader + j * kStoredRun));
    run.cGlyphs = ReadWord(data + kStoredHeader + j * kStoredRun + 2);
    // Each run points at its own stretch of the shared handle array; an empty run gets null.
    run.phg = run.cGlyphs != 0 ? handles : nullptr;
    for (USHORT g = 0; g < run.cGlyphs; ++g) {
      *handles++ = ReadStoredDword(stored);
      stored += sizeof(DWORD);
    }
    supported += run.cGlyphs;
  }
  set->cGlyphsSupported = supported;
  return set;
}

FD_GLYPHSET* GetGlyphSet(PDEV* pdev, ULONG iFace) {
  const DeviceFont* font = DeviceFontOf(pdev, iFace);
  if (font == nullptr) return nullptr;
  const ULONG id = GlyphSetId(font);
  FD_GLYPHSET* fallback = CoreState().lpDefaultGlyphSet;
  if (id == 0) return fallback;
  if (gGlyphSets[id - 1] != nullptr) return gGlyphSets[id - 1];
  HANDLE library = pdev->header.lpMCB->hFontRes;
  if (library == nullptr) return fallback;
  ULONG size = 0;
  const auto* data = static_cast<const BYTE*>(EngFindResource(library, static_cast<int>(id), kGlyphSetResourceType, &size));
  // A resource that isn't found gives null here too, and so the default set.
  FD_GLYPHSET* set = ConvertGlyphSet(data, size);
  if (set == nullptr) return fallback;
  // Only a successful conversion is cached; after a failure the next call tries again.
  gGlyphSets[id - 1] = set;
  return set;
}

}  // namespace velq::pscore
