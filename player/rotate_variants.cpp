// The six ways of turning a bitmap's pixels by 90 degrees, one per bit count. Destination pixel p
// of a destination row comes from source row p (direction 1) or from source row H - 1 - p
// (direction 0); source pixel i lands in destination row W - 1 - i (direction 1) or i (direction
// 0). The small pixel sizes move whole blocks: 8 x 8 one-bit pixels through the rotation tables,
// 8 x 8 nibbles and 4 x 4 bytes gathered in DWORDs. Destination bits past the source's rows stay
// zero.
#include <array>
#include <cstring>

#include "player/bitmaps.h"

namespace velq::player {

namespace {

// Table k: byte b of the entry for v has bit 7 - k set when bit b of v is set.
constexpr std::array<DWORD, 16> MakeLtab(unsigned k) {
  std::array<DWORD, 16> t{};
  for (unsigned v = 0; v < 16; ++v)
    for (unsigned b = 0; b < 4; ++b)
      if ((v >> b) & 1u) t[v] |= DWORD{0x80u >> k} << (8 * b);
  return t;
}

// The source row a destination pixel comes from; NULL past the source's rows.
inline const uint8_t* SourceRow(int direction, const uint8_t* src, uint64_t srcStride, uint64_t srcRows,
                                uint64_t p) {
  if (p >= srcRows) return nullptr;
  return src + (direction != 0 ? p : srcRows - 1 - p) * srcStride;
}

// The destination row a source pixel goes to.
inline uint8_t* DestRow(int direction, uint8_t* dst, uint64_t dstStride, uint64_t dstRows, uint64_t i) {
  return dst + (direction != 0 ? dstRows - 1 - i : i) * dstStride;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

const std::array<DWORD, 16> ltab0 = MakeLtab(0), ltab1 = MakeLtab(1), ltab2 = MakeLtab(2), ltab3 = MakeLtab(3),
                            ltab4 = MakeLtab(4), ltab5 = MakeLtab(5), ltab6 = MakeLtab(6), ltab7 = MakeLtab(7);

void ROTATE_BITMAP1(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows) {
  static const std::array<DWORD, 16>* const tabs[8] = {&ltab0, &ltab1, &ltab2, &ltab3,
                                                       &ltab4, &ltab5, &ltab6, &ltab7};
  const uint64_t width = dstRows, sourceBytes = (width + 7) / 8, blocks = (srcRows + 7) / 8;
  for (uint64_t q = 0; q < blocks; ++q) {
    const uint8_t* rows[8];
    for (unsigned k = 0; k < 8; ++k) rows[k] = SourceRow(direction, src, srcStride, srcRows, 8 * q + k);
    for (uint64_t c = 0; c < sourceBytes; ++c) {
      // Row k's byte sets bit 7 - k of the turned bytes: byte b of lo is column 7 - b, of hi 3 - b.
      DWORD lo = 0, hi = 0;
      for (unsigned k = 0; k < 8; ++k) {
        const unsigned x = rows[k] != nullptr ? rows[k][c] : 0u;
        lo |= (*tabs[k])[x & 0x0Fu];
        hi |= (*tabs[k])[x >> 4];
      }
      const uint64_t first = 8 * c, count = width - first < 8 ? width - first : 8;
      for (uint64_t col = 0; col < count; ++col) {
        const DWORD word = col < 4 ? hi : lo;
        const unsigned b = col < 4 ? 3 - static_cast<unsigned>(col) : 7 - static_cast<unsigned>(col);
        DestRow(direction, dst, dstStride, dstRows, first + col)[q] = static_cast<uint8_t>(word >> (8 * b));
      }
    }
  }
}

void ROTATE_BITMAP4(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows) {
  const uint64_t width = dstRows, groups = (width + 7) / 8, blocks = (srcRows + 7) / 8;
  for (uint64_t q = 0; q < blocks; ++q) {
    const uint8_t* rows[8];
    for (unsigned k = 0; k < 8; ++k) rows[k] = SourceRow(direction, src, srcStride, srcRows, 8 * q + k);
    for (uint64_t c = 0; c < groups; ++c) {
      // Eight DWORDs, one per source column of the block, each of the eight rows' nibbles.
      uint32_t out[8] = {};
      for (unsigned k = 0; k < 8; ++k) {
        if (rows[k] == nullptr) continue;
        const uint32_t v = Load32(rows[k] + 4 * c);
        const unsigned shift = 8 * (k / 2) + ((k & 1u) != 0 ? 0u : 4u);
        for (unsigned col = 0; col < 8; ++col) {
          const uint32_t byte = (v >> (8 * (col / 2))) & 0xFFu;
          const uint32_t nibble = (col & 1u) != 0 ? byte & 0x0Fu : byte >> 4;
          out[col] |= nibble << shift;
        }
      }
      const uint64_t first = 8 * c, count = width - first < 8 ? width - first : 8;
      for (uint64_t col = 0; col < count; ++col)
        Store32(DestRow(direction, dst, dstStride, dstRows, first + col) + 4 * q, out[col]);
    }
  }
}

void ROTATE_BITMAP8(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows) {
  const uint64_t width = dstRows, groups = (width + 3) / 4, blocks = (srcRows + 3) / 4;
  for (uint64_t q = 0; q < blocks; ++q) {
    const uint8_t* rows[4];
    for (unsigned k = 0; k < 4; ++k) rows[k] = SourceRow(direction, src, srcStride, srcRows, 4 * q + k);
    for (uint64_t c = 0; c < groups; ++c) {
      uint32_t v[4];
      for (unsigned k = 0; k < 4; ++k) v[k] = rows[k] != nullptr ? Load32(rows[k] + 4 * c) : 0u;
      const uint64_t first = 4 * c, count = width - first < 4 ? width - first : 4;
      for (uint64_t col = 0; col < count; ++col) {
        const unsigned s = 8 * static_cast<unsigned>(col);
        const uint32_t word = ((v[0] >> s) & 0xFFu) | (((v[1] >> s) & 0xFFu) << 8) | (((v[2] >> s) & 0xFFu) << 16) |
                              (((v[3] >> s) & 0xFFu) << 24);
        Store32(DestRow(direction, dst, dstStride, dstRows, first + col) + 4 * q, word);
      }
    }
  }
}

void ROTATE_BITMAP16(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows) {
  const uint64_t width = dstRows, pairs = (srcRows + 1) / 2;
  for (uint64_t q = 0; q < pairs; ++q) {
    const uint8_t* a = SourceRow(direction, src, srcStride, srcRows, 2 * q);
    const uint8_t* b = SourceRow(direction, src, srcStride, srcRows, 2 * q + 1);
    for (uint64_t i = 0; i < width; ++i) {
      const uint32_t word = (uint32_t{a[2 * i]} | (uint32_t{a[2 * i + 1]} << 8)) |
                            (b != nullptr ? (uint32_t{b[2 * i]} << 16) | (uint32_t{b[2 * i + 1]} << 24) : 0u);
      Store32(DestRow(direction, dst, dstStride, dstRows, i) + 4 * q, word);
    }
  }
}

void ROTATE_BITMAP24(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows) {
  const uint64_t width = dstRows, steps = width / 4;
  for (uint64_t p = 0; p < srcRows; ++p) {
    const uint8_t* s = SourceRow(direction, src, srcStride, srcRows, p);
    const uint64_t at = 3 * p;
    // Four pixels (twelve bytes) a step, to four destination rows.
    for (uint64_t step = 0; step < steps; ++step, s += 12) {
      const uint64_t i = 4 * step;
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i) + at, s, 3);
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i + 1) + at, s + 3, 3);
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i + 2) + at, s + 6, 3);
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i + 3) + at, s + 9, 3);
    }
    for (uint64_t i = 4 * steps; i < width; ++i, s += 3)
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i) + at, s, 3);
  }
}

void ROTATE_BITMAP32(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows) {
  const uint64_t width = dstRows;
  for (uint64_t p = 0; p < srcRows; ++p) {
    const uint8_t* s = SourceRow(direction, src, srcStride, srcRows, p);
    for (uint64_t i = 0; i < width; ++i)
      std::memcpy(DestRow(direction, dst, dstStride, dstRows, i) + 4 * p, s + 4 * i, 4);
  }
}

}  // namespace velq::player
