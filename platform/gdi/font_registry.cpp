// The font registry: the scan of the fonts root, enumeration, and the lookup of a face by name.
#include "platform/gdi/internal/font_registry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/base/strings.h"

namespace velq::plat::gdi {
namespace {

// Builds the process-wide list of font faces on the first call of Registry and answers lookups
// from it. The scan has Walk collect the paths and keeps only the keys of each face; Open reads
// the whole file later, when a lookup picks the face, and stores the result in the entry. Entries
// are shared between threads, so the query functions call Registry first and then hold its lock
// while they read or open entries.
constexpr int kMaxDepth = 16;

// The minimum of five characters asks for a name before the extension: "a.TTF" passes, ".ttf"
// alone does not.
bool IsFontFileName(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".ttf" || ext == ".ttc";
}

// Every font file below dir, in name order; symbolic links to folders are not followed.
void Walk(const std::string& dir, int depth, std::vector<std::string>& files) {
  // The root is depth 0, so folders up to 16 levels below it are read and deeper ones are skipped
  // silently.
  if (depth > kMaxDepth) return;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  // Closed before the recursion, so a deep tree holds one directory handle at a time.
  closedir(d);
  // readdir gives no fixed order. Sorting keeps the registration order stable, and that order
  // decides ties in FindFontFace.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string path = dir + "/" + n;
    struct stat st {};
    // lstat reports a link as a link, so a linked folder never reaches the recursion. A link with
    // a font name is followed by stat below and kept only when it leads to a regular file.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Walk(path, depth + 1, files);
    } else if (IsFontFileName(n) &&
               (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))) {
      files.push_back(path);
    }
  }
}

bool SameText(const std::u16string& a, LPCWSTR b) { return lstrcmpiW(a.c_str(), b) == 0; }

// Opens a registry face on first use; the face must still read as it did when it was filed.
TrueTypeFaceRef Open(RegistryFace& f) {
  if (f.opened) return f.opened;
  FontFileBytes bytes = ReadFontFile(f.info.path);
  if (!bytes) return nullptr;
  TrueTypeFaceRef face = OpenTrueTypeFace(bytes, f.info.keys.faceIndex);
  if (!face) return nullptr;
  const IFIMETRICS* ifi = TrueTypeFaceMetrics(face);
  const auto* base = reinterpret_cast<const BYTE*>(ifi);
  // The name fields of IFIMETRICS are byte offsets from the start of the structure, hence the BYTE
  // pointer.
  const std::u16string family(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFamilyName));
  const std::u16string full(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFaceName));
  // The keys date from the scan and the file may have been replaced since; a face with other names
  // must not be returned under the old ones.
  if (family != f.info.keys.family || full != f.info.keys.fullName) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  f.opened = face;
  return face;
}

// Changes when the added fonts change, so a value kept from RegistryGeneration shows whether
// results derived from the registry are out of date.
std::atomic<uint64_t> g_generation{1};

}  // namespace

uint64_t RegistryGeneration() { return g_generation.load(); }
void BumpRegistryGeneration() { g_generation.fetch_add(1); }

// Unlike EnumerateFonts, this puts added faces first and includes the hidden ones, with their
// flag.
std::vector<RegistryEntry> AllRegistryFaces() {
  FontRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  std::vector<RegistryEntry> out;
  for (const auto& [key, added] : r.added)
    for (const RegistryFace& f : added.faces) out.push_back(RegistryEntry{f.info, f.hidden});
  for (const RegistryFace& f : r.system) out.push_back(RegistryEntry{f.info, false});
  return out;
}

