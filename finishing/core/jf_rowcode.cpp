// The row coders and packers of the bitmap encoder.
#include "finishing/core/jf_rowcode.h"
#include "finishing/core/jf_rowmask.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velq::finishing {
namespace {

constexpr size_t kMaxRun = 129, kMaxLiteral = 128, kMaxGroup = 64;

// True when three equal bytes start at i.
inline bool RunAt(const BYTE* row, size_t n, size_t i) {
  return i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2];
}

// A code that fits a nibble: -8..7 as a signed byte.
inline bool Fits(BYTE c) { return static_cast<BYTE>(c + 8) < 16; }

inline bool ZeroPair(const BYTE* c, size_t n, size_t i) { return c[i] == 0 && i + 1 < n && c[i + 1] == 0; }
inline bool ZeroTriple(const BYTE* c, size_t n, size_t i) { return ZeroPair(c, n, i) && i + 2 < n && c[i + 2] == 0; }

// A nibble group: its control byte, then the codes two to a byte, low nibble first (an odd last
// code alone in the low nibble).
size_t PutNibbles(const BYTE* c, size_t count, BYTE* out) {
  *out++ = static_cast<BYTE>(0x40 | (count - 1));
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen codes at a time: each 16-bit lane holds a pair, and its low byte becomes the pair's byte.
  const __m128i low = _mm_set1_epi16(0x000F), high = _mm_set1_epi16(0x00F0);
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    const __m128i pairs = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i / 2), _mm_packus_epi16(pairs, pairs));
  }
#endif
  for (; i + 2 <= count; i += 2) out[i / 2] = static_cast<BYTE>((c[i] & 0x0F) | ((c[i + 1] & 0x0F) << 4));
  if (i < count) out[i / 2] = static_cast<BYTE>(c[i] & 0x0F);
  return 1 + (count + 1) / 2;
}

// The codes of the three channels in one pass over the row. Each channel's chain of differences
// starts at 0; the first code of the second and third channels then takes the last difference of
// the channel before it, as the chain runs on from channel to channel.
template <bool kReversed, bool kPrev>
void DeltaCodes(BYTE* __restrict out, const BYTE* __restrict row, const BYTE* __restrict prev, size_t pixels) {
  constexpr size_t c0 = kReversed ? 2 : 0, c1 = 1, c2 = kReversed ? 0 : 2;
  BYTE* o0 = out;
  BYTE* o1 = out + pixels;
  BYTE* o2 = out + 2 * pixels;
  BYTE l0 = 0, l1 = 0, l2 = 0;
  for (size_t p = 0; p < pixels; ++p) {
    const BYTE* r = row + 3 * p;
    BYTE d0 = r[c0], d1 = r[c1], d2 = r[c2];
    if constexpr (kPrev) {
      const BYTE* q = prev + 3 * p;
      d0 = static_cast<BYTE>(d0 - q[c0]);
      d1 = static_cast<BYTE>(d1 - q[c1]);
      d2 = static_cast<BYTE>(d2 - q[c2]);
    }
    o0[p] = static_cast<BYTE>(d0 - l0);
    o1[p] = static_cast<BYTE>(d1 - l1);
    o2[p] = static_cast<BYTE>(d2 - l2);
    l0 = d0;
    l1 = d1;
    l2 = d2;
  }
  if (pixels > 0) {
    o1[0] = static_cast<BYTE>(o1[0] - l0);
    o2[0] = static_cast<BYTE>(o2[0] - l1);
  }
}

}  // namespace

void XorRow(BYTE* out, const BYTE* row, const BYTE* prev, size_t n) {
  if (prev == nullptr) {
    std::memcpy(out, row, n);
    return;
  }
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t a, b;
    std::memcpy(&a, row + i, 4);
    std::memcpy(&b, prev + i, 4);
    a ^= b;
    std::memcpy(out + i, &a, 4);
  }
  for (; i < n; ++i) out[i] = static_cast<BYTE>(row[i] ^ prev[i]);
}

void ChannelDelta(BYTE* out, const BYTE* row, const BYTE* prev, size_t pixels, BOOL reversed) {
  if (reversed) {
    if (prev != nullptr) DeltaCodes<true, true>(out, row, prev, pixels);
    else DeltaCodes<true, false>(out, row, prev, pixels);
  } else {
    if (prev != nullptr) DeltaCodes<false, true>(out, row, prev, pixels);
    else DeltaCodes<false, false>(out, row, prev, pixels);
  }
}

