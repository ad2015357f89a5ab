// What the recording test modules share: a trace file that both append to, one line per call, so
// that the test sees the driver's calls and the document events in the order they came; and the
// test's script, which tells a module how to answer.
//
//   VELQ_GDI_TRACE   the trace file (no trace when unset)
//   VELQ_GDI_SCRIPT  "key=value;key=value..." (keys "drv.*" for the driver, "ui.*" for the
//                    printer interface DLL)
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/base/devmode.h"

namespace gdimod {

__attribute__((format(printf, 1, 2))) inline void Trace(const char* fmt, ...) {
  const char* path = getenv("VELQ_GDI_TRACE");
  if (!path || !*path) return;
  char line[8192];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
  line[n++] = '\n';
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t w = write(fd, line, static_cast<size_t>(n));
  (void)w;
  close(fd);
}

// The script's value for key, or "" when it has none.
inline std::string Script(const std::string& key) {
  const char* s = getenv("VELQ_GDI_SCRIPT");
  if (!s) return {};
  const std::string all(s);
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(pos, end - pos);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && item.compare(0, eq, key) == 0) return item.substr(eq + 1);
    pos = end + 1;
  }
  return {};
}

// ASCII text of a UTF-16 string (other characters as '?').
inline std::string Ascii(const char16_t* s, size_t max = 260) {
  std::string out;
  if (!s) return "NULL";
  for (size_t i = 0; i < max && s[i]; ++i) out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
  return out;
}

// UTF-16 of an ASCII string.
inline std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The whole content of a file, or "" when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
  std::string data;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return data;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  close(fd);
  return data;
}

// A DEVMODE's tag in the trace: its device name, or NULL.
inline std::string Tag(const DEVMODEW* dm) { return dm ? Ascii(dm->dmDeviceName, CCHDEVICENAME) : "NULL"; }

}  // namespace gdimod
