// The row coders and packers of the bitmap encoder.
#include "finishing/core/jf_rowcode.h"

#include <cstdint>
#include <cstring>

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

size_t PutNibbles(const BYTE* c, size_t count, BYTE* out) {
  size_t k = 0;
  *out++ = static_cast<BYTE>(0x40 | (count - 1));
  for (size_t i = 0; i < count; i += 2) {
    const BYTE lo = c[i] & 0x0F;
    const BYTE hi = i + 1 < count ? static_cast<BYTE>((c[i + 1] & 0x0F) << 4) : 0;
    out[k++] = static_cast<BYTE>(lo | hi);
  }
  return 1 + k;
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
  BYTE last = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t ch = reversed ? static_cast<size_t>(2 - k) : static_cast<size_t>(k);
    for (size_t p = 0; p < pixels; ++p) {
      const BYTE v = row[3 * p + ch];
      const BYTE d = prev != nullptr ? static_cast<BYTE>(v - prev[3 * p + ch]) : v;
      *out++ = static_cast<BYTE>(d - last);
      last = d;
    }
  }
}

size_t PackXorRow(const BYTE* row, size_t n, BYTE* out) {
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

size_t PackChannelDelta(const BYTE* c, size_t n, BYTE* out) {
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

}  // namespace velq::finishing
