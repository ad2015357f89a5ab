// Bit sets of the font code: a 32-bit bit count followed by (count + 7) / 8 bytes, from the core
// pool. Every operation checks the bit against the count, so that a glyph handle from outside can
// never reach past the set.
#pragma once

#include "platform/base/types.h"

namespace velq::pscore {

// A cleared set of `bits` bits, or NULL when the pool has no room.
BYTE* CreateBitSet(DWORD bits);
// A copy of a set, or NULL.
BYTE* CopyBitSet(const BYTE* set);
DWORD BitSetCount(const BYTE* set);
void ClearAllBits(BYTE* set);
// Out-of-range bits are neither set nor reported set.
void SetBit(BYTE* set, DWORD bit);
BOOL TestBit(const BYTE* set, DWORD bit);

}  // namespace velq::pscore
