// The packers' bit masks, 64 bytes at a time.
#include "finishing/core/jf_rowmask.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velq::finishing {
namespace {

// Bits j + k of a mask as bit j (k of 1 to 3).
inline uint64_t Ahead(const uint64_t* m, size_t w, unsigned k) { return (m[w] >> k) | (m[w + 1] << (64 - k)); }

// The bits of word w that lie at the row's end or past it.
inline uint64_t Past(size_t w, size_t n) {
  if (64 * w >= n) return ~uint64_t{0};
  return n - 64 * w >= 64 ? 0 : ~uint64_t{0} << (n - 64 * w);
}

// Bits of 64 bytes: with kEqual, which equal the byte after them (65 bytes are read); else which
// fit a nibble as a signed byte (-8..7) and which are zero.
template <bool kEqual>
void Classify64(const BYTE* p, uint64_t* a, uint64_t* b) {
  uint64_t x = 0, y = 0;
#if defined(__SSE2__)
  const __m128i eight = _mm_set1_epi8(8), high = _mm_set1_epi8(static_cast<char>(0xF0)), none = _mm_setzero_si128();
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    if constexpr (kEqual) {
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
      x |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, next)))} << (16 * k);
    } else {
      const __m128i fits = _mm_cmpeq_epi8(_mm_and_si128(_mm_add_epi8(v, eight), high), none);
      x |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(fits))} << (16 * k);
      y |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)))} << (16 * k);
    }
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    if constexpr (kEqual) {
      x |= uint64_t{p[k] == p[k + 1]} << k;
    } else {
      x |= uint64_t{static_cast<BYTE>(p[k] + 8) < 16} << k;
      y |= uint64_t{p[k] == 0} << k;
    }
  }
#endif
  *a = x;
  if constexpr (!kEqual) *b = y;
}

// The masks of a row's words and of the one past them, with no bits at or past the row's end
// (the byte after the last is not compared).
template <bool kEqual>
void ClassifyRow(const BYTE* row, size_t n, uint64_t* a, uint64_t* b) {
  const size_t words = (n + 63) / 64;
  for (size_t w = 0; w < words; ++w) {
    const size_t left = n - 64 * w;
    uint64_t* bw = nullptr;
    if constexpr (!kEqual) bw = &b[w];
    if (left > 64) {
      Classify64<kEqual>(row + 64 * w, &a[w], bw);
    } else {
      BYTE tail[65] = {};
      std::memcpy(tail, row + 64 * w, left);
      Classify64<kEqual>(tail, &a[w], bw);
      const uint64_t inside = left == 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
      a[w] &= kEqual ? inside >> 1 : inside;
      if constexpr (!kEqual) b[w] &= inside;
    }
  }
  a[words] = a[words + 1] = 0;
  if constexpr (!kEqual) b[words] = b[words + 1] = 0;
}

}  // namespace

// A scan ends at the row's end, in word n / 64 at the latest: the masks are built up to there.
void XorMasks::Build(const BYTE* row, size_t n) {
  uint64_t equal[kMaskWords];
  ClassifyRow<true>(row, n, equal, nullptr);
  const size_t words = (n + 63) / 64;
  for (size_t w = 0; w <= words; ++w) {
    runStart[w] = (equal[w] & Ahead(equal, w, 1)) | Past(w, n);
    runEnd[w] = ~equal[w];
  }
}

void DeltaMasks::Build(const BYTE* codes, size_t n) {
  uint64_t fit[kMaskWords], zero[kMaskWords];
  ClassifyRow<false>(codes, n, fit, zero);
  const size_t words = (n + 63) / 64;
  for (size_t w = 0; w <= words; ++w) {
    const uint64_t z1 = Ahead(zero, w, 1), z2 = Ahead(zero, w, 2);
    const uint64_t f1 = Ahead(fit, w, 1), f2 = Ahead(fit, w, 2), f3 = Ahead(fit, w, 3);
    nonzero[w] = ~zero[w];
    endNibbles[w] = ~fit[w] | (zero[w] & z1 & z2);
    endLiteral[w] = (zero[w] & z1) | (fit[w] & f1 & f2 & f3) | Past(w, n);
  }
}

}  // namespace velq::finishing