namespace {

// The XOR packer byte by byte, for rows longer than the masks hold.
size_t PackXorPlain(const BYTE* row, size_t n, BYTE* out) {
  size_t at = 0, i = 0;
  while (i < n) {
    if (RunAt(row, n, i)) {
      size_t len = 3;
      while (len < kMaxRun && i + len < n && row[i + len] == row[i]) ++len;
      out[at++] = static_cast<BYTE>(1 - static_cast<int>(len));
      out[at++] = row[i];
      i += len;
      continue;
    }
    size_t len = 1;
    while (len < kMaxLiteral && i + len < n && !RunAt(row, n, i + len)) ++len;
    out[at++] = static_cast<BYTE>(len - 1);
    std::memcpy(out + at, row + i, len);
    at += len;
    i += len;
  }
  return at;
}

// The delta packer code by code, for rows longer than the masks hold.
size_t PackDeltaPlain(const BYTE* c, size_t n, BYTE* out) {
  size_t at = 0, i = 0;
  enum { kDecide, kNibble, kLiteral } next = kDecide;
  while (i < n) {
    if (next == kDecide) {
      if (c[i] == 0 && (i + 1 == n || c[i + 1] == 0)) {
        size_t len = 0;
        while (i < n && c[i] == 0) ++len, ++i;
        for (size_t full = (len - 1) / kMaxGroup; full > 0; --full) out[at++] = 0xFF;
        out[at++] = static_cast<BYTE>(0xC0 | (len - kMaxGroup * ((len - 1) / kMaxGroup) - 1));
        continue;
      }
      next = Fits(c[i]) ? kNibble : kLiteral;
    }
    if (next == kNibble) {
      size_t len = 1;
      while (len < kMaxGroup && i + len < n && Fits(c[i + len]) && !ZeroTriple(c, n, i + len)) ++len;
      const bool cut = len < kMaxGroup && i + len < n;  // a zero run or a literal follows
      if (cut && len == 1) {
        out[at++] = static_cast<BYTE>(0x80 | (c[i] & 0x0F));
      } else {
        at += PutNibbles(c + i, len, out + at);
      }
      i += len;
      next = cut && !Fits(c[i]) ? kLiteral : kDecide;
      continue;
    }
    size_t len = 1;
    while (len < kMaxGroup && i + len < n && !ZeroPair(c, n, i + len)) {
      const size_t j = i + len;
      if (Fits(c[j]) && j + 3 < n && Fits(c[j + 1]) && Fits(c[j + 2]) && Fits(c[j + 3])) break;
      ++len;
    }
    out[at++] = static_cast<BYTE>(len - 1);
    std::memcpy(out + at, c + i, len);
    at += len;
    i += len;
    next = kDecide;
  }
  return at;
}

}  // namespace

size_t PackXorRow(const BYTE* row, size_t n, BYTE* out) {
  if (n > kMaskBytes) return PackXorPlain(row, n, out);
  XorMasks m;
  m.Build(row, n);
  size_t at = 0, i = 0;
  while (i < n) {
    if (RunAt(row, n, i)) {
      const size_t len = std::min(FirstSet(m.runEnd, i) + 1 - i, kMaxRun);
      out[at++] = static_cast<BYTE>(1 - static_cast<int>(len));
      out[at++] = row[i];
      i += len;
      continue;
    }
    const size_t len = std::min(FirstSet(m.runStart, i + 1) - i, kMaxLiteral);
    out[at++] = static_cast<BYTE>(len - 1);
    std::memcpy(out + at, row + i, len);
    at += len;
    i += len;
  }
  return at;
}

size_t PackChannelDelta(const BYTE* c, size_t n, BYTE* out) {
  if (n > kMaskBytes) return PackDeltaPlain(c, n, out);
  DeltaMasks m;
  m.Build(c, n);
  size_t at = 0, i = 0;
  bool literal = false;
  while (i < n) {
    if (!literal) {
      if (c[i] == 0 && (i + 1 == n || c[i + 1] == 0)) {
        const size_t len = FirstSet(m.nonzero, i) - i;
        for (size_t full = (len - 1) / kMaxGroup; full > 0; --full) out[at++] = 0xFF;
        out[at++] = static_cast<BYTE>(0xC0 | (len - kMaxGroup * ((len - 1) / kMaxGroup) - 1));
        i += len;
        continue;
      }
      if (Fits(c[i])) {
        const size_t len = std::min(FirstSet(m.endNibbles, i + 1), i + kMaxGroup) - i;
        const bool cut = len < kMaxGroup && i + len < n;  // a zero run or a literal follows
        if (cut && len == 1) {
          out[at++] = static_cast<BYTE>(0x80 | (c[i] & 0x0F));
        } else {
          at += PutNibbles(c + i, len, out + at);
        }
        i += len;
        literal = cut && !Fits(c[i]);
        continue;
      }
    }
    const size_t len = std::min(FirstSet(m.endLiteral, i + 1), i + kMaxGroup) - i;
    out[at++] = static_cast<BYTE>(len - 1);
    std::memcpy(out + at, c + i, len);
    at += len;
    i += len;
    literal = false;
  }
  return at;
}

}  // namespace velq::finishing
