// Fonts added at run time (AddFontResource, RemoveFontResource) and the layer's font resource
// files (CreateScalableFontResource). A resource file is three lines of text:
//   VELQFONTRES 1
//   hidden 0|1
//   file <absolute path of the font file, UTF-8>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/base/internal/text.h"
#include "platform/base/strings.h"
#include "platform/gdi/internal/font_registry.h"

namespace velq::plat::gdi {
namespace {

// Keeps counted registrations of fonts added by the process, and writes and reads the small text
// files that can stand for a font. The exported calls turn their arguments into native paths and
// run the work inside Guard. AddFont and RemoveFont meet in the registry's added map, keyed by the
// absolute form of the name given, so a font added through a resource file is removed by the
// resource file's name. CreateResource writes the format that ParseResourceFile accepts.
constexpr char kMagic[] = "VELQFONTRES 1\n";
// Applied by both the writer and the parser, so CreateResource refuses to make a file that AddFont
// would reject for its size.
constexpr size_t kMaxResourceFile = 8192;

template <typename R>
R Fail(R value, DWORD error) {
  SetLastError(error);
  return value;
}

// NULL becomes an empty string, which the callers reject as a missing name or, for the current
// path, take as not given.
std::string WideArg(LPCWSTR s) { return s ? NativePath(s) : std::string(); }

// The ANSI argument as a wide string; false when it does not convert.
bool AnsiArg(LPCSTR s, std::u16string& out) {
  out.clear();
  // NULL also succeeds with empty text, so a caller that must tell it from "" tests the pointer
  // itself.
  if (!s) return true;
  // A length of -1 makes the count include the terminating null: "ab" gives 3, and pop_back below
  // brings the string back to 2.
  const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n) != n) return false;
  out.pop_back();
  return true;
}

struct ResourceFile {
  bool hidden = false;
  std::string fontPath;
};

bool IsResourceFile(const std::vector<BYTE>& bytes) {
  // The size is taken less one to leave out the literal's null, so 14 bytes are compared.
  return bytes.size() >= sizeof kMagic - 1 && std::memcmp(bytes.data(), kMagic, sizeof kMagic - 1) == 0;
}

bool ParseResourceFile(const std::vector<BYTE>& bytes, ResourceFile& out) {
  if (bytes.size() > kMaxResourceFile || !IsResourceFile(bytes)) return false;
  const std::string text(bytes.begin(), bytes.end());
  // A null byte would end the path early once it is passed on as a C string.
  if (text.find('\0') != std::string::npos) return false;
  size_t at = sizeof kMagic - 1;
  // Takes the text up to the next newline and moves at past it; a last line without a newline
  // fails.
  auto line = [&](std::string& l) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    l = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string hidden, file;
  // After the two lines, at must stand at the end of the text, so trailing data makes the file
  // invalid.
  if (!line(hidden) || !line(file) || at != text.size()) return false;
  if (hidden != "hidden 0" && hidden != "hidden 1") return false;
  // Seven characters are "file ", the slash and at least one more, as in "file /a".
  if (file.size() < 7 || file.compare(0, 5, "file ") != 0 || file[5] != '/') return false;
  out.hidden = hidden == "hidden 1";
  out.fontPath = file.substr(5);
  return true;
}

int AddFont(const std::string& name) {
  if (name.empty()) return Fail(0, ERROR_INVALID_PARAMETER);
  const std::string key = AbsolutePath(name);
  FontRegistry& r = Registry();
  {
    // A name already present only gains a count and its file is not read again. The lock is
    // dropped after this check so that file reading does not hold up other threads.
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.added.find(key);
    if (it != r.added.end()) {
      ++it->second.count;
      return static_cast<int>(it->second.faces.size());
    }
  }

  FontFileBytes bytes = ReadFontFile(key);
  if (!bytes) return 0;
  std::string fontPath = key;
  bool hidden = false;
  // Followed one level only: the file named inside is treated as a font, even if it is itself a
  // resource file.
  if (IsResourceFile(*bytes)) {
    ResourceFile res;
    if (!ParseResourceFile(*bytes, res)) return Fail(0, ERROR_INVALID_DATA);
    fontPath = AbsolutePath(res.fontPath);
    hidden = res.hidden;
    bytes = ReadFontFile(fontPath);
    if (!bytes) return 0;
  }
  std::vector<FontFaceKeys> keys;
  if (!DescribeFontFile(bytes, keys) || keys.empty()) return 0;
  AddedFont added;
  added.count = 1;
  for (FontFaceKeys& k : keys) {
    // Every face is opened before the registry is touched, so a failure on a later face of a
    // collection registers none of them. These faces also need no further read at lookup.
    TrueTypeFaceRef face = OpenTrueTypeFace(bytes, k.faceIndex);
    if (!face) return 0;
    added.faces.push_back(RegistryFace{RegisteredFont{std::move(k), fontPath, true}, hidden, face});
  }
  std::lock_guard<std::mutex> hold(r.lock);
  // The map is looked up again because the lock was released while reading. If the name is there
  // by now, its entry stays and the faces opened here are dropped.
  auto [it, fresh] = r.added.emplace(key, std::move(added));
  if (!fresh) ++it->second.count;  // another thread added the same name meanwhile
  BumpRegistryGeneration();
  return static_cast<int>(it->second.faces.size());
}

