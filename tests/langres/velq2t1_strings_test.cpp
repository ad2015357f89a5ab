// The strings of Velq2t1.DLL through LoadStringW against a table written from the library's
// string list: every text byte for byte in UTF-16, no string beyond the list, the buffer-size
// rules on texts with leading and trailing blanks, and the lengths the library's consumers hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_library.h"
#include "tests/langres/velq2t1_string_table.h"

namespace velq::langres::test {
namespace {

std::u16string Load(UINT id) {
  LPCWSTR p = nullptr;
  int n = LoadStringW(Library(), id, reinterpret_cast<LPWSTR>(&p), 0);
  if (n <= 0 || !p) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(n));
}

std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return "\"" + out + "\"";
}

class Velq2t1Strings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Library(), nullptr) << LibraryPath(); }
};

TEST_F(Velq2t1Strings, EveryStringAsListedAndNoOther) {
  std::map<UINT, std::u16string> expected;
  for (const Text& t : kStrings) EXPECT_TRUE(expected.emplace(t.id, t.text).second) << "table lists " << t.id << " twice";
  for (const auto& [id, text] : expected) {
    WCHAR buffer[4096];
    int n = LoadStringW(Library(), id, buffer, 4096);
    std::u16string got(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n > 0 ? n : 0));
    EXPECT_EQ(Show(got), Show(text)) << id;
    EXPECT_EQ(Show(Load(id)), Show(text)) << id << " through the read-only pointer";
  }
  // Every other id, over the whole id space, finds nothing.
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    if (expected.count(id)) continue;
    WCHAR buffer[8] = {u'x'};
    ASSERT_EQ(LoadStringW(Library(), id, buffer, 8), 0) << id << " " << Show(Load(id));
    ASSERT_EQ(buffer[0], 0) << id;
  }
}

// The ids that callers, model data and templates name and the library lacks.
TEST_F(Velq2t1Strings, NamedButAbsentIdsGiveNothing) {
  for (UINT id : {699u, 701u, 703u, 704u, 705u, 706u, 707u, 716u, 740u, 760u, 806u, 807u, 808u, 809u, 810u, 811u,
                  7345u, 7353u, 7383u, 19041u, 34008u}) {
    WCHAR buffer[16] = {u'x'};
    EXPECT_EQ(LoadStringW(Library(), id, buffer, 16), 0) << id;
    EXPECT_EQ(buffer[0], 0) << id;
    LPCWSTR p = reinterpret_cast<LPCWSTR>(1);
    EXPECT_EQ(LoadStringW(Library(), id, reinterpret_cast<LPWSTR>(&p), 0), 0) << id;
  }
}

// LoadStringW with each buffer size that matters: 0 (the read-only pointer and the length), 1
// (only the terminator), the exact size and one short, which cuts the last character even when
// it is a blank.
TEST_F(Velq2t1Strings, BufferSizesKeepBlanksAndCutCleanly) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {7001, u" USA_ "},
      {7033, u" 1-Up"},
      {7306, u"  8 MB RAM"},
      {19036, u" Overwrite selected watermark? "},
      {19038, u" Do you want to save the changes made to \n "},
      {7230, u"Download as Adobe    (Type  1)"},
      {19059, u"\u00B0"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    int len = static_cast<int>(text.size());
    SCOPED_TRACE(c.id);

    LPCWSTR p = nullptr;
    ASSERT_EQ(LoadStringW(Library(), c.id, reinterpret_cast<LPWSTR>(&p), 0), len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(len)), text);

    WCHAR buffer[64];
    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'#');

    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, len + 1), len);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), text);
    EXPECT_EQ(buffer[len + 1], u'#');

    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, len), len - 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), text.substr(0, static_cast<size_t>(len - 1)));
    EXPECT_EQ(buffer[len], u'#');
  }
}

// What the consumers hold: DC_BINNAMES slots of 24 characters, DC_PAPERNAMES slots of 64, the
// journal player's 512-character slots, the UI's 4,096 characters; each with its terminator.
TEST_F(Velq2t1Strings, StringsFitTheirConsumersSlots) {
  struct Range {
    UINT first, last;
    size_t slot;
    const char* who;
  } ranges[] = {
      {7154, 7162, 24, "bin names (DC_BINNAMES)"},
      {7045, 7119, 64, "paper sizes and names (DC_PAPERNAMES)"},
      {28600, 28623, 64, "paper names (DC_PAPERNAMES)"},
      {34004, 34007, 64, "booklet paper names (DC_PAPERNAMES)"},
      {800, 805, 512, "the journal player's texts"},
      {0, 0xFFFF, 4096, "the UI's texts"},
  };
  for (const Range& r : ranges) {
    size_t seen = 0;
    for (UINT id = r.first; id <= r.last; ++id) {
      std::u16string s = Load(id);
      if (s.empty()) continue;
      ++seen;
      EXPECT_LT(s.size(), r.slot) << r.who << ": " << id << " " << Show(s);
    }
    EXPECT_GT(seen, 0u) << r.who;
  }
}

}  // namespace
}  // namespace velq::langres::test
