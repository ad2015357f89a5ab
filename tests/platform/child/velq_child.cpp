// A child program for the process tests.
//   velq_child report <file> [args...]   write what the child sees to <file>, exit 0
//   velq_child exit <code>               exit with <code>
//   velq_child sleep <ms>                sleep, then exit 0
//   velq_child signal <n>                raise signal n
// The report holds one "key=value" per line: cmdline (GetCommandLineW, UTF-8), cmdlineA
// (GetCommandLineA, code page 1252), argc, one argv per argument, fds (the descriptors open at
// start, ascending), cwd, and probe (VELQ_CHILD_PROBE).
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
#include "platform/kernel/process.h"

namespace {

std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return fds;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  return fds;
}

int Report(int argc, char** argv) {
  std::vector<int> fds = OpenDescriptors();  // before the report file is opened
  std::string text = "cmdline=" + velq::plat::ToUtf8(GetCommandLineW()) + "\n";
  text += std::string("cmdlineA=") + GetCommandLineA() + "\n";
  text += "argc=" + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) text += std::string("argv=") + argv[i] + "\n";
  text += "fds=";
  for (size_t i = 0; i < fds.size(); ++i) text += (i ? "," : "") + std::to_string(fds[i]);
  text += "\n";
  char cwd[4096];
  text += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
  const char* probe = std::getenv("VELQ_CHILD_PROBE");
  text += std::string("probe=") + (probe ? probe : "") + "\n";
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  if (mode == "report") return Report(argc, argv);
  if (mode == "exit") return std::atoi(argv[2]);
  if (mode == "sleep") {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000u);
    return 0;
  }
  if (mode == "signal") {
    raise(std::atoi(argv[2]));
    return 0;
  }
  return 64;
}
