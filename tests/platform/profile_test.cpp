// Profile values: win.ini with its "Intl" section in the registry, and private ini files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/base/internal/text.h"
#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

// Points the registry and the system directory at a new scratch folder for every test, so values
// written by one test are not seen by the next and the user's real settings stay untouched. The
// variables must be set before the first profile call of a test.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("profile");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    setenv("VELQ_SYSTEM_DIR", scratch_->path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELQ_REGISTRY_ROOT");
    unsetenv("VELQ_SYSTEM_DIR");
  }
  // The returned count leaves out the terminator, so the string is built from exactly n
  // characters.
  static std::u16string Profile(const char16_t* app, const char16_t* key, const char16_t* def) {
    WCHAR buf[64];
    DWORD n = GetProfileStringW(app, key, def, buf, 64);
    return std::u16string(buf, n);
  }
  static std::u16string Private(const char16_t* app, const char16_t* key, const char16_t* def, const std::string& file,
                                DWORD size = 64, DWORD* count = nullptr) {
    // The buffer is fixed at 64 characters, so size must not exceed that; a smaller one exercises
    // truncation.
    WCHAR buf[64];
    const std::u16string f = velq::plat::FromUtf8(file);
    DWORD n = GetPrivateProfileStringW(app, key, def, buf, size, f.c_str());
    if (count) *count = n;
    return std::u16string(buf, n);
  }
  std::unique_ptr<ScratchDir> scratch_;
};

// The section is checked from both sides: a value written by the profile call is read through the
// registry key, then one set in the registry is read back through the profile call. Section and
// key names match in any case.
TEST_F(ProfileTest, IntlValuesAreTheUsersInternationalSettings) {
  // Nothing set: the caller's defaults.
  EXPECT_EQ(Profile(u"Intl", u"sDecimal", u"."), u".");
  EXPECT_EQ(GetProfileIntW(u"Intl", u"iMeasure", 0), 0u);

  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"sDecimal", u","));
  ASSERT_TRUE(WriteProfileStringW(u"intl", u"iMeasure", u"1"));
  EXPECT_EQ(Profile(u"INTL", u"sdecimal", u"."), u",");
  EXPECT_EQ(GetProfileIntW(u"Intl", u"iMeasure", 0), 1u);

  // The same values through the registry key the section stands for.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\International", &k), ERROR_SUCCESS);
  WCHAR buf[8];
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExW(k, u"sDecimal", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(buf), u",");
  const std::u16string dot = u"\u00b7";
  // The size is in bytes: one 16-bit character plus its terminator makes 4.
  ASSERT_EQ(RegSetValueExW(k, u"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(dot.c_str()), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(Profile(u"Intl", u"sDecimal", u"."), dot);

  // A null value deletes the entry, so the next read falls back to its default.
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"sDecimal", nullptr));
  EXPECT_EQ(Profile(u"Intl", u"sDecimal", u".  "), u".");  // default without trailing blanks
}

TEST_F(ProfileTest, WinIniSectionsAreWrittenReadAndDeleted) {
  ASSERT_TRUE(WriteProfileStringW(u"Office Printer", u"Popup", u"7"));
  // Outer blanks are dropped by the time the value is read, and so is the pair of quotes in the
  // entry below; inner blanks stay.
  ASSERT_TRUE(WriteProfileStringW(u"Office Printer", u"Other", u"  spaced value  "));
  ASSERT_TRUE(WriteProfileStringW(u"Second", u"Key", u"\"quoted\""));
  EXPECT_EQ(GetProfileIntW(u"office printer", u"POPUP", 3), 7u);
  EXPECT_EQ(Profile(u"Office Printer", u"Other", nullptr), u"spaced value");
  EXPECT_EQ(Profile(u"Second", u"Key", nullptr), u"quoted");
  ASSERT_TRUE(WriteProfileStringW(u"Office Printer", u"Popup", u"5"));
  EXPECT_EQ(GetProfileIntW(u"Office Printer", u"Popup", 3), 5u);

  // Lists of keys and sections, each name NUL-terminated, with a final NUL.
  WCHAR list[64];
  DWORD n = GetProfileStringW(u"Office Printer", nullptr, nullptr, list, 64);
  // n leaves out the final NUL: "Popup" and "Other" with one NUL each make 12, and n + 1 = 13
  // takes in the last. The explicit length keeps the literal from ending at its first NUL.
  EXPECT_EQ(std::u16string(list, n + 1), std::u16string(u"Popup\0Other\0\0", 13));

  // A value cannot add lines of its own.
  ASSERT_TRUE(WriteProfileStringW(u"Second", u"Key", u"line\n[Injected]\nk=v"));
  EXPECT_EQ(Profile(u"Second", u"Key", nullptr), u"line");
  EXPECT_EQ(Profile(u"Injected", u"k", u"none"), u"none");

  // A null value removes this key alone, so Other survives; the null key further down removes the
  // whole section, and Second survives that.
  ASSERT_TRUE(WriteProfileStringW(u"Office Printer", u"Popup", nullptr));
  EXPECT_EQ(GetProfileIntW(u"Office Printer", u"Popup", 3), 3u);
  EXPECT_EQ(Profile(u"Office Printer", u"Other", nullptr), u"spaced value");
  ASSERT_TRUE(WriteProfileStringW(u"Office Printer", nullptr, nullptr));
  EXPECT_EQ(Profile(u"Office Printer", u"Other", u"gone"), u"gone");
  EXPECT_EQ(Profile(u"Second", u"Key", nullptr), u"line");
}

