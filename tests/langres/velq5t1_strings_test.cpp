// The strings of Velq5t1.DLL: family A's string list (velq2t1_string_table.h) with family B's
// own help file names and module base name, no string beyond it; and, over the whole id space,
// the same texts as the family-A library but for those three ids.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_string_table.h"
#include "tests/langres/velq5t1_library.h"

namespace velq::langres::test {
namespace {

// Family B's own texts.
const std::map<UINT, std::u16string> kFamilyBStrings = {
    {700, u"Velq5t.HLP"},
    {19050, u"VElq5t.hlp"},
    {28700, u"Velq5t"},
};

std::u16string Load(HMODULE module, UINT id) {
  LPCWSTR p = nullptr;
  int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&p), 0);
  if (n <= 0 || !p) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(n));
}

std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return "\"" + out + "\"";
}

class Velq5t1Strings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FamilyBLibrary(), nullptr) << FamilyBLibraryPath();
    ASSERT_NE(Library(), nullptr) << LibraryPath();
  }
};

TEST_F(Velq5t1Strings, FamilyAsListWithFamilyBsOwnThree) {
  std::map<UINT, std::u16string> expected;
  for (const Text& t : kStrings) expected.emplace(t.id, t.text);
  for (const auto& [id, text] : kFamilyBStrings) {
    ASSERT_EQ(expected.count(id), 1u) << id << " is a string of family A's list";
    EXPECT_NE(expected[id], text) << id;
    expected[id] = text;
  }
  for (const auto& [id, text] : expected) {
    WCHAR buffer[4096];
    int n = LoadStringW(FamilyBLibrary(), id, buffer, 4096);
    std::u16string got(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n > 0 ? n : 0));
    EXPECT_EQ(Show(got), Show(text)) << id;
  }
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    if (expected.count(id)) continue;
    WCHAR buffer[8] = {u'x'};
    ASSERT_EQ(LoadStringW(FamilyBLibrary(), id, buffer, 8), 0) << id << " " << Show(Load(FamilyBLibrary(), id));
    ASSERT_EQ(buffer[0], 0) << id;
  }
}

// The two built libraries side by side: every id gives the same text in both, except the three.
TEST_F(Velq5t1Strings, SameTextsAsTheFamilyALibraryButThree) {
  size_t same = 0;
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    std::u16string a = Load(Library(), id), b = Load(FamilyBLibrary(), id);
    if (kFamilyBStrings.count(id)) {
      EXPECT_FALSE(a.empty()) << id;
      EXPECT_EQ(Show(b), Show(kFamilyBStrings.at(id))) << id;
      EXPECT_NE(a, b) << id;
      continue;
    }
    EXPECT_EQ(Show(b), Show(a)) << id;
    same += !a.empty();
  }
  EXPECT_GT(same, 0u);
}

}  // namespace
}  // namespace velq::langres::test
