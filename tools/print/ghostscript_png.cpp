// Rendering PNG pages with Ghostscript.
#include "tools/print/ghostscript_png.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs gs as a child process and collects the pages it wrote. RenderPngPages clears old pages,
// spawns gs with this environment, waits for it and then lists the new files; on failure the list
// stays empty.
extern char** environ;

namespace velq::print {
namespace {

std::string PagePath(const std::string& prefix, int n) { return prefix + "-" + std::to_string(n) + ".png"; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool RenderPngPages(const std::string& stream, const std::string& prefix, int dpi, std::vector<std::string>* files,
                    std::string* error) {
  files->clear();
  // Stops at the first missing number. The listing at the end scans the same way, so after a run
  // of five pages a run of two would otherwise report pages 3 to 5 as its own.
  for (int n = 1; Exists(PagePath(prefix, n)); ++n) unlink(PagePath(prefix, n).c_str());

  std::vector<std::string> args = {"gs",
                                   "-q",
                                   "-dSAFER",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-sDEVICE=png16m",
                                   "-r" + std::to_string(dpi),
                                   "-sOutputFile=" + prefix + "-%d.png",
                                   "--",
                                   stream};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
  const int rc = posix_spawnp(&pid, "gs", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    *error = std::string("cannot run gs: ") + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while gs still runs; only then is it repeated.
    if (errno != EINTR) {
      *error = std::string("waiting for gs: ") + std::strerror(errno);
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "gs failed (" +
             (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ") on " +
             stream;
    return false;
  }
  for (int n = 1; Exists(PagePath(prefix, n)); ++n) files->push_back(PagePath(prefix, n));
  return true;
}

}  // namespace velq::print
