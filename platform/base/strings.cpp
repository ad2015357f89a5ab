// Wide-string helpers and the bounded wsprintf-style formatter.
#include "platform/base/strings.h"

#include <cstdarg>
#include <cstdint>

namespace {

WCHAR FoldW(WCHAR c) {
  if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 0x20);
  // The Latin-1 capitals also lie 0x20 below their small letters, so 0xC0 becomes 0xE0. 0xD7 is
  // the multiplication sign, not a letter, and stays as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 0x20);
  return c;
}

unsigned char FoldA(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return c;
}

int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Both NULL: equal; one NULL: it sorts first. Returns true when the answer is decided.
bool CompareNulls(const void* a, const void* b, int* result) {
  if (a && b) return false;
  *result = (a == b) ? 0 : (a ? 1 : -1);
  return true;
}

// The bounded output of VelqFormatW: keeps room for the terminator and counts what it wrote.
class Out {
 public:
  // Needs n of at least 1, which VelqFormatW checks first; one cell is set aside for the
  // terminator.
  Out(LPWSTR buf, int n) : buf_(buf), cap_(n - 1) {}
  void Put(WCHAR c) {
    if (len_ < cap_) buf_[len_++] = c;
  }
  void Put(LPCWSTR s, int count) {
    for (int i = 0; i < count; ++i) Put(s[i]);
  }
  int Finish() {
    buf_[len_] = 0;
    return len_;
  }

 private:
  LPWSTR buf_;
  int cap_;
  int len_ = 0;
};

// The digits of v in base 10 or 16, most significant first, into digits; returns their count.
int Digits(uint32_t v, unsigned base, bool upper, WCHAR* digits) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Large enough for any 32-bit value: at most 10 decimal or 8 hexadecimal digits.
  WCHAR rev[16];
  int n = 0;
  // The body runs at least once, so 0 gives the single digit "0".
  do {
    rev[n++] = static_cast<WCHAR>(set[v % base]);
    v /= base;
  } while (v != 0);
  for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];
  return n;
}

// The sign counts towards the width, and goes after space padding but before zero padding: -5 in
// width 4 gives "  -5" or "-005".
void PutPadded(Out& out, bool negative, const WCHAR* body, int bodyLen, int width, bool zero) {
  int total = bodyLen + (negative ? 1 : 0);
  int pad = width > total ? width - total : 0;
  if (!zero)
    for (int i = 0; i < pad; ++i) out.Put(u' ');
  if (negative) out.Put(u'-');
  if (zero)
    for (int i = 0; i < pad; ++i) out.Put(u'0');
  out.Put(body, bodyLen);
}

}  // namespace

PLATFORM_API int lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

PLATFORM_API int lstrlenA(LPCSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

PLATFORM_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  LPWSTR d = dst;
  // There is no bound here: dst must have room for src and its terminator.
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

PLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (!dst || !src) return nullptr;
  if (n <= 0) return dst;
  int i = 0;
  // With n = 4, "abcdef" is cut to "abc" and the terminator takes the fourth cell.
  for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

PLATFORM_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + lstrlenW(dst), src);
  return dst;
}

PLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int r;
  if (CompareNulls(a, b, &r)) return r;
  // Testing *a is enough to stop at either end: if b ends first, its NUL differs from *a.
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return Sign(static_cast<int>(*a) - static_cast<int>(*b));
}

PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  int r;
  if (CompareNulls(a, b, &r)) return r;
  while (*a && FoldW(*a) == FoldW(*b)) {
    ++a;
    ++b;
  }
  return Sign(static_cast<int>(FoldW(*a)) - static_cast<int>(FoldW(*b)));
}

PLATFORM_API int lstrcmpiA(LPCSTR a, LPCSTR b) {
  int r;
  if (CompareNulls(a, b, &r)) return r;
  // Plain char may be signed, which would make bytes from 0x80 up negative, so that they miss the
  // fold ranges and sort before ASCII.
  auto ua = reinterpret_cast<const unsigned char*>(a);
  auto ub = reinterpret_cast<const unsigned char*>(b);
  while (*ua && FoldA(*ua) == FoldA(*ub)) {
    ++ua;
    ++ub;
  }
  return Sign(static_cast<int>(FoldA(*ua)) - static_cast<int>(FoldA(*ub)));
}

PLATFORM_API int VelqFormatW(LPWSTR buf, int n, LPCWSTR fmt, ...) {
  if (!buf || n <= 0) return 0;
  Out out(buf, n);
  if (!fmt) return out.Finish();
  va_list ap;
  va_start(ap, fmt);
  const WCHAR* p = fmt;
  while (*p) {
    if (*p != u'%') {
      out.Put(*p++);
      continue;
    }
    // Remembers the '%' so that an unknown directive can be copied from its beginning.
    const WCHAR* start = p++;
    if (*p == u'%') {
      out.Put(u'%');
      ++p;
      continue;
    }
    bool zero = false;
    // Zeros before the width act as the flag, so "%08x" means zero padding to width 8.
    if (*p == u'0') {
      zero = true;
      while (*p == u'0') ++p;
    }
    int width = 0;
    while (*p >= u'0' && *p <= u'9') {
      // Stops growing once it reaches 100000, so the width is at most 999999 and cannot overflow;
      // further digits are still consumed.
      if (width < 100000) width = width * 10 + (*p - u'0');
      ++p;
    }
    if (*p == u'l') ++p;  // LONG and ULONG are 32 bits: the same as no size
    WCHAR body[16];
    switch (*p) {
      case u'd': {
        int32_t v = va_arg(ap, int32_t);
        // Unsigned negation also covers the lowest value: -2147483648 gives the magnitude
        // 2147483648, which int32_t cannot hold.
        uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        PutPadded(out, v < 0, body, Digits(mag, 10, false, body), width, zero);
        break;
      }
      case u'u':
        PutPadded(out, false, body, Digits(va_arg(ap, uint32_t), 10, false, body), width, zero);
        break;
      case u'x':
      case u'X':
        PutPadded(out, false, body, Digits(va_arg(ap, uint32_t), 16, *p == u'X', body), width, zero);
        break;
      case u'c':
        // A WCHAR passed through "..." is promoted to int, so it must be read back as int.
        body[0] = static_cast<WCHAR>(va_arg(ap, int));
        // The zero flag is dropped for %c and %s, which are padded with spaces.
        PutPadded(out, false, body, 1, width, false);
        break;
      case u's': {
        LPCWSTR s = va_arg(ap, LPCWSTR);
        if (!s) s = u"(null)";
        PutPadded(out, false, s, lstrlenW(s), width, false);
        break;
      }
      default:
        // Not a directive this formatter knows: copy it as written, taking no argument.
        for (const WCHAR* q = start; q < p; ++q) out.Put(*q);
        // Skips the ++p below, so the character that ended the directive is handled as ordinary
        // text: "%5q" copies "%5" here and "q" on the next pass. If the format ended instead, p is
        // at the NUL and the loop stops.
        continue;
    }
    ++p;
  }
  va_end(ap);
  return out.Finish();
}
