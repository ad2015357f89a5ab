// Row coders and packers of the recorded bitmaps. A row of a tile is first coded against the
// tile's previous row (XorRow at 1, 4 and 8 bpp, ChannelDelta at 24 bpp), then packed into the
// journal's run forms (PackXorRow, PackChannelDelta). The packers write into a buffer of at least
// the bound of their row length and return the bytes written.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace velq::finishing {

// Each byte of the row XORed with the same byte of the previous row (copied without one).
void XorRow(BYTE* out, const BYTE* row, const BYTE* prev, size_t n);
// The delta codes of `pixels` 24-bit pixels, channel after channel (0, 1, 2, or 2, 1, 0 when
// reversed): for each pixel, its change from the previous row less the change before it.
void ChannelDelta(BYTE* out, const BYTE* row, const BYTE* prev, size_t pixels, BOOL reversed);

// The most bytes a packed row of n bytes (or codes) takes.
inline size_t PackedXorBound(size_t n) { return n + (n + 127) / 128; }
inline size_t PackedDeltaBound(size_t n) { return n + (n + 63) / 64; }

// Runs of 3 to 129 equal bytes (control 1 - count, the byte) and literals of 1 to 128 bytes
// (control count - 1, the bytes).
size_t PackXorRow(const BYTE* row, size_t n, BYTE* out);
// Zero runs, nibble groups, single nibbles and literal groups of the delta codes.
size_t PackChannelDelta(const BYTE* codes, size_t n, BYTE* out);

}  // namespace velq::finishing
