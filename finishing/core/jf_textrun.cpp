// The glyph run of a text call: origins and handles from the STROBJ, placed by the character
// increment when the string has one.
#include <cstring>

#include "finishing/core/jf_text.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// More glyphs than a record can hold in 32-bit sizes (two bytes of character and four of advance
// each) are refused before anything is allocated.
constexpr ULONG kMaxTextGlyphs = 0x08000000u;

void Keep(JfTextRun* run, ULONG at, const GLYPHPOS* gp, ULONG n) {
  for (ULONG i = 0; i < n; ++i) {
    run->origins[at + i] = gp[i].ptl;
    run->glyphs[at + i] = gp[i].hg;
  }
}

DWORD Enumerate(STROBJ* pstro, JfTextRun* run) {
  STROBJ_vEnumStart(pstro);
  ULONG total = 0;
  for (;;) {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    const BOOL more = STROBJ_bEnum(pstro, &c, &gp);
    if (c != 0) {
      // A batch beyond the string's count, or one without positions, is bad input.
      if (gp == nullptr || c > run->count - total) return ERROR_INVALID_DATA;
      Keep(run, total, gp, c);
      total += c;
    }
    if (!more) break;
    if (c == 0) return ERROR_INVALID_DATA;  // no progress
  }
  return total == run->count ? 0 : ERROR_INVALID_DATA;
}

}  // namespace

DWORD GatherTextRun(STROBJ* pstro, JfTextRun* run) {
  *run = JfTextRun{};
  if (pstro == nullptr || pstro->cGlyphs == 0) return 0;
  if (pstro->cGlyphs > kMaxTextGlyphs) return ERROR_INVALID_PARAMETER;
  const ULONG n = pstro->cGlyphs;
  run->origins = static_cast<POINTL*>(CoreHeapAlloc(size_t{n} * sizeof(POINTL)));
  run->glyphs = static_cast<HGLYPH*>(CoreHeapAlloc(size_t{n} * sizeof(HGLYPH)));
  if (run->origins == nullptr || run->glyphs == nullptr) {
    FreeTextRun(run);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  run->count = n;
  DWORD error = 0;
  if (pstro->pgp != nullptr) {
    Keep(run, 0, pstro->pgp, n);
  } else {
    error = Enumerate(pstro, run);
  }
  const FLONG dir = pstro->flAccel & (SO_HORIZONTAL | SO_VERTICAL);
  if (error == 0 && pstro->ulCharInc != 0 && dir != 0) {
    // The increment steps from the first glyph on; 64-bit so that no step wraps.
    const int64_t inc = (pstro->flAccel & SO_REVERSED) != 0 ? -int64_t{pstro->ulCharInc} : int64_t{pstro->ulCharInc};
    const POINTL first = run->origins[0];
    for (ULONG i = 1; i < n && error == 0; ++i) {
      const int64_t along = int64_t{(dir & SO_HORIZONTAL) != 0 ? first.x : first.y} + inc * i;
      if (along < INT32_MIN || along > INT32_MAX) {
        error = ERROR_INVALID_PARAMETER;
        break;
      }
      run->origins[i] = (dir & SO_HORIZONTAL) != 0 ? POINTL{static_cast<LONG>(along), first.y}
                                                   : POINTL{first.x, static_cast<LONG>(along)};
    }
  }
  if (error != 0) FreeTextRun(run);
  return error;
}

void FreeTextRun(JfTextRun* run) {
  CoreHeapFree(run->origins);
  CoreHeapFree(run->glyphs);
  *run = JfTextRun{};
}

}  // namespace velq::finishing
