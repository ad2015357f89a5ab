// The text half of the recording: the glyph run of a text call (its origins, handles and
// advances) and record 20.
#pragma once

#include <cstdint>

#include "finishing/core/jf_state.h"

namespace velq::finishing {

constexpr BYTE kRecExtTextOut = 20;

// The smallest r with r * r >= v; exact on every machine.
uint64_t CeilSqrt(uint64_t v);

// The glyphs of one text call, gathered from its STROBJ (CoreHeap memory; FreeTextRun).
struct JfTextRun {
  ULONG count = 0;
  POINTL* origins = nullptr;
  HGLYPH* glyphs = nullptr;
};

// The glyph origins and handles of the string: its own array, or the enumeration. A character
// increment under SO_HORIZONTAL or SO_VERTICAL places the glyphs from the first one on
// (leftward or upward with SO_REVERSED). Returns 0 or an error code.
DWORD GatherTextRun(STROBJ* pstro, JfTextRun* run);
void FreeTextRun(JfTextRun* run);

// The advances of a run of n >= 1 origins into `advances` (n entries) and the run's extent (the
// farthest origin less the first; (0, 0) when all share one origin). The distances along the
// baseline are ceiling Euclidean lengths from the first origin, negative below it; entry i is
// the step from glyph i to glyph i + 1 and the last is 1; all are negated when the farthest
// glyph lies below the first. Returns 0, or ERROR_INVALID_PARAMETER when an origin lies 2^31 or
// more from the first on either axis or a step does not fit 32 bits.
DWORD ComputeAdvances(const POINTL* origins, ULONG n, LONG* advances, POINTL* extent);

}  // namespace velq::finishing

namespace velq::finishing {

// Slot 6: record 20 of a text call.
BOOL WriteTextRecord(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix);

}  // namespace velq::finishing