TrueTypeFaceRef OpenRegistryFace(const RegisteredFont& info) {
  FontRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  // The caller passes a copy of the entry, so the match goes by origin, path and face index rather
  // than by address. The index tells apart the faces of one collection.
  auto same = [&](const RegistryFace& f) {
    return f.info.added == info.added && f.info.path == info.path && f.info.keys.faceIndex == info.keys.faceIndex;
  };
  for (auto& [key, added] : r.added)
    for (RegistryFace& f : added.faces)
      if (same(f)) return Open(f);
  for (RegistryFace& f : r.system)
    if (same(f)) return Open(f);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

FontRegistry& Registry() {
  static FontRegistry* registry = new FontRegistry;  // kept for the life of the process
  static std::once_flag scan;
  std::call_once(scan, [] {
    std::vector<RegisteredFont> found;
    // An exception leaving call_once would leave the flag unset and repeat the scan on the next
    // call; catching it settles for an empty system list.
    try {
      found = ScanFontFolder(FontsRoot());
    } catch (...) {
      found.clear();
    }
    std::lock_guard<std::mutex> hold(registry->lock);
    for (RegisteredFont& f : found) registry->system.push_back(RegistryFace{std::move(f), false, nullptr});
    registry->scanned = true;
  });
  return *registry;
}

// Works on the text alone and resolves no symbolic links. "/a/./b//../c" gives the parts a and b,
// ".." drops b, and the result is "/a/c". A ".." at the root is ignored.
std::string AbsolutePath(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[4096];
    full = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + full;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= full.size()) {
    size_t next = full.find('/', pos);
    if (next == std::string::npos) next = full.size();
    const std::string part = full.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace velq::plat::gdi

namespace velq::plat {

using namespace gdi;

std::string FontsRoot() {
  const char* v = std::getenv("VELQ_FONTS_DIR");
  // A variable that is set but empty counts as unset. Trailing slashes are cut, but a root of "/"
  // stays as it is.
  std::string root = (v && *v) ? v : "/usr/share/fonts";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::vector<RegisteredFont> ScanFontFolder(const std::string& root) try {
  std::vector<std::string> files;
  Walk(root, 0, files);
  std::vector<RegisteredFont> out;
  for (const std::string& path : files) {
    FontFileBytes bytes = ReadFontFileTables(path);
    std::vector<FontFaceKeys> faces;
    // A file that cannot be read or described is passed over and the scan goes on with the next.
    if (!bytes || !DescribeFontFile(bytes, faces)) continue;
    for (FontFaceKeys& k : faces) out.push_back(RegisteredFont{std::move(k), path, false});
  }
  return out;
} catch (...) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return {};
}

std::vector<RegisteredFont> EnumerateFonts() try {
  FontRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  std::vector<RegisteredFont> out;
  for (const RegistryFace& f : r.system) out.push_back(f.info);
  for (const auto& [name, added] : r.added)
    for (const RegistryFace& f : added.faces)
      if (!f.hidden) out.push_back(f.info);
  return out;
} catch (...) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return {};
}

TrueTypeFaceRef FindFontFace(LPCWSTR name, LONG weight, bool italic) try {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  FontRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  // These pointers lead into the registry's own vectors and are valid only while the lock is held.
  // Added faces go in first.
  std::vector<RegistryFace*> faces;
  for (auto& [key, added] : r.added)
    for (RegistryFace& f : added.faces) faces.push_back(&f);
  for (RegistryFace& f : r.system) faces.push_back(&f);

  const LONG want = weight > 0 ? weight : 400;
  RegistryFace* best = nullptr;
  long bestScore = 0;
  for (RegistryFace* f : faces) {
    if (!SameText(f->info.keys.family, name)) continue;
    // A wrong slant outweighs ordinary weight differences: for 700 upright, a 400 upright face
    // scores 300 and a 700 italic one 10000, so the upright face wins.
    const long score = std::labs(long(f->info.keys.weight) - want) + (f->info.keys.italic != italic ? 10000 : 0);
    // The strict comparison keeps the earlier face on a tie, so an added face beats a scanned one
    // only when their scores are equal.
    if (!best || score < bestScore) {
      best = f;
      bestScore = score;
    }
  }
  // Full names are tried only when no family matched; weight and italic play no part here and the
  // first match is taken.
  if (!best)
    for (RegistryFace* f : faces)
      if (SameText(f->info.keys.fullName, name)) return Open(*f);
  if (!best) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return Open(*best);
} catch (...) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

}  // namespace velq::plat
