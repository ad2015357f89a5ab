/*
 * Checks the platform layer's file calls against real files, with POSIX calls such as stat,
 * readlink and rename as the independent witness. Most tests work in a ScratchDir of their own,
 * act through Open or a direct CreateFile call, and then compare the handle, the last error and
 * what is on disk. Expected outcomes that differ in a few values stand in tables that a loop runs
 * through. Last error is thread-wide state that a later call may overwrite, so it is read straight
 * after the call under test. Some tests also change process-wide state, the umask, a resource
 * limit or a signal action, and put it back before going on.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "tests/support/scratch_dir.h"

using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

namespace {

// Put into the last error and the output counts before a call, so that an expected 0 or
// ERROR_SUCCESS proves the call stored it and is not a leftover.
constexpr DWORD kGarbage = 0xDEADBEEFu;

// The result is a temporary, so its c_str() is good only until the end of the full expression; the
// callers use it inside the call itself.
std::u16string W(const std::string& s) { return velq::plat::FromUtf8(s); }

bool Exists(const std::string& path) {
  // lstat does not follow links, so a dangling symbolic link counts as existing. Any failure of
  // lstat, not just a missing name, gives false.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Returns the raw handle and leaves the last error as CreateFileW set it, so callers can check
// both. The caller closes the handle.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(W(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
}

// The descriptor of this process that has path open, or -1.
int DescriptorOf(const std::string& path) {
  // Each entry in /proc/self/fd is a link to what the descriptor has open, so the search compares
  // link targets. The path must therefore be spelled as the kernel reports it, absolute and with
  // symbolic links resolved.
  DIR* d = opendir("/proc/self/fd");
  int found = -1;
  // When opendir failed the condition yields nullptr at once, so the loop is skipped and -1 is
  // returned.
  while (dirent* e = d ? readdir(d) : nullptr) {
    char target[PATH_MAX];
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    // readlink does not terminate the text, which is why the string below is built from the
    // returned length. Entries that are not numbers, such as "..", cannot be read as links and are
    // skipped by n > 0.
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) found = std::atoi(e->d_name);
  }
  if (d) closedir(d);
  return found;
}

// One row of the disposition table. The last error is checked on success too, because
// CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS together with a valid handle.
struct DispositionCase {
  const char* name;
  DWORD disposition;
  bool existsBefore;
  bool opens;
  DWORD error;           // last error after the call
  const char* content;   // file content afterwards (nullptr: no file)
};

TEST(CreateFile, DispositionsOnExistingAndMissingFiles) {
  const DispositionCase cases[] = {
      {"CREATE_NEW missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"CREATE_NEW existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {"CREATE_ALWAYS missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"CREATE_ALWAYS existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"OPEN_EXISTING missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"OPEN_EXISTING existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {"OPEN_ALWAYS missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"OPEN_ALWAYS existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {"TRUNCATE_EXISTING missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"TRUNCATE_EXISTING existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  ScratchDir dir("disp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "f.bin";
    // All rows share one name, so what the previous row left must go first. The result is ignored
    // because there may be nothing to remove.
    unlink(path.c_str());
    if (c.existsBefore) {
      ASSERT_TRUE(WriteFileBytes(path, "old"));
    }
    // Set after the preparation, so nothing but the open itself can account for the value checked
    // below.
    SetLastError(kGarbage);
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    // An empty string and nullptr mean different things here: "" expects empty content, nullptr
    // expects that the refused open created no file.
    if (c.content) {
      EXPECT_EQ(ReadFileBytes(path), c.content);
    } else {
      EXPECT_FALSE(Exists(path));
    }
  }
}

TEST(CreateFile, ErrorCodesAsThePlatformGivesThem) {
  ScratchDir dir("errors");
  ASSERT_TRUE(WriteFileBytes(dir / "plain", "x"));
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  // A missing last component gives ERROR_FILE_NOT_FOUND, while a missing or unusable folder before
  // it gives ERROR_PATH_NOT_FOUND, even for dispositions that create files. The values 0 and 6 lie
  // just outside the valid dispositions 1 to 5.
  struct Case {
    std::string path;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {dir / "missing", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {dir / "nofolder/file", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {dir / "nofolder/file", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {dir / "plain/file", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},  // a file used as a folder
      {dir / "folder", OPEN_EXISTING, ERROR_ACCESS_DENIED},     // folders are not files
      {dir / "folder", CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {dir / "plain", CREATE_NEW, ERROR_FILE_EXISTS},
      {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {dir / "plain", 0, ERROR_INVALID_PARAMETER},
      {dir / "plain", 6, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // The same path occurs with several dispositions, so the trace needs both to identify a row.
    SCOPED_TRACE(c.path + " disposition " + std::to_string(c.disposition));
    SetLastError(kGarbage);
    EXPECT_EQ(Open(c.path, GENERIC_READ, c.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Backslashes separate too.
  std::string back = dir.path() + "\\plain";
  HANDLE h = CreateFileW(W(back).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // TRUNCATE_EXISTING needs write access and leaves the file alone without it.
  SetLastError(kGarbage);
  EXPECT_EQ(Open(dir / "plain", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // "plain" has been through every refused open above, including CREATE_NEW and the two bad
  // dispositions, and must still hold its one byte.
  EXPECT_EQ(ReadFileBytes(dir / "plain"), "x");
}

TEST(CreateFile, NewFilesArePrivateAndDescriptorsCloseOnExec) {
  ScratchDir dir("mode");
  mode_t old = umask(0);  // the mode must come from the layer, not from the umask
  HANDLE h = Open(dir / "new", GENERIC_WRITE, CREATE_NEW);
  umask(old);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct stat st;
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits as well, so a stray special bit fails the test too.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  int fd = DescriptorOf(dir / "new");
  // This has to stop the test: with fd at -1, fcntl would return -1, whose bits include
  // FD_CLOEXEC, and the next check would pass for no reason.
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  CloseHandle(h);
  EXPECT_EQ(DescriptorOf(dir / "new"), -1);  // the handle's descriptor went with it
}

TEST(ReadWriteFile, RoundTripEndOfFileAndAccessChecks) {
  ScratchDir dir("rw");
  std::string path = dir / "data";
  std::string bytes(300000, '\0');
  // The second term keeps the pattern from repeating every 256 bytes, so misplaced blocks show up.
  // At i = 0 the byte is 0; at i = 256 it is 1792 + 1, which is 1 modulo 256.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = kGarbage;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
  EXPECT_EQ(n, bytes.size());
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  // Ten bytes more than the file holds, so the read must run into the end: 300010 are asked for
  // and 300000 come back.
  std::string back(bytes.size() + 10, '\0');
  n = kGarbage;
  ASSERT_TRUE(ReadFile(h, back.data(), static_cast<DWORD>(back.size()), &n, nullptr));
  EXPECT_EQ(n, bytes.size());  // a short read at the end is success
  back.resize(n);
  EXPECT_EQ(back, bytes);
  n = kGarbage;
  char one;
  EXPECT_TRUE(ReadFile(h, &one, 1, &n, nullptr));  // at the end: TRUE with 0
  EXPECT_EQ(n, 0u);
  CloseHandle(h);

  HANDLE ro = Open(path, GENERIC_READ, OPEN_EXISTING);
  HANDLE wo = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(ro, INVALID_HANDLE_VALUE);
  ASSERT_NE(wo, INVALID_HANDLE_VALUE);
  n = kGarbage;
  // A refused transfer must also store 0 in the count, so a caller that looks at the count alone
  // does not take garbage for progress.
  EXPECT_FALSE(WriteFile(ro, "z", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  n = kGarbage;
  EXPECT_FALSE(ReadFile(wo, &one, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  CloseHandle(ro);
  CloseHandle(wo);
  EXPECT_EQ(ReadFileBytes(path), bytes);

  // Handles that are not files, or no longer are.
  n = kGarbage;
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &one, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  // h was closed above, and so were ro and wo, so its value names no open file even if it had been
  // handed out again in between.
  EXPECT_FALSE(WriteFile(h, "z", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ReadWriteFile, AWriteThatCannotCompleteFailsWithTheCountWritten) {
  ScratchDir dir("short");
  HANDLE h = Open(dir / "limited", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A file-size limit makes the kernel take the first 1000 bytes and refuse the rest.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {}, oldAction;
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
  // limit fails with an error that the layer can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &oldAction);
  struct rlimit lim = saved;
  // Lowering the soft limit alone lets the process raise it again afterwards without privileges.
  lim.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  std::string bytes(5000, 'q');
  DWORD n = kGarbage;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  // Saved before the clean-up calls, which could change the last error.
  DWORD err = GetLastError();
  // The limit holds for every file this process writes, so it is lifted before the checks, whose
  // output may itself go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &oldAction, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, ERROR_DISK_FULL);
  EXPECT_EQ(n, 1000u);
  EXPECT_EQ(GetFileSize(h, nullptr), 1000u);
  CloseHandle(h);
}

TEST(SetFilePointer, MovesReportsAndRefusesAsThePlatformDoes) {
  ScratchDir dir("seek");
  ASSERT_TRUE(WriteFileBytes(dir / "f", std::string(100, 'a')));
  HANDLE h = Open(dir / "f", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The rows depend on their order, since each starts at the position the previous one left: 10,
  // then 5, 99 and 150. From 150, a move by -151 would reach -1 and is refused, so the position
  // stays at 150.
  struct Case {
    const char* name;
    LONG low;
    bool useHigh;
    LONG high;
    DWORD method;
    DWORD result;
    DWORD error;
    LONG highAfter;
    DWORD positionAfter;  // low part, read back with FILE_CURRENT
  } cases[] = {
      {"begin", 10, false, 0, FILE_BEGIN, 10, NO_ERROR, 0, 10},
      {"current back", -5, false, 0, FILE_CURRENT, 5, NO_ERROR, 0, 5},
      {"end", -1, false, 0, FILE_END, 99, NO_ERROR, 0, 99},
      {"past the end", 50, false, 0, FILE_END, 150, NO_ERROR, 0, 150},
      {"negative", -151, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0, 150},
      {"negative 64-bit", -1, true, -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, -1, 150},
      {"bad method", 0, false, 0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 0, 150},
      {"4 GiB", 0, true, 1, FILE_BEGIN, 0, NO_ERROR, 1, 0},
      {"low part all ones", -1, true, 0, FILE_BEGIN, 0xFFFFFFFFu, NO_ERROR, 0, 0xFFFFFFFFu},
      {"all ones without high", 0, false, 0, FILE_CURRENT, 0xFFFFFFFFu, NO_ERROR, 0, 0xFFFFFFFFu},
      {"beyond 32 bits without high", 1, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER,
       0, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LONG high = c.high;
    SetLastError(kGarbage);
    EXPECT_EQ(SetFilePointer(h, c.low, c.useHigh ? &high : nullptr, c.method), c.result);
    // 0xFFFFFFFF is both the failure value and a valid low part, so only the last error tells them
    // apart. Success must therefore reset it to NO_ERROR.
    EXPECT_EQ(GetLastError(), c.error);
    if (c.useHigh) {
      EXPECT_EQ(high, c.highAfter);
    }
    // Asking with a high part keeps this query from being refused when the position needs more
    // than 32 bits, as in the 4 GiB row.
    LONG curHigh = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &curHigh, FILE_CURRENT), c.positionAfter);
  }
  // A byte written at 4 GiB: the size has a high part.
  LONG high = 1;
  ASSERT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
  DWORD sizeHigh = kGarbage;
  SetLastError(kGarbage);
  // One byte at offset 4294967296 makes the size 4294967297, that is high part 1 and low part 1.
  // The skipped range is a hole, so the file takes little disk space.
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 1u);
  EXPECT_EQ(sizeHigh, 1u);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  CloseHandle(h);
}

TEST(CreateFile, DeleteOnCloseRemovesOnlyItsOwnFile) {
  ScratchDir dir("doc");
  std::string path = dir / "scratch.tmp";
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(Exists(path));

  // When the name has come to hold another file, closing leaves that file alone.
  h = Open(path, GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFileBytes(dir / "other", "keep"));
  // rename replaces the name in one step: the file behind h loses its name, and path now leads to
  // "keep". Closing by name alone would delete the wrong file.
  ASSERT_EQ(rename((dir / "other").c_str(), path.c_str()), 0);
  CloseHandle(h);
  EXPECT_EQ(ReadFileBytes(path), "keep");
}

TEST(DeleteFile, RemovesFilesAndReportsWhatIsMissing) {
  ScratchDir dir("del");
  ASSERT_TRUE(WriteFileBytes(dir / "a", "1"));
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  EXPECT_TRUE(DeleteFileW(W(dir / "a").c_str()));
  EXPECT_FALSE(Exists(dir / "a"));
  // "a" was deleted just above, so the first row also shows that a second delete reports the name
  // as missing.
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {dir / "a", ERROR_FILE_NOT_FOUND},
      {dir / "nofolder/a", ERROR_PATH_NOT_FOUND},
      {dir / "folder", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(kGarbage);
    EXPECT_FALSE(DeleteFileW(W(c.path).c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The ANSI form takes code page 1252: 0xE9 is U+00E9.
  std::string ansiName = dir.path() + "/caf\xE9.txt";
  HANDLE h = CreateFileA(ansiName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The same name in UTF-8, where U+00E9 takes the two bytes C3 A9. It shows that the ANSI call
  // converted the name rather than passing its bytes through.
  EXPECT_TRUE(Exists(dir / "caf\xC3\xA9.txt"));
  EXPECT_TRUE(DeleteFileA(ansiName.c_str()));
  EXPECT_FALSE(Exists(dir / "caf\xC3\xA9.txt"));
}

TEST(GetFileAttributes, FoldersReadOnlyFilesAndMissingNames) {
  ScratchDir dir("attr");
  ASSERT_TRUE(WriteFileBytes(dir / "rw", "1"));
  ASSERT_TRUE(WriteFileBytes(dir / "ro", "1"));
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesW(W(dir.path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(W(dir / "rw").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(W(dir / "ro").c_str()), FILE_ATTRIBUTE_READONLY);
  SetLastError(kGarbage);
  EXPECT_EQ(GetFileAttributesW(W(dir / "none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The last error still holds ERROR_FILE_NOT_FOUND from the call before, so the different code
  // expected next proves that this call set it.
  EXPECT_EQ(GetFileAttributesW(W(dir / "none/x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(GetSystemDirectory, CreatedPrivateWithTheSizeRules) {
  std::string root = velq::plat::SystemRoot();
  std::u16string expected = W(root);
  auto len = static_cast<UINT>(expected.size());
  EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), len + 1);  // the size needed, terminator included
  struct stat st;
  ASSERT_EQ(stat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The filler shows whether a call wrote to the buffer: after the call that lacks room for the
  // terminator, the first character must still be '#'.
  std::vector<WCHAR> buf(len + 1, u'#');
  EXPECT_EQ(GetSystemDirectoryW(buf.data(), len), len + 1);  // no room for the terminator
  EXPECT_EQ(buf[0], u'#');
  // The result changes meaning with success: the length without the terminator when the text fits,
  // the size needed with it when it does not.
  EXPECT_EQ(GetSystemDirectoryW(buf.data(), len + 1), len);
  EXPECT_EQ(std::u16string(buf.data()), expected);
  EXPECT_NE(expected.back(), u'/');
  // A stored file is found under the name the system directory gives.
  std::string name = velq::plat::ToUtf8(buf.data()) + "\\PAPERDEF.upm";
  // CREATE_ALWAYS lets the test run again when an earlier run has left the file in the system
  // directory, as nothing here deletes it.
  HANDLE h = CreateFileW(W(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(Exists(root + "/PAPERDEF.upm"));
}

}  // namespace
