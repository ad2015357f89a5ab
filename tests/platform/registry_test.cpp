// The file-backed registry: keys, values, rights, names from outside, other processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::test::ScratchDir;

// The registry calls return a signed LONG and the error constants are DWORDs, so the cast gives
// EXPECT_EQ two operands of the same type.
constexpr LONG Code(DWORD e) { return static_cast<LONG>(e); }

// Each test gets a registry root in a scratch directory of its own, so keys made by one test don't
// show up in another and the tests can run in any order.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("registry");
    root_ = *scratch_ / "registry";
    // This has to come before the test's first registry call. A forked child inherits the variable
    // and so works on the same root.
    setenv("VELQ_REGISTRY_ROOT", root_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VELQ_REGISTRY_ROOT"); }

  // The size is in bytes and includes the terminating NUL, so u"15" is stored as 6 bytes.
  static LONG SetString(HKEY k, const char16_t* name, const std::u16string& s) {
    return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                          static_cast<DWORD>((s.size() + 1) * 2));
  }
  static std::u16string GetString(HKEY k, const char16_t* name) {
    WCHAR buf[128] = {};
    // One WCHAR of the zeroed buffer is held back from the call, so the text ends in a NUL even if
    // the stored value has none.
    DWORD size = sizeof buf - 2, type = 0;
    if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
      return u"<missing>";
    return buf;
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::string root_;
};

TEST_F(RegistryTest, KeysAreCreatedOnceAndOpenedWithoutRegardToCase) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tovar\\QMV\\ServerPort", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The key's default value, as the job-identity code reads it.
  ASSERT_EQ(SetString(k, nullptr, u"9100"), ERROR_SUCCESS);
  RegCloseKey(k);

  // The same path in another case must report an existing key and lead to the value stored above.
  // A second key differing only in case would report REG_CREATED_NEW_KEY.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\tovar\\qmv\\serverport", 0, nullptr, 0, KEY_READ, nullptr,
                            &k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // An empty name and a null name both mean the key's default value; it was written with null and
  // is read here with an empty string.
  EXPECT_EQ(GetString(k, u""), u"9100");
  RegCloseKey(k);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tovar", 0, KEY_READ, &k), ERROR_SUCCESS);
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyW(k, u"Qmv\\ServerPort", &sub), ERROR_SUCCESS);  // relative to an open key
  EXPECT_EQ(GetString(sub, nullptr), u"9100");
  RegCloseKey(sub);
  RegCloseKey(k);

  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &k), Code(ERROR_FILE_NOT_FOUND));
  // k still held the handle closed above, so null here shows that a failed open clears the output.
  EXPECT_EQ(k, nullptr);
  // The machine's keys are another tree.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tovar", 0, KEY_READ, &k), Code(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, ValuesReplaceDeleteAndKeepTheirTypes) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Values", &k), ERROR_SUCCESS);
  const DWORD seven = 7;
  ASSERT_EQ(RegSetValueExW(k, u"Popup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, u"POPUP", u"15"), ERROR_SUCCESS);  // the same value, now a string
  DWORD type = 0, size = 0;
  // With no buffer the call only reports the type and the size. The size is 6 for the two
  // characters and the NUL, and the type is that of the last write, not the first.
  ASSERT_EQ(RegQueryValueExW(k, u"popup", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(GetString(k, u"Popup"), u"15");
  EXPECT_EQ(RegDeleteValueW(k, u"Popup"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Popup"), Code(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegQueryValueExW(k, u"Popup", nullptr, &type, nullptr, &size), Code(ERROR_FILE_NOT_FOUND));
  // A buffer without its size is refused.
  BYTE buf[4];
  // The value is already deleted at this point, so the result also shows that the arguments are
  // checked before the name is looked up.
  EXPECT_EQ(RegQueryValueExW(k, u"Popup", nullptr, &type, buf, nullptr), Code(ERROR_INVALID_PARAMETER));
  RegCloseKey(k);
}

TEST_F(RegistryTest, RightsOfAKeyHandleAreEnforced) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Rights", &k), ERROR_SUCCESS);
  ASSERT_EQ(SetString(k, u"v", u"x"), ERROR_SUCCESS);
  RegCloseKey(k);
  // Each row gives the result expected of a query, a set and a sub-key creation through a handle
  // opened with that access. KEY_SET_VALUE and KEY_WRITE differ only in the right to create
  // sub-keys.
  struct Case {
    REGSAM sam;
    LONG query, set, create;
  } cases[] = {
      {KEY_READ, ERROR_SUCCESS, Code(ERROR_ACCESS_DENIED), Code(ERROR_ACCESS_DENIED)},
      {KEY_SET_VALUE, Code(ERROR_ACCESS_DENIED), ERROR_SUCCESS, Code(ERROR_ACCESS_DENIED)},
      {KEY_WRITE, Code(ERROR_ACCESS_DENIED), ERROR_SUCCESS, ERROR_SUCCESS},
      {KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  int n = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Rights", 0, c.sam, &k), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &size), c.query) << c.sam;
    EXPECT_EQ(SetString(k, u"v", u"y"), c.set) << c.sam;
    // Deleting needs the same right as setting. The value doesn't exist, so a handle with the
    // right gets "not found", while one without it is refused before the lookup can tell.
    EXPECT_EQ(RegDeleteValueW(k, u"nothing"), c.set == ERROR_SUCCESS ? Code(ERROR_FILE_NOT_FOUND) : c.set);
    HKEY sub = nullptr;
    // The names run from Sub0 to Sub3, so a permitted create in one row can't merely open the key
    // left by another.
    const std::u16string name = u"Sub" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    EXPECT_EQ(RegCreateKeyExW(k, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), c.create) << c.sam;
    if (sub) RegCloseKey(sub);
    RegCloseKey(k);
  }
  // k keeps its old number after the close, and both calls must recognise it as stale instead of
  // acting on it.
  EXPECT_EQ(RegCloseKey(k), Code(ERROR_INVALID_HANDLE));  // closed already
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &size), Code(ERROR_INVALID_HANDLE));
}

// These names hold parent steps, slashes and a leading dot. They must still work as keys that can
// be created, reopened and read, with nothing written outside the root; refusing them would fail
// the test too.
TEST_F(RegistryTest, KeyNamesFromOutsideStayInsideTheRoot) {
  const char16_t* names[] = {u"..\\..\\..\\escape", u"a/../../b", u"/etc", u".hidden\\.."};
  for (const char16_t* n : names) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, n, &k), ERROR_SUCCESS);
    // Value names get the same treatment, so ".." must come back as an ordinary name.
    ASSERT_EQ(SetString(k, u"..", u"value"), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, n, &k), ERROR_SUCCESS);
    EXPECT_EQ(GetString(k, u".."), u"value");
    RegCloseKey(k);
  }
  // The root is a sub-directory of the scratch directory, so a name that climbed just one level
  // above the root would leave a second entry here.
  std::set<std::string> top;
  for (const auto& e : std::filesystem::directory_iterator(scratch_->path())) top.insert(e.path().filename());
  EXPECT_EQ(top, std::set<std::string>{"registry"});
  const std::filesystem::path above = std::filesystem::path(scratch_->path()).parent_path();
  EXPECT_FALSE(std::filesystem::exists(above / "escape"));
  EXPECT_FALSE(std::filesystem::exists(above.parent_path() / "escape"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
    const std::string leaf = e.path().filename();
    EXPECT_TRUE(leaf != "." && leaf != "..") << e.path();
    if (e.is_directory()) {
      // Values are kept in a file called .values inside the key's directory, so a sub-key
      // directory with a leading dot could clash with it.
      EXPECT_NE(leaf[0], '.') << e.path();
    }
  }
}

