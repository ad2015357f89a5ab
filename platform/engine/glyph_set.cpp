// Code pages and the glyph sets that the engine computes for single-byte code pages.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/strings.h"
#include "platform/engine/internal/engine_state.h"

namespace velq::plat::engine {
namespace {

// Answers code-page queries and builds the Unicode-to-code table of a code page for a range of
// single-byte codes. The codes are converted to Unicode, sorted, stripped of duplicates and
// grouped into runs of consecutive values. Everything then goes into one zeroed heap block, whose
// run table points at handle arrays further on in the same block. EngFreeMem releases that block
// whole.
constexpr USHORT kOemCodePage = 437;
constexpr UINT kAnsiCodePage = 1252;

struct Run {
  WCHAR low;
  size_t first;  // index of its first pair
  size_t count;
};

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat::engine;

PLATFORM_API void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  if (OemCodePage) *OemCodePage = kOemCodePage;
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

PLATFORM_API FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  return Guarded<FD_GLYPHSET*>(nullptr, [&]() -> FD_GLYPHSET* {
    const UINT page = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
    if (page != kAnsiCodePage) return Fail<FD_GLYPHSET*>(nullptr, ERROR_NOT_SUPPORTED);
    // The sum is rearranged so that it can't overflow: with cChars 56, nFirstChar may be at most
    // 200.
    if (nFirstChar < 0 || cChars <= 0 || nFirstChar > 256 - cChars)
      return Fail<FD_GLYPHSET*>(nullptr, ERROR_INVALID_PARAMETER);

    // {Unicode value, code} for every code that the page defines, sorted by Unicode value.
    std::vector<std::pair<WCHAR, HGLYPH>> pairs;
    for (INT code = nFirstChar; code < nFirstChar + cChars; ++code) {
      const CHAR byte = static_cast<CHAR>(code);
      WCHAR wc = 0;
      // A code that doesn't convert to exactly one character is left out, so the set can hold
      // fewer than cChars glyphs, or none.
      if (MultiByteToWideChar(page, 0, &byte, 1, &wc, 1) == 1) pairs.emplace_back(wc, static_cast<HGLYPH>(code));
    }
    std::sort(pairs.begin(), pairs.end());
    // Sorting put equal characters in code order, so the lowest code survives.
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                pairs.end());

    std::vector<Run> runs;
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Characters 0x41, 0x42, 0x43, 0x61 give the runs {0x41, first 0, count 3} and {0x61, first
      // 3, count 1}.
      if (!runs.empty() && pairs[i].first == static_cast<WCHAR>(runs.back().low + runs.back().count))
        ++runs.back().count;
      else
        runs.push_back({pairs[i].first, i, 1});
    }

    // One block: the header with its run table, then the handle arrays of the runs back to back.
    const size_t runTable = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * std::max<size_t>(runs.size(), 1);
    // Rounded up so that the handle array starts aligned.
    const size_t handles = (runTable + alignof(HGLYPH) - 1) / alignof(HGLYPH) * alignof(HGLYPH);
    const size_t total = handles + sizeof(HGLYPH) * pairs.size();
    auto* block = static_cast<BYTE*>(std::calloc(1, total));
    if (!block) return Fail<FD_GLYPHSET*>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    set->cjThis = static_cast<ULONG>(total);
    set->flAccel = GS_8BIT_HANDLES;
    set->cGlyphsSupported = static_cast<ULONG>(pairs.size());
    set->cRuns = static_cast<ULONG>(runs.size());
    auto* hg = reinterpret_cast<HGLYPH*>(block + handles);
    for (size_t i = 0; i < pairs.size(); ++i) hg[i] = pairs[i].second;
    auto* run = reinterpret_cast<WCRUN*>(block + offsetof(FD_GLYPHSET, awcrun));
    for (size_t r = 0; r < runs.size(); ++r) {
      run[r].wcLow = runs[r].low;
      run[r].cGlyphs = static_cast<USHORT>(runs[r].count);
      // An absolute pointer into this block, so a byte copy of the set would still refer to the
      // original.
      run[r].phg = hg + runs[r].first;
    }
    return set;
  });
}

PLATFORM_API void EngFreeMem(PVOID pv) { std::free(pv); }
