// Bit masks over a row of up to kMaskBytes bytes (bit j for byte j, 64 to a word), from which the
// packers find where a run or group ends with a bit scan in place of a test at every byte. Each
// mask that a packer scans has its bits from the row's end on set, so a scan always ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

namespace velq::finishing {

constexpr size_t kMaskBytes = 1024;
constexpr size_t kMaskWords = kMaskBytes / 64 + 2;  // the row's words and two past them

// The first set bit at `from` or above.
inline size_t FirstSet(const uint64_t* m, size_t from) {
  size_t w = from / 64;
  uint64_t bits = m[w] & (~uint64_t{0} << (from % 64));
  while (bits == 0) bits = m[++w];
  return w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
}

// For the XOR packer: where three equal bytes start, and where a byte is not followed by its equal.
struct XorMasks {
  uint64_t runStart[kMaskWords];  // with the row's end: where a literal ends
  uint64_t runEnd[kMaskWords];    // byte j is the last of its run of equal bytes
  void Build(const BYTE* row, size_t n);
};

// For the delta packer: where a zero run ends, and where a nibble or literal group must end.
struct DeltaMasks {
  uint64_t nonzero[kMaskWords];
  uint64_t endNibbles[kMaskWords];  // a code that does not fit, or three zeros
  uint64_t endLiteral[kMaskWords];  // two zeros, or four codes that fit
  void Build(const BYTE* codes, size_t n);
};

}  // namespace velq::finishing
