// The three string copiers shared by the modules.
#include <cstring>

#include "model/printerdata.h"
#include "platform/base/strings.h"

namespace {

// The number of elements to write, or 0 for nothing.
INT Bound(INT count, size_t sourceLength, INT capacity) {
  if (count <= 0) {
    if (capacity <= 0) return 0;
    const size_t whole = sourceLength + 1;
    return whole < static_cast<size_t>(capacity) ? static_cast<INT>(whole) : capacity;
  }
  return capacity > 0 && capacity < count ? capacity : count;
}

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

LPWSTR CopyStr2Unicode(LPWSTR dst, LPCSTR src, INT count, INT capacity) {
  if (dst == nullptr) return dst;
  if (src == nullptr) src = "";
  const size_t length = std::strlen(src);
  const INT n = Bound(count, length, capacity);
  if (n <= 0) return dst;
  // What fits is written even when the whole source does not (the conversion then fails).
  MultiByteToWideChar(CP_ACP, 0, src, static_cast<int>(length + 1), dst, n);
  dst[n - 1] = 0;
  return dst;
}

LPSTR CopyUnicode2Str(LPSTR dst, LPCWSTR src, INT count, INT capacity) {
  if (dst == nullptr) return dst;
  static const WCHAR kEmpty[1] = {0};
  if (src == nullptr) src = kEmpty;
  const size_t length = WideLength(src);
  const INT n = Bound(count, length, capacity);
  if (n <= 0) return dst;
  WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(length + 1), dst, n, nullptr, nullptr);
  dst[n - 1] = 0;
  return dst;
}

void CopyStringA(LPSTR dst, LPCSTR src, INT size) {
  if (dst == nullptr || size <= 0) return;
  INT i = 0;
  if (src != nullptr)
    for (; i < size - 1 && src[i] != 0; ++i) dst[i] = src[i];
  for (; i < size; ++i) dst[i] = 0;
}