BOOL RemoveFont(const std::string& name) {
  if (name.empty()) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  FontRegistry& r = Registry();
  AddedFont gone;  // released outside the lock
  // Declared after gone, so it is destroyed first: the lock is free before the faces are released.
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.added.find(AbsolutePath(name));
  if (it == r.added.end()) return Fail<BOOL>(FALSE, ERROR_FILE_NOT_FOUND);
  // A name added twice goes from 2 to 1 here and keeps its faces; the second removal reaches 0 and
  // takes the entry out.
  if (--it->second.count == 0) {
    gone = std::move(it->second);
    r.added.erase(it);
    BumpRegistryGeneration();
  }
  return TRUE;
}

BOOL CreateResource(DWORD hidden, const std::string& res, const std::string& fontFile, const std::string& current) {
  if (res.empty() || fontFile.empty()) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  std::string font = fontFile;
  // Only joins the two; if current is itself relative, AbsolutePath completes it from the working
  // folder.
  if (font[0] != '/' && !current.empty()) font = current + "/" + font;
  font = AbsolutePath(font);
  // The format ends the path at a newline, so a path containing one could not be read back.
  if (font.find('\n') != std::string::npos) return Fail<BOOL>(FALSE, ERROR_INVALID_NAME);
  FontFileBytes bytes = ReadFontFile(font);
  if (!bytes) return FALSE;
  // A resource file is refused as the target because AddFont does not follow a second one.
  if (IsResourceFile(*bytes) || CheckFontFile(bytes) == 0) return Fail<BOOL>(FALSE, ERROR_INVALID_DATA);

  const std::string text = std::string(kMagic) + (hidden ? "hidden 1\n" : "hidden 0\n") + "file " + font + "\n";
  if (text.size() > kMaxResourceFile) return Fail<BOOL>(FALSE, ERROR_FILENAME_EXCED_RANGE);
  const int fd = open(res.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST || errno == ELOOP) return Fail<BOOL>(FALSE, ERROR_FILE_EXISTS);
    return Fail<BOOL>(FALSE, errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
  }
  size_t done = 0;
  // write may take only part of the data, so the loop continues from done; an interrupted call is
  // simply repeated.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == text.size() && fsync(fd) == 0;
  close(fd);
  if (!ok) {
    // O_EXCL guarantees that this call created the file. Leaving the partial one would make a
    // retry fail with ERROR_FILE_EXISTS.
    unlink(res.c_str());
    return Fail<BOOL>(FALSE, ERROR_WRITE_FAULT);
  }
  return TRUE;
}

template <typename R, typename F>
R Guard(R failValue, F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return failValue;
}

}  // namespace
}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int AddFontResourceW(LPCWSTR lpFileName) {
  return Guard(0, [&] { return AddFont(WideArg(lpFileName)); });
}

PLATFORM_API int AddFontResourceA(LPCSTR lpFileName) {
  return Guard(0, [&] {
    std::u16string w;
    if (!AnsiArg(lpFileName, w)) return Fail(0, ERROR_INVALID_PARAMETER);
    // The pointer is tested again because AnsiArg reports NULL as an empty string; AddFont then
    // rejects the empty name.
    return AddFont(lpFileName ? NativePath(w.c_str()) : std::string());
  });
}

PLATFORM_API BOOL RemoveFontResourceW(LPCWSTR lpFileName) {
  return Guard<BOOL>(FALSE, [&] { return RemoveFont(WideArg(lpFileName)); });
}

PLATFORM_API BOOL RemoveFontResourceA(LPCSTR lpFileName) {
  return Guard<BOOL>(FALSE, [&] {
    std::u16string w;
    if (!AnsiArg(lpFileName, w)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    return RemoveFont(lpFileName ? NativePath(w.c_str()) : std::string());
  });
}

PLATFORM_API BOOL CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFontRes, LPCWSTR lpszFontFile,
                                              LPCWSTR lpszCurrentPath) {
  return Guard<BOOL>(FALSE, [&] {
    return CreateResource(fdwHidden, WideArg(lpszFontRes), WideArg(lpszFontFile), WideArg(lpszCurrentPath));
  });
}

PLATFORM_API BOOL CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFontRes, LPCSTR lpszFontFile,
                                              LPCSTR lpszCurrentPath) {
  return Guard<BOOL>(FALSE, [&] {
    std::u16string res, file, cur;
    if (!AnsiArg(lpszFontRes, res) || !AnsiArg(lpszFontFile, file) || !AnsiArg(lpszCurrentPath, cur))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // A NULL current path must arrive as an empty string, which makes CreateResource use the
    // working folder.
    return CreateResource(fdwHidden, NativePath(res.c_str()), NativePath(file.c_str()),
                          lpszCurrentPath ? NativePath(cur.c_str()) : std::string());
  });
}
