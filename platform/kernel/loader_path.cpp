// Module name resolution: the calling module's directory and names matched without regard to
// case.
#include "platform/kernel/internal/loader_path.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"

namespace velq::plat {

namespace {

// Folds one UTF-16 unit to upper case for the letters of code page 1252: 0xE9 becomes 0xC9. 0xF7
// is left out of the range because it is the division sign, not a letter. 0xFF needs its own case,
// since taking 0x20 from it would give 0xDF, an unrelated letter.
char16_t FoldChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c == 0x161 || c == 0x153 || c == 0x17E) return static_cast<char16_t>(c - 1);  // s, oe, z caron
  return c;
}

// The load address of the object that contains this code, looked up once and then reused.
// CallerDirectory compares against it to recognise calls that come from the platform itself.
const void* PlatformBase() {
  static const void* base = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void*>(&PlatformBase), &info) ? info.dli_fbase : nullptr;
  }();
  return base;
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    // ERANGE means that the buffer was too small, so it doubles and tries again; any other error,
    // or a buffer already past 1 MiB, settles for the root.
    if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace

std::string ProgramPath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    // readlink neither terminates the text nor reports truncation, so a result that fills the
    // whole buffer may be cut off and is read again with twice the room.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string CallerDirectory(const void* address) {
  if (address) {
    Dl_info info{};
    struct link_map* map = nullptr;
    // The main program has an empty l_name, and an address inside the platform says nothing about
    // the real caller; both fall through to the program's own directory.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map &&
        info.dli_fbase != PlatformBase() && map->l_name && map->l_name[0]) {
      std::string file = map->l_name;
      if (file[0] != '/') file = CurrentDirectory() + "/" + file;
      return DirectoryOf(file);
    }
  }
  std::string program = ProgramPath();
  return program.empty() ? CurrentDirectory() : DirectoryOf(program);
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = FoldChar(c);
  return out;
}

bool SameNameIgnoringCase(std::string_view utf8a, std::string_view utf8b) {
  if (utf8a == utf8b) return true;
  return FoldName(FromUtf8(utf8a)) == FoldName(FromUtf8(utf8b));
}

// Only a bare name is completed: "foo" becomes "foo.DLL", "foo." becomes "foo", and "foo.bar"
// stays. A name of just "." ends up empty, which LoadModuleFrom rejects.
std::string ModuleNameToNative(LPCWSTR name, bool* bare) {
  std::string p = NativePath(name);
  bool isBare = p.find('/') == std::string::npos;
  if (isBare && !p.empty()) {
    if (p.back() == '.')
      p.pop_back();
    else if (p.find('.') == std::string::npos)
      p += ".DLL";
  }
  if (bare) *bare = isBare;
  return p;
}

DWORD ResolveModuleFile(const std::string& baseDir, const std::string& nativeName, std::string* out) {
  std::string cur;  // the path so far, "" standing for the root
  if (nativeName.empty() || nativeName[0] != '/') {
    cur = baseDir;
    while (!cur.empty() && cur.back() == '/') cur.pop_back();
  }
  size_t pos = 0;
  while (pos <= nativeName.size()) {
    size_t end = nativeName.find('/', pos);
    if (end == std::string::npos) end = nativeName.size();
    std::string comp = nativeName.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty() || comp == ".") continue;
    // ".." is taken off the text of the path, so after a symbolic link it leads back to the link's
    // parent, not the target's.
    if (comp == "..") {
      size_t cut = cur.find_last_of('/');
      cur = cut == std::string::npos ? std::string() : cur.substr(0, cut);
      continue;
    }
    // An exact spelling wins; the directory is searched only when that does not exist. With "/app"
    // as base, "bin/x.dll" can thus resolve to "/app/Bin/X.dll".
    std::string exact = cur + "/" + comp;
    struct stat st{};
    if (stat(exact.c_str(), &st) == 0) {
      cur = exact;
      continue;
    }
    if (errno != ENOENT) return ERROR_MOD_NOT_FOUND;
    DIR* dir = opendir(cur.empty() ? "/" : cur.c_str());
    if (!dir) return ERROR_MOD_NOT_FOUND;
    std::string best;
    while (struct dirent* e = readdir(dir)) {
      std::string_view entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      // Of several names that differ only in case, the smallest in byte order is taken, so the
      // result does not depend on the order readdir gives.
      if (SameNameIgnoringCase(entry, comp) && (best.empty() || entry < best)) best = entry;
    }
    closedir(dir);
    if (best.empty()) return ERROR_MOD_NOT_FOUND;
    cur += "/" + best;
  }
  struct stat st{};
  if (cur.empty() || stat(cur.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_MOD_NOT_FOUND;
  *out = cur;
  return ERROR_SUCCESS;
}

}  // namespace velq::plat
