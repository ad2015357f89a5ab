// The ANSI code page (1252) and UTF-8 conversions.
#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/base/strings.h"

namespace {

constexpr UINT kAnsiCodePage = 1252;

// Bytes 0x80-0x9F of code page 1252; every other byte maps to the code point of its own value.
// The five bytes without a character map to the C1 control of the same value.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t ByteToWide(unsigned char b) { return (b >= 0x80 && b <= 0x9F) ? kHigh1252[b - 0x80] : b; }

// The byte of c in code page 1252, or -1 when the page has no such character.
int WideToByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == c) return 0x80 + i;
  return -1;
}

enum class Page { Ansi, Utf8, Invalid };

Page PageOf(UINT cp) {
  if (cp == CP_ACP || cp == kAnsiCodePage) return Page::Ansi;
  if (cp == CP_UTF8) return Page::Utf8;
  return Page::Invalid;
}

int Fail(DWORD err) {
  SetLastError(err);
  return 0;
}

// Decodes UTF-8 into out. Each maximal ill-formed subpart becomes one U+FFFD; with strict set the
// first one makes the decode fail instead.
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0Fu;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07u;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    size_t k = 1;
    if (len != 0) {
      for (; k < len && i + k < n; ++k) {
        unsigned char t = s[i + k];
        unsigned char tlo = (k == 1) ? lo : 0x80, thi = (k == 1) ? hi : 0xBF;
        if (t < tlo || t > thi) break;
        c = (c << 6) | (t & 0x3Fu);
      }
    }
    if (len == 0 || k < len) {
      if (strict) return false;
      out.push_back(0xFFFD);
      i += k;  // the lead byte and the continuation bytes that were valid so far
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += len;
  }
  return true;
}


bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Hands the converted text to the caller's buffer by the size-query and short-buffer rules.
// cut(text, k) says whether the text may be cut before its unit k (not inside a character).
template <typename Unit, typename CutOk>
int Deliver(const std::basic_string<Unit>& text, Unit* dst, int cap, bool terminated, CutOk cut) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  int need = static_cast<int>(text.size());
  if (cap == 0) return need;
  if (need <= cap) {
    std::memcpy(dst, text.data(), static_cast<size_t>(need) * sizeof(Unit));
    return need;
  }
  // Short: what fits, whole characters only, and a terminator when the input had one.
  size_t keep = static_cast<size_t>(terminated ? cap - 1 : cap);
  while (keep > 0 && !cut(text, keep)) --keep;
  std::memcpy(dst, text.data(), keep * sizeof(Unit));
  if (terminated) dst[keep] = 0;
  return Fail(ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace

PLATFORM_API UINT GetACP(void) { return kAnsiCodePage; }

PLATFORM_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                     LPWSTR lpWideCharStr, int cchWideChar) {
  Page page = PageOf(CodePage);
  if (page == Page::Invalid) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = page == Page::Utf8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  bool terminated = cbMultiByte == -1;
  size_t n = terminated ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  auto src = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  try {
    std::u16string text;
    text.reserve(n);
    if (page == Page::Ansi) {
      for (size_t i = 0; i < n; ++i) text.push_back(ByteToWide(src[i]));
    } else if (!DecodeUtf8(src, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, text)) {
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    return Deliver(text, lpWideCharStr, cchWideChar, terminated, [](const std::u16string& t, size_t k) {
      return !(IsHighSurrogate(t[k - 1]) && IsLowSurrogate(t[k]));
    });
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                     LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar) {
  Page page = PageOf(CodePage);
  if (page == Page::Invalid) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  if (page == Page::Utf8) {
    if (dwFlags != 0) return Fail(ERROR_INVALID_FLAGS);
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
  } else if (dwFlags & ~WC_NO_BEST_FIT_CHARS) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  bool terminated = cchWideChar == -1;
  size_t n = 0;
  if (terminated) {
    while (lpWideCharStr[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(cchWideChar);
  }
  try {
    std::string text;
    text.reserve(n);
    if (page == Page::Ansi) {
      char def = lpDefaultChar ? lpDefaultChar[0] : '?';
      bool used = false;
      for (size_t i = 0; i < n; ++i) {
        int b = WideToByte(lpWideCharStr[i]);
        if (b < 0) used = true;
        text.push_back(b < 0 ? def : static_cast<char>(b));
      }
      if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    } else {
      text = velq::plat::ToUtf8(std::u16string_view(lpWideCharStr, static_cast<size_t>(n)));
    }
    if (page == Page::Ansi)
      return Deliver(text, lpMultiByteStr, cbMultiByte, terminated, [](const std::string&, size_t) { return true; });
    return Deliver(text, lpMultiByteStr, cbMultiByte, terminated,
                   [](const std::string& t, size_t k) { return !IsUtf8Continuation(t[k]); });
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
