// The palette records (29) of the recorded bitmaps and their per-page cache: a palette is written
// once per page on which it is used, and found again by its count, flag, sum and colours.
#pragma once

#include "finishing/core/jf_state.h"

namespace velq::finishing {

constexpr BYTE kRecPalette = 29;

// The palette a bitmap of the source format records with this translation: in *id the position
// of its record 29 (written now, or found in the page's cache). 0 or the error; a failure after
// the record's type byte sets the sticky error.
DWORD WritePaletteForBlit(PDEVHEADER* pdev, JobFinishState* st, XLATEOBJ* pxlo, DWORD* id, ULONG iSrcFormat);

// The red, green and blue masks that a 16- or 32-bpp pixel translates with, probed bit by bit;
// a channel whose full value no run of bits gives keeps the mask 0.
void GetBitfieldMasks(XLATEOBJ* pxlo, unsigned bpp, DWORD masks[3]);

// The most colours a palette record holds.
constexpr ULONG kMaxPaletteEntries = 256;
// A palette as its record 29 holds it: the count, the bit-field flag and the colours (RGBQUAD
// values, or the three masks with the flag).
struct JfPalette {
  WORD wCount;
  DWORD dwBitfields;
  DWORD aColors[kMaxPaletteEntries];
};
DWORD BuildPaletteRecord(const JobFinishState* st, XLATEOBJ* pxlo, ULONG iSrcFormat, JfPalette* p);
// Writes the record; its position in *id.
DWORD WritePaletteRecord(PDEVHEADER* pdev, JobFinishState* st, const JfPalette& p, DWORD* id);

// Empties the page's cache (at every page end).
void FreePaletteCache(JobFinishState* st);

}  // namespace velq::finishing
