/*
 * Converts text between UTF-16 and UTF-8 and gives paths "/" separators. The ToUtf8 overload with
 * a LoneSurrogates argument does the encoding; the other two and the wide NativePath lead to it
 * with Replace. Ill-formed input does not stop a conversion, so callers get no error to check.
 */
#include "platform/base/internal/text.h"

namespace velq::plat {

std::string ToUtf8(std::u16string_view s) { return ToUtf8(s, LoneSurrogates::Replace); }

std::string ToUtf8(std::u16string_view s, LoneSurrogates lone) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF && lone == LoneSurrogates::Replace) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

size_t WideLength(LPCWSTR s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

std::string ToUtf8(LPCWSTR s) { return s ? ToUtf8(std::u16string_view(s, WideLength(s))) : std::string(); }

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // A sequence cut off by the end of the input fails here, before the loop could read past it.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    // The smallest code point for each length, which rejects overlong forms: C0 80 decodes to 0,
    // below 0x80.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so decoding resumes at the next one: E2 82 followed by "A" gives
      // two U+FFFD and then "A".
      ++i;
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
  return out;
}

std::string NativePath(LPCWSTR path) {
  std::string p = ToUtf8(path);
  // Replacing single bytes cannot split a character, since every byte of a multi-byte UTF-8
  // sequence is 0x80 or above.
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  return p;
}

std::string NativePath(LPCSTR path) {
  // The bytes are kept in whatever encoding they arrive in; only the separators change.
  std::string p = path ? path : "";
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  return p;
}

}  // namespace velq::plat