TEST_F(RegistryTest, KeyNamesThatDifferOnlyInALoneSurrogateAreDifferentKeys) {
  // A lone surrogate has no valid UTF-8 form. A conversion that replaced each with U+FFFD would
  // fold the first three names into the fourth; the last name is a proper pair and must survive
  // too.
  const std::u16string names[] = {u"Lone \xD800", u"Lone \xDBFF", u"Lone \xDC00", u"Lone \xFFFD",
                                  u"Lone \xD83D\xDE00"};
  for (const auto& n : names) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, n.c_str(), &k), ERROR_SUCCESS);
    ASSERT_EQ(SetString(k, u"Which", n), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Reading starts only after all the names are written. If two names shared a key, the later
  // write would have replaced the earlier text and the comparison would show it.
  for (const auto& n : names) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, n.c_str(), &k), ERROR_SUCCESS);
    EXPECT_EQ(GetString(k, u"Which"), n);
    RegCloseKey(k);
  }
}

TEST_F(RegistryTest, AValueWrittenByAnotherProcessIsThereAndADamagedStoreIsNotOverwritten) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY k = nullptr;
    bool ok = RegCreateKeyW(HKEY_CURRENT_USER, u"Shared", &k) == ERROR_SUCCESS && SetString(k, u"v", u"child") == 0;
    // _exit skips the exit handlers and the flushing of output buffers that the child copied from
    // the test process.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting for the child first guarantees that its write is finished before the key is opened
  // here.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"shared", &k), ERROR_SUCCESS);
  EXPECT_EQ(GetString(k, u"V"), u"child");

  // Damage the store: reads report it and writes leave it for repair instead of dropping values.
  std::string store;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
    if (e.path().filename() == ".values" && e.path().parent_path().filename() == "shared") store = e.path();
  ASSERT_FALSE(store.empty());
  std::string bytes = velq::test::ReadFileBytes(store);
  ASSERT_GT(bytes.size(), 8u);
  bytes.resize(bytes.size() - 3);
  ASSERT_TRUE(velq::test::WriteFileBytes(store, bytes));
  DWORD size = 0;
  // k was opened and read before the damage, so the error also shows that the contents are checked
  // again and not served from the earlier read.
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &size), Code(ERROR_BADDB));
  EXPECT_EQ(SetString(k, u"other", u"x"), Code(ERROR_BADDB));
  // The refused write must leave the file byte for byte as it was, still cut short by three bytes.
  EXPECT_EQ(velq::test::ReadFileBytes(store), bytes);
  RegCloseKey(k);
}

}  // namespace