// The same items are stored in three encodings and must read alike. The UTF-16 and UTF-8 files
// start with a byte order mark; the first has none and is read as code page 1252, where E9 is é
// and 80 is the euro sign.
TEST_F(ProfileTest, PrivateIniFilesInEveryEncodingGiveTheListItems) {
  const std::string ascii = "[List]\r\nNumberOfItems=5\r\nItem0=Zero\r\nItem1 = One \r\nItem2=\"Two\"\r\n"
                            "Item4=Caf\xE9 \x80\r\n[Other]\r\nItem3=elsewhere\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : velq::plat::FromUtf8("[List]\nNumberOfItems=5\nItem0=Zero\nItem1=One\nItem2=Two\nItem4=Caf\xC3\xA9 \xE2\x82\xAC\n")) {
    // Low byte first, to agree with the FF FE mark.
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  const std::string utf8 = "\xEF\xBB\xBF[List]\nNumberOfItems=5\nItem0=Zero\nItem1=One\nItem2=Two\nItem4=Caf\xC3\xA9 \xE2\x82\xAC\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"code page 1252", ascii}, {"UTF-16", utf16}, {"UTF-8", utf8}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileBytes(*scratch_ / "items.ini", c.bytes));
    // A bare name is a file of the system directory; a path is used as it is, with either separator.
    std::string path = *scratch_ / "items.ini";
    for (auto& ch : path)
      if (ch == '/') ch = '\\';
    for (const std::string& file : {std::string("items.ini"), path}) {
      const std::u16string f = velq::plat::FromUtf8(file);
      EXPECT_EQ(GetPrivateProfileIntW(u"list", u"NumberOfItems", 0, f.c_str()), 5u) << c.what;
      EXPECT_EQ(Private(u"List", u"Item0", u"", file), u"Zero") << c.what;
      EXPECT_EQ(Private(u"List", u"Item1", u"", file), u"One") << c.what;
      EXPECT_EQ(Private(u"List", u"Item2", u"", file), u"Two") << c.what;
      // Item3 exists only under [Other], so finding it would mean that the search ran past its
      // section.
      EXPECT_EQ(Private(u"List", u"Item3", u"", file), u"") << c.what;
      EXPECT_EQ(Private(u"List", u"Item4", u"", file), u"Caf\u00e9 \u20ac") << c.what;
    }
  }
  EXPECT_EQ(GetPrivateProfileIntW(u"List", u"NumberOfItems", 9, u"missing.ini"), 9u);
  EXPECT_EQ(Private(u"List", u"Item0", u"dflt", "missing.ini"), u"dflt");
}

TEST_F(ProfileTest, ShortBuffersAreFilledAndCounted) {
  ASSERT_TRUE(WriteFileBytes(*scratch_ / "short.ini", "[S]\nkey=abcdef\nk2=x\n[T]\n"));
  DWORD n = 0;
  // Room for 4 characters holds three of the value and the terminator.
  EXPECT_EQ(Private(u"S", u"key", u"", "short.ini", 4, &n), u"abc");
  EXPECT_EQ(n, 3u);
  WCHAR buf[8];
  // A cut list ends with two NULs and counts size - 2.
  n = GetPrivateProfileStringW(u"S", nullptr, nullptr, buf, 5, u"short.ini");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"key\0\0", 5));
  n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 8, u"short.ini");
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"S\0T\0\0", 5));
  // With no room at all the count is 0, even though the key exists.
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"key", u"", buf, 0, u"short.ini"), 0u);
  // The key is present, so its text "x" is converted and gives 0; the default 4 is for a missing
  // key.
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k2", 4, u"short.ini"), 0u);  // no digits
}

}  // namespace
