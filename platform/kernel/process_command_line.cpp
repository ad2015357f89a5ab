// Command-line splitting and quoting, and GetCommandLineW/A.
//
// A parent on this layer hands the child its command line in VELQ_COMMAND_LINE next to the argv it
// split from it. The child takes the variable only when it splits into exactly its own argv, so a
// value inherited by a process started by other means is never mistaken for its command line;
// otherwise the command line is the argv joined with the platform's quoting.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
#include "platform/kernel/internal/command_line.h"
#include "platform/kernel/internal/file_object.h"
#include "platform/kernel/process.h"

namespace velq::plat {

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return args;
  // The program: quotes group, backslashes are literal.
  std::u16string program;
  bool quoted = false;
  for (; i < n && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == u'"') quoted = !quoted;
    else program.push_back(line[i]);
  }
  args.push_back(std::move(program));
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) break;
    std::u16string arg;
    quoted = false;
    while (i < n) {
      size_t slashes = 0;
      while (i < n && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      if (i < n && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
          arg.push_back(u'"');
        } else if (quoted && i + 1 < n && line[i + 1] == u'"') {
          arg.push_back(u'"');  // a doubled quote inside a quoted part
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      arg.append(slashes, u'\\');
      if (i == n || (!quoted && IsBlank(line[i]))) break;
      arg.push_back(line[i]);
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& args) {
  std::u16string line;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::u16string& a = args[k];
    if (k > 0) line.push_back(u' ');
    bool plain = !a.empty() && a.find_first_of(u" \t\"") == std::u16string::npos;
    if (plain) {
      line += a;
      continue;
    }
    line.push_back(u'"');
    if (k == 0) {
      // The program's token knows no escapes: a quote in it cannot be expressed and is left out.
      for (char16_t c : a)
        if (c != u'"') line.push_back(c);
    } else {
      size_t slashes = 0;
      for (char16_t c : a) {
        if (c == u'\\') {
          ++slashes;
          continue;
        }
        line.append(c == u'"' ? 2 * slashes + 1 : slashes, u'\\');
        slashes = 0;
        line.push_back(c);
      }
      line.append(2 * slashes, u'\\');  // before the closing quote
    }
    line.push_back(u'"');
  }
  return line;
}

}  // namespace velq::plat

namespace {

int gArgc = 0;
char** gArgv = nullptr;

// The C library hands the arguments to the initialisers of every loaded object.
void CaptureArguments(int argc, char** argv, char**) {
  gArgc = argc;
  gArgv = argv;
}
__attribute__((section(".init_array"), used)) void (*gCaptureArguments)(int, char**, char**) = &CaptureArguments;

std::vector<std::u16string> ProgramArguments() {
  std::vector<std::u16string> args;
  if (gArgv) {
    for (int i = 0; i < gArgc && gArgv[i]; ++i) args.push_back(velq::plat::FromUtf8(gArgv[i]));
    return args;
  }
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return args;
  std::string bytes;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(velq::plat::FromUtf8(std::string_view(bytes).substr(start, end - start)));
    start = end + 1;
  }
  return args;
}

bool gHanded = false;  // the command line came from a parent on this layer

std::u16string* BuildCommandLine() {
  std::vector<std::u16string> args = ProgramArguments();
  if (const char* handed = std::getenv(velq::plat::kCommandLineVariable)) {
    std::u16string line = velq::plat::FromUtf8(handed);
    std::vector<std::u16string> split = velq::plat::SplitCommandLine(line);
    if (split == args || (split.empty() && args.size() <= 1)) {
      gHanded = true;
      return new std::u16string(std::move(line));
    }
  }
  return new std::u16string(velq::plat::JoinCommandLine(args));
}

std::u16string& CommandLine() {
  static std::u16string* line = BuildCommandLine();  // kept for the life of the process
  return *line;
}

// The show command the parent handed beside the command line; only with a handed command line,
// so a value inherited by a process started by other means is never taken.
bool HandedShowCommand(WORD* show) {
  CommandLine();
  if (!gHanded) return false;
  const char* v = std::getenv(velq::plat::kShowWindowVariable);
  if (v == nullptr || *v == 0) return false;
  unsigned long n = 0;
  for (const char* p = v; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + static_cast<unsigned long>(*p - '0');
    if (n > 0xFFFF) return false;
  }
  *show = static_cast<WORD>(n);
  return true;
}

template <typename StartupInfo>
void FillStartupInfo(StartupInfo* si) {
  if (si == nullptr) return;
  *si = StartupInfo{};
  si->cb = sizeof *si;
  WORD show = 0;
  try {
    if (HandedShowCommand(&show)) {
      si->dwFlags = STARTF_USESHOWWINDOW;
      si->wShowWindow = show;
    }
  } catch (...) {
  }
}

}  // namespace

PLATFORM_API LPWSTR GetCommandLineW(void) {
  try {
    return CommandLine().data();
  } catch (...) {
    static char16_t empty[1] = {0};
    return empty;
  }
}

PLATFORM_API LPSTR GetCommandLineA(void) {
  try {
    static std::string* line = new std::string(velq::plat::WideToAnsi(CommandLine()));
    return line->data();
  } catch (...) {
    static char empty[1] = {0};
    return empty;
  }
}

PLATFORM_API void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) { FillStartupInfo(lpStartupInfo); }

PLATFORM_API void GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) { FillStartupInfo(lpStartupInfo); }
