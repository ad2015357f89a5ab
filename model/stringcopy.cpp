// The three string copiers shared by the modules.
#include <cstring>

#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/base/strings.h"

namespace {

// The number of elements to write: count, or the whole source with its NUL when count is 0 or
// less, held to the capacity. *cut tells that the capacity held it.
INT Bound(INT count, size_t sourceLength, INT capacity, bool* cut) {
  const size_t wanted = count > 0 ? static_cast<size_t>(count) : sourceLength + 1;
  *cut = wanted > static_cast<size_t>(capacity);
  return *cut ? capacity : static_cast<INT>(wanted);
}

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// A copy the capacity cut short is reported as a failure: NULL, ERROR_INSUFFICIENT_BUFFER.
template <typename T>
T* Answer(T* dst, bool cut) {
  if (!cut) return dst;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nullptr;
}

}  // namespace

LPWSTR CopyStr2Unicode(LPWSTR dst, LPCSTR src, INT count, INT capacity) {
  if (dst == nullptr || capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (src == nullptr) src = "";
  const size_t length = std::strlen(src);
  bool cut = false;
  const INT n = Bound(count, length, capacity, &cut);
  // What fits is written even when the whole source does not (the conversion then fails).
  MultiByteToWideChar(CP_ACP, 0, src, static_cast<int>(length + 1), dst, n);
  dst[n - 1] = 0;
  return Answer(dst, cut);
}

LPSTR CopyUnicode2Str(LPSTR dst, LPCWSTR src, INT count, INT capacity) {
  if (dst == nullptr || capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static const WCHAR kEmpty[1] = {0};
  if (src == nullptr) src = kEmpty;
  const size_t length = WideLength(src);
  bool cut = false;
  const INT n = Bound(count, length, capacity, &cut);
  WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(length + 1), dst, n, nullptr, nullptr);
  dst[n - 1] = 0;
  return Answer(dst, cut);
}

void CopyStringA(LPSTR dst, LPCSTR src, INT size) {
  if (dst == nullptr || size <= 0) return;
  INT i = 0;
  if (src != nullptr)
    for (; i < size - 1 && src[i] != 0; ++i) dst[i] = src[i];
  for (; i < size; ++i) dst[i] = 0;
}
