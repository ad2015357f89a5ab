/*
 * Exercises the temp folder and temp file name calls against real folders below a scratch
 * directory, looking at the results with lstat. The fixture redirects VELQ_TEMP_DIR for each test
 * and puts it back afterwards, so tests choose a root first and then ask for the path, which also
 * creates the folder. File names come in two modes: number 0 creates a new empty file, while any
 * other number only forms a name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "tests/support/scratch_dir.h"

using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

namespace {

std::u16string W(const std::string& s) { return velq::plat::FromUtf8(s); }
std::string U(const WCHAR* s) { return velq::plat::ToUtf8(s); }

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
// Uses lstat, so a dangling link counts as existing and a link is never followed to its target.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// "<folder><prefix><1 to 4 upper-case hex digits>.TMP"
bool HasTempForm(const std::string& name, const std::string& folderAndPrefix) {
  // The 5 is one digit plus the four characters of ".TMP", which also keeps the subtraction below
  // from going under zero. For "/t/ZMT1A.TMP" and "/t/ZMT", 12 - 6 - 4 leaves the two digits "1A".
  if (name.rfind(folderAndPrefix, 0) != 0 || name.size() < folderAndPrefix.size() + 5) return false;
  std::string hex = name.substr(folderAndPrefix.size(), name.size() - folderAndPrefix.size() - 4);
  if (name.substr(name.size() - 4) != ".TMP" || hex.empty() || hex.size() > 4) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Points VELQ_TEMP_DIR at a folder of the test's choosing for the test's duration.
class TempRootTest : public ::testing::Test {
 protected:
  // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
  // tells an unset variable from one set to an empty string, so TearDown can restore either state.
  void SetUp() override {
    const char* old = std::getenv("VELQ_TEMP_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
  }
  void TearDown() override {
    if (hadOld_) setenv("VELQ_TEMP_DIR", old_.c_str(), 1);
    else unsetenv("VELQ_TEMP_DIR");
  }
  static void UseRoot(const std::string& root) { setenv("VELQ_TEMP_DIR", root.c_str(), 1); }
  static std::string TempPath() {
    WCHAR buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    return n ? U(buf) : std::string();
  }
  ScratchDir scratch_{"temproot"};

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(TempRootTest, FolderIsCreatedPrivateWithTheSizeRules) {
  std::string root = scratch_ / "made/tmp";  // missing parents are made too
  UseRoot(root);
  // Even a pure size query creates the folder, which the lstat below relies on. The count includes
  // the terminator, whereas a successful copy returns the length without it.
  DWORD needed = GetTempPathW(0, nullptr);
  std::u16string expected = W(root + "/");
  EXPECT_EQ(needed, expected.size() + 1);
  struct stat st;
  ASSERT_EQ(lstat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Whatever the umask, the folder comes out 0700.
  std::string other = scratch_ / "fresh";
  UseRoot(other);
  // This mask strips every permission bit from a newly made folder, so 0700 can't come from the
  // mkdir mode alone. The mask belongs to the whole process and is restored before any assertion
  // can leave the test.
  mode_t old = umask(0777);
  EXPECT_NE(GetTempPathW(0, nullptr), 0u);
  umask(old);
  ASSERT_EQ(lstat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  UseRoot(root);
  WCHAR buf[MAX_PATH];
  buf[0] = u'#';
  EXPECT_EQ(GetTempPathW(static_cast<DWORD>(expected.size()), buf), expected.size() + 1);  // no room for NUL
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(GetTempPathW(MAX_PATH, buf), expected.size());
  EXPECT_EQ(std::u16string(buf), expected);
  char abuf[MAX_PATH];
  EXPECT_EQ(GetTempPathA(MAX_PATH, abuf), expected.size());
  EXPECT_EQ(std::string(abuf), root + "/");
}

TEST_F(TempRootTest, UnsafeOrUnusableFoldersAreRefused) {
  std::string good = scratch_ / "good";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  ASSERT_EQ(symlink(good.c_str(), (scratch_ / "link").c_str()), 0);
  ASSERT_EQ(mkdir((scratch_ / "wide").c_str(), 0700), 0);
  // A separate chmod is needed because the umask could narrow a mode given to mkdir, for example
  // 0755 to 0700 under 077, and the case would then test nothing.
  ASSERT_EQ(chmod((scratch_ / "wide").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileBytes(scratch_ / "file", ""));
  ASSERT_EQ(mkdir((scratch_ / "with blank").c_str(), 0700), 0);
  // As a single component, 250 characters is acceptable to common file systems, so the total
  // length is what fails. A slash, the 250, another slash and an 11-character name such as
  // "ABC1234.TMP" make 263, beyond MAX_PATH even before the scratch path is added.
  std::string longRoot = scratch_.path() + "/" + std::string(250, 'x');
  struct Case {
    const char* name;
    std::string root;
    DWORD error;
  } cases[] = {
      {"a link to a private folder", scratch_ / "link", ERROR_ACCESS_DENIED},
      {"mode 0755", scratch_ / "wide", ERROR_ACCESS_DENIED},
      {"a file", scratch_ / "file", ERROR_ACCESS_DENIED},
      {"a blank in the path", scratch_ / "with blank", ERROR_INVALID_NAME},
      {"too long for a name under MAX_PATH", longRoot, ERROR_FILENAME_EXCED_RANGE},
      {"relative", "relative/tmp", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseRoot(c.root);
    WCHAR buf[MAX_PATH];
    SetLastError(0);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buf), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    char abuf[MAX_PATH];
    EXPECT_EQ(GetTempPathA(MAX_PATH, abuf), 0u);
  }
  // The length is refused before anything is created.
  EXPECT_FALSE(Exists(longRoot));
  // The refusal did not touch the folders.
  struct stat st;
  ASSERT_EQ(stat((scratch_ / "wide").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  if (geteuid() == 0) {  // only the superuser can hand a folder to someone else
    std::string foreign = scratch_ / "foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
    UseRoot(foreign);
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetTempPathW(MAX_PATH, buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // The same process accepts a good root straight after the refusals, so a failure isn't
  // remembered.
  UseRoot(good);
  EXPECT_EQ(TempPath(), good + "/");
}

TEST_F(TempRootTest, NewNamesAreCreatedExclusiveAndPrivate) {
  UseRoot(scratch_ / "t");
  std::string folder = TempPath();
  ASSERT_FALSE(folder.empty());
  WCHAR first[MAX_PATH], second[MAX_PATH], third[MAX_PATH];
  // With no mask in effect, the 0600 checked below has to come from the creating call itself.
  mode_t old = umask(0);
  // Only three characters of the prefix are used, so "ZMTX" must give the same "ZMT" form as the
  // other two calls.
  UINT a = GetTempFileNameW(W(folder).c_str(), u"ZMTX", 0, first);
  // Without the trailing separator, and with backslashes, the folder is the same.
  std::string bare = folder.substr(0, folder.size() - 1);
  std::string back = bare;
  for (char& c : back)
    if (c == '/') c = '\\';
  UINT b = GetTempFileNameW(W(bare).c_str(), u"ZMT", 0, second);
  UINT c = GetTempFileNameW(W(back).c_str(), u"ZMT", 0, third);
  umask(old);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(c, 0u);
  for (const WCHAR* name : {first, second, third}) {
    std::string n = U(name);
    SCOPED_TRACE(n);
    EXPECT_TRUE(HasTempForm(n, folder + "ZMT"));
    struct stat st;
    ASSERT_EQ(lstat(n.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_NE(U(first), U(second));
  EXPECT_NE(U(second), U(third));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", a);
  EXPECT_EQ(U(first), folder + "ZMT" + hex + ".TMP");  // the number returned is the one in the name
}

TEST_F(TempRootTest, PlantedLinksAreNeverFollowed) {
  UseRoot(scratch_ / "t");
  std::string folder = TempPath();
  ASSERT_FALSE(folder.empty());
  WCHAR name[MAX_PATH];
  UINT n = GetTempFileNameW(W(folder).c_str(), u"FOR", 0, name);
  ASSERT_NE(n, 0u);
  // Links at the names that come next: dangling ones (which would create their target) and ones
  // at a file that must not be truncated or opened.
  ASSERT_TRUE(WriteFileBytes(scratch_ / "victim", "precious"));
  for (UINT k = 1; k <= 64; ++k) {
    char next[32];
    // Steps through the numbers after n, wrapping within 1 to 0xFFFF and skipping 0, which means
    // "create" rather than a name. With n = 5 the first link is FOR6.TMP; with n = 0xFFFF it is
    // FOR1.TMP.
    std::snprintf(next, sizeof next, "FOR%X.TMP", (n + k - 1) % 0xFFFF + 1);
    // Odd steps point at targets that don't exist and even steps at the victim file, so following
    // a link would either create a file or touch the existing one.
    std::string target = k % 2 ? scratch_ / ("created-" + std::to_string(k)) : scratch_ / "victim";
    ASSERT_EQ(symlink(target.c_str(), (folder + next).c_str()), 0);
  }
  for (int i = 0; i < 4; ++i) {
    UINT m = GetTempFileNameW(W(folder).c_str(), u"FOR", 0, name);
    ASSERT_NE(m, 0u);
    EXPECT_FALSE(IsLink(U(name)));
  }
  EXPECT_EQ(ReadFileBytes(scratch_ / "victim"), "precious");
  // Goes up by two because only the odd steps were given "created-" targets.
  for (UINT k = 1; k <= 64; k += 2) EXPECT_FALSE(Exists(scratch_ / ("created-" + std::to_string(k))));
}

TEST_F(TempRootTest, AGivenNumberOnlyFormsTheName) {
  std::string folder = scratch_.path();
  struct Case {
    const WCHAR* prefix;
    UINT unique;
    const char* name;
  } cases[] = {
      {u"ABCD", 0x1A2B, "ABC1A2B.TMP"},  // at most three characters of the prefix
      {u"ab", 0x12345, "ab2345.TMP"},    // the low 16 bits
      {nullptr, 0xF, "F.TMP"},
      {u"", 0xBEEF, "BEEF.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR out[MAX_PATH];
    // The return value is the full number passed in, even where the name keeps only its low 16
    // bits: 0x12345 comes back whole while the name says 2345.
    EXPECT_EQ(GetTempFileNameW(W(folder).c_str(), c.prefix, c.unique, out), c.unique);
    EXPECT_EQ(U(out), folder + "/" + c.name);
    EXPECT_FALSE(Exists(U(out)));
  }
  char aout[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(folder.c_str(), "TTR", 0x77, aout), 0x77u);
  EXPECT_EQ(std::string(aout), folder + "/TTR77.TMP");
  UINT made = GetTempFileNameA(folder.c_str(), "TTR", 0, aout);
  ASSERT_NE(made, 0u);
  EXPECT_TRUE(Exists(aout));
}

TEST_F(TempRootTest, MissingFoldersAndOverlongNamesFail) {
  WCHAR out[MAX_PATH];
  SetLastError(0);
  // Number 0 has to create a file, so the missing folder is an error here, unlike in the name-only
  // mode.
  EXPECT_EQ(GetTempFileNameW(W(scratch_ / "none").c_str(), u"ZMT", 0, out), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  // The folder is 1 + 250 = 251 characters. A separator and "ZMT1.TMP" bring it to 260, and the
  // terminator makes 261, one more than MAX_PATH. The nonzero number keeps file creation out of
  // the picture.
  std::string deep = "/" + std::string(MAX_PATH - 10, 'd');
  SetLastError(0);
  EXPECT_EQ(GetTempFileNameW(W(deep).c_str(), u"ZMT", 1, out), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
}

}  // namespace
