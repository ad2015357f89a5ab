// ANSI (code page 1252) text for the A forms of the file, temporary-file and process functions.
#include <cstring>

#include "platform/base/strings.h"
#include "platform/kernel/internal/file_object.h"

namespace velq::plat {

std::u16string AnsiToWide(const char* s) {
  std::u16string out;
  if (!s || !*s) return out;
  int len = static_cast<int>(std::strlen(s));
  // The first call only measures. Because the length is explicit, the count leaves out the
  // terminator: "abc" gives 3, and no stray null ends up inside the string.
  int n = MultiByteToWideChar(CP_ACP, 0, s, len, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s, len, out.data(), n);
  return out;
}

std::string WideToAnsi(std::u16string_view s) {
  std::string out;
  if (s.empty()) return out;
  // A view need not be null-terminated, so its own length bounds the read. A failed conversion
  // returns the same empty string as empty input.
  int len = static_cast<int>(s.size());
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, s.data(), len, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace velq::plat
