// The keys fonts and faces are known by: family names read within the metrics' size, the resident
// list's 32-character names, the embedded list's hash and record 31's length at its limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "finishing/core/jf_font.h"
#include "platform/base/errors.h"

namespace {

using velq::finishing::EmbeddedRecordLength;
using velq::finishing::FaceHash;
using velq::finishing::JfFaceKeys;
using velq::finishing::ReadFaceKeys;
using velq::finishing::ResidentEntryMatches;

// Metrics with the name's bytes at `at` inside a record of `size` bytes.
std::vector<ULONG> Metrics(const std::u16string& name, int32_t at, uint32_t size) {
  // Room is made for a full IFIMETRICS, the name and a terminator even when `size` claims less, so
  // the field writes below stay inside. ULONG elements keep the structure aligned; the zero fill
  // ends the name.
  std::vector<ULONG> b((std::max<size_t>(size, sizeof(IFIMETRICS) + 2 * name.size() + 2) + 3) / 4, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(b.data());
  ifi->cjThis = size;
  ifi->dpwszFamilyName = at;
  ifi->usWinWeight = 400;
  ifi->jWinPitchAndFamily = 0x22;
  // The bound is the buffer, not `size`, so a name may run past the record's claimed end, as the
  // cut name does. The sign is tested first because -2 cast to size_t plus 2 bytes wraps to 0 and
  // would pass.
  if (at >= 0 && static_cast<size_t>(at) + 2 * name.size() <= b.size() * 4)
    std::memcpy(reinterpret_cast<BYTE*>(b.data()) + at, name.data(), 2 * name.size());
  return b;
}

std::u16string Family(const JfFaceKeys& k) {
  std::u16string s;
  for (DWORD i = 0; i < k.familyLength; ++i) s.push_back(velq::finishing::FamilyChar(k, i));
  return s;
}

TEST(FontKeys, FamilyNamesAreReadWithinTheMetrics) {
  const uint32_t base = sizeof(IFIMETRICS);
  struct Case {
    const char* what;
    std::u16string name;
    int32_t at;
    // Goes into cjThis, the limit the reader must keep to. With the name at base, base + 6 leaves
    // three characters and base + 3 leaves one and a spare byte; base + 2 with the name at base +
    // 1 leaves half a character, an error.
    uint32_t size;
    DWORD error;
    std::u16string family;
  } const cases[] = {
      {"a terminated name", u"Arial", static_cast<int32_t>(base), base + 12, 0, u"Arial"},
      {"a name at an odd offset", u"Arial", static_cast<int32_t>(base + 1), base + 13, 0, u"Arial"},
      {"a name cut by the record's end", u"Arial", static_cast<int32_t>(base), base + 6, 0, u"Ari"},
      {"one character left in the record", u"Arial", static_cast<int32_t>(base), base + 3, 0, u"A"},
      {"a name of 300 characters", std::u16string(300, u'n'), static_cast<int32_t>(base), base + 602, 0,
       std::u16string(255, u'n')},
      {"a name at the record's last byte", u"A", static_cast<int32_t>(base + 1), base + 2, ERROR_INVALID_DATA, u""},
      {"a name past the record", u"A", static_cast<int32_t>(base + 40), base + 8, ERROR_INVALID_DATA, u""},
      {"a negative offset", u"A", -2, base + 8, ERROR_INVALID_DATA, u""},
      {"a record shorter than the metrics", u"A", 8, base - 4, ERROR_INVALID_DATA, u""},
  };
  for (const Case& c : cases) {
    const std::vector<ULONG> ifi = Metrics(c.name, c.at, c.size);
    JfFaceKeys k;
    EXPECT_EQ(ReadFaceKeys(reinterpret_cast<const IFIMETRICS*>(ifi.data()), &k), c.error) << c.what;
    // Compared after failures too: a rejected record has to give a familyLength of 0.
    EXPECT_EQ(Family(k), c.family) << c.what;
  }
  JfFaceKeys k;
  EXPECT_EQ(ReadFaceKeys(nullptr, &k), ERROR_INVALID_DATA);
}

TEST(FontKeys, ResidentEntriesCompareAtMost32Characters) {
  auto entry = [](const std::u16string& name, WORD weight, BYTE style) {
    // An entry has 64 bytes of name, the weight as a WORD at 64, the pitch byte at 67 and the
    // style bits at 68. A name of 32 characters fills its field completely.
    std::vector<BYTE> e(70, 0);
    std::memcpy(e.data(), name.data(), 2 * std::min<size_t>(32, name.size()));
    std::memcpy(e.data() + 64, &weight, 2);
    e[67] = 0x22;
    e[68] = style;
    return e;
  };
  const std::u16string n32(32, u'F'), n33(33, u'F');
  struct Case {
    const char* what;
    std::u16string face;
    // FM_SEL_NEGATIVE is 0x04, the same value as the entry's strike-out bit, while
    // FM_SEL_STRIKEOUT is 0x10, so the two sets of bits cannot be compared directly.
    USHORT selection;
    std::vector<BYTE> entry;
    bool match;
  } const cases[] = {
      {"the same face", u"Face", 0, entry(u"Face", 400, 0), true},
      {"32 characters, no terminator in the entry", n32, 0, entry(n32, 400, 0), true},
      {"a face longer than the entry can name", n33, 0, entry(n32, 400, 0), false},
      {"a shorter face", u"Fac", 0, entry(u"Face", 400, 0), false},
      {"another weight", u"Face", 0, entry(u"Face", 700, 0), false},
      {"italic both", u"Face", FM_SEL_ITALIC, entry(u"Face", 400, 0x01), true},
      {"strike-out is bit 0x04 of the entry", u"Face", FM_SEL_STRIKEOUT, entry(u"Face", 400, 0x04), true},
      {"negative is not compared", u"Face", FM_SEL_NEGATIVE, entry(u"Face", 400, 0), true},
      {"underscore only in the entry", u"Face", 0, entry(u"Face", 400, 0x02), false},
  };
  for (const Case& c : cases) {
    // The size covers the terminator, so n33 is read whole; its first 32 characters equal the
    // entry's and only the length differs.
    const std::vector<ULONG> ifi = Metrics(c.face, sizeof(IFIMETRICS), sizeof(IFIMETRICS) + 2 * c.face.size() + 2);
    auto* m = reinterpret_cast<IFIMETRICS*>(const_cast<ULONG*>(ifi.data()));
    m->fsSelection = c.selection;
    JfFaceKeys k;
    ASSERT_EQ(ReadFaceKeys(m, &k), 0u) << c.what;
    EXPECT_EQ(ResidentEntryMatches(c.entry.data(), k), c.match) << c.what;
  }
}

TEST(FontKeys, FaceHashAndRecordLength) {
  const std::vector<ULONG> ifi = Metrics(u"AB", sizeof(IFIMETRICS), sizeof(IFIMETRICS) + 6);
  auto* m = reinterpret_cast<IFIMETRICS*>(const_cast<ULONG*>(ifi.data()));
  m->fsSelection = 0x33;
  m->jWinCharSet = 2;
  JfFaceKeys k;
  ASSERT_EQ(ReadFaceKeys(m, &k), 0u);
  // The mask drops bit 0x20 of the selection. Step by step: 0x13 ^ 0x190 = 0x183, then 0x1A1,
  // 0x1A3, 0x1E2 and finally 0x1A0.
  EXPECT_EQ(FaceHash(k), (0x33u & 0x13u) ^ 400u ^ 0x22u ^ 2u ^ u'A' ^ u'B');

  // The length is the size plus one and must fit a DWORD, so 0xFFFFFFFE is the largest size
  // accepted. The low 32 bits of 2^40 are 0, so a size truncated before the check would pass as
  // empty.
  struct Case {
    uint64_t size;
    bool fits;
    DWORD length;
  } const cases[] = {{0, true, 1}, {1000, true, 1001}, {0xFFFFFFFEu, true, 0xFFFFFFFFu}, {0xFFFFFFFFu, false, 0},
                     {uint64_t{1} << 40, false, 0}};
  for (const Case& c : cases) {
    DWORD n = 0;
    EXPECT_EQ(EmbeddedRecordLength(c.size, &n), c.fits) << c.size;
    if (c.fits) {
      EXPECT_EQ(n, c.length) << c.size;
    }
  }
}

}  // namespace
