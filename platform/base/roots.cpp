/*
 * Works out the layer's folders from the environment on each call, with nothing cached, so a
 * changed variable takes effect at once. The system, spool and registry roots fall back to
 * subfolders of HomeRoot, while TempRoot has its own per-user default.
 */
#include "platform/base/internal/roots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velq::plat {

namespace {
std::string Env(const char* name) {
  // A variable set to an empty string counts as unset, so the default applies.
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}
std::string Trim(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

std::string HomeRoot() {
  std::string v = Env("VELQ_HOME");
  if (!v.empty()) return Trim(v);
  std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty()) return Trim(xdg) + "/velq";
  std::string home = Env("HOME");
  if (home.empty()) home = "/tmp";
  return Trim(home) + "/.local/share/velq";
}

std::string SystemRoot() {
  std::string v = Env("VELQ_SYSTEM_DIR");
  return v.empty() ? HomeRoot() + "/system" : Trim(v);
}

std::string SpoolRoot() {
  std::string v = Env("VELQ_SPOOL_ROOT");
  return v.empty() ? HomeRoot() + "/spool" : Trim(v);
}

std::string RegistryRoot() {
  std::string v = Env("VELQ_REGISTRY_ROOT");
  return v.empty() ? HomeRoot() + "/registry" : Trim(v);
}

std::string TempRoot() {
  std::string v = Env("VELQ_TEMP_DIR");
  return v.empty() ? "/tmp/velq-" + std::to_string(static_cast<unsigned>(getuid())) : Trim(v);
}

bool MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string cur;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    // Each prefix is created in turn: "/a/b" gives "", which is skipped, then "/a" and "/a/b".
    cur = path.substr(0, next);
    pos = next + 1;
    if (cur.empty()) continue;
    if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also arises for a plain file, so the final check requires a folder.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velq::plat
