// The string copiers and the overlay-setting getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/mcb.h"
#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "tests/support/mcb_builder.h"

namespace {

// The size is the capacity of the destination, terminator included. At most size - 1 characters
// are copied and the rest of the size is zeroed: "abcdef" into 4 leaves "abc" and one 0, "ab" into
// 6 leaves four zeros. A null source acts as an empty string, and size 0 writes nothing.
TEST(CopyStringA, CopiesBoundedAndPadsWithZeros) {
  const struct {
    const char* src;
    int size;
    std::vector<char> expected;  // the whole 8-byte buffer afterwards
  } cases[] = {
      {"abcdef", 4, {'a', 'b', 'c', 0, 'x', 'x', 'x', 'x'}},
      {"ab", 6, {'a', 'b', 0, 0, 0, 0, 'x', 'x'}},
      {"", 3, {0, 0, 0, 'x', 'x', 'x', 'x', 'x'}},
      {nullptr, 2, {0, 0, 'x', 'x', 'x', 'x', 'x', 'x'}},
      {"abc", 0, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}},
      {"abc", 1, {0, 'x', 'x', 'x', 'x', 'x', 'x', 'x'}},
  };
  for (const auto& c : cases) {
    // Filling with 'x' and comparing all 8 bytes exposes a write beyond the size.
    std::vector<char> dst(8, 'x');
    CopyStringA(dst.data(), c.src, c.size);
    EXPECT_EQ(dst, c.expected) << (c.src ? c.src : "(null)") << " " << c.size;
  }
}

// Each copy into an 8-element buffer that holds 'x' before; a cut or a missing capacity answers
// NULL, a whole copy the buffer.
TEST(CopyStr2Unicode, ConvertsFromTheAnsiCodePageIntoABoundedBuffer) {
  // A positive count limits the copy and puts a 0 at dst[count - 1]; a count of 0 or less takes
  // the whole string. Losing characters to the count is not a cut: "abc" with count 2 gives "a"
  // and still succeeds. Losing them to the capacity is one. With count 8, "abc" gets its own
  // terminator at index 3 and another 0 at index 7, and the cells between keep their 'x'.
  const struct {
    const char* src;
    int count, capacity;
    // Built with an explicit length of 8, since the text would otherwise end at its first embedded
    // NUL.
    std::u16string expected;  // the whole 8-character buffer afterwards
    bool cut;
  } cases[] = {
      {"abc", 2, 8, std::u16string(u"a\0xxxxxx", 8), false},
      {"abc", 8, 8, std::u16string(u"abc\0xxx\0", 8), false},  // dst[count - 1] is always 0
      {"abc", 5, 8, std::u16string(u"abc\0\0xxx", 8), false},
      {"\x80\xE9t\xE9", 6, 8, std::u16string(u"\u20AC\u00E9t\u00E9\0\0xx", 8), false},
      {"abcdef", 0, 0, std::u16string(u"xxxxxxxx", 8), true},  // no capacity: nothing at all
      {"abcdef", 0, 8, std::u16string(u"abcdef\0x", 8), false},
      {"abcdefg", 0, 7, std::u16string(u"abcdef\0x", 8), true},  // cut and terminated
      {"abcdef", -1, 4, std::u16string(u"abc\0xxxx", 8), true},
      {"abcdef", 6, 3, std::u16string(u"ab\0xxxxx", 8), true},  // the capacity bounds a count too
      {nullptr, 3, 8, std::u16string(u"\0x\0xxxxx", 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.src ? c.src : "(null)") << " " << c.count << "/" << c.capacity);
    std::u16string dst(8, u'x');
    // Cleared so that a nonzero error after a cut can only come from this call.
    SetLastError(0);
    EXPECT_EQ(CopyStr2Unicode(dst.data(), c.src, c.count, c.capacity), c.cut ? nullptr : dst.data());
    EXPECT_EQ(dst, c.expected);
    if (c.cut) {
      EXPECT_NE(GetLastError(), 0u);
    }
  }
}

TEST(CopyUnicode2Str, ConvertsToTheAnsiCodePageIntoABoundedBuffer) {
  // Count and capacity work as in the other direction. "abcdef" needs 7 bytes with its terminator,
  // so capacity 7 is a whole copy, while capacity 3 keeps "ab" and answers null.
  const struct {
    const char16_t* src;
    int count, capacity;
    std::string expected;  // the whole 8-byte buffer afterwards
    bool cut;
  } cases[] = {
      {u"abc", 2, 8, std::string("a\0xxxxxx", 8), false},
      {u"\u20AC\u00E9", 3, 8, std::string("\x80\xE9\0xxxxx", 8), false},
      {u"\u0416z", 8, 8, std::string("?z\0xxxx\0", 8), false},  // no such character in the code page
      {u"abcdef", 0, 0, std::string("xxxxxxxx", 8), true},
      {u"abcdef", 0, 8, std::string("abcdef\0x", 8), false},
      {u"abcdef", 0, 7, std::string("abcdef\0x", 8), false},  // exactly the whole string
      {u"abcdef", 0, 3, std::string("ab\0xxxxx", 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.capacity);
    std::string dst(8, 'x');
    EXPECT_EQ(CopyUnicode2Str(dst.data(), c.src, c.count, c.capacity), c.cut ? nullptr : dst.data());
    EXPECT_EQ(dst, c.expected);
  }
}

TEST(OverlayGetters, FindTheOverlayFieldsThroughTheBlock) {
  const velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
  ASSERT_NE(mcb, nullptr);
  // A local copy, so the addresses compared below show that the getters point into the record
  // passed in and not into the block's default one.
  _CDEVMODE dm = *mcb->lpDefaultDM;
  EXPECT_EQ(std::u16string(ModelGetSzMacro(mcb.get(), &dm)), u"C:\\PAGEOVER");
  // Compares addresses, not text: the getter must return the field itself, so that a caller can
  // write through it.
  EXPECT_EQ(ModelGetSzMacro(mcb.get(), &dm), dm.szMacro);
  EXPECT_EQ(ModelGetMacroID(mcb.get(), &dm), &dm.iMacroID);
  EXPECT_EQ(ModelGetMacroMode(mcb.get(), &dm), &dm.iMacroMode);
  EXPECT_EQ(ModelGetMacroDest(mcb.get(), &dm), &dm.iMacroDest);
  EXPECT_EQ(ModelGetMacroQuery(mcb.get(), &dm), &dm.fMacroQuery);
  // Either argument missing gives null.
  EXPECT_EQ(ModelGetMacroID(nullptr, &dm), nullptr);
  EXPECT_EQ(ModelGetMacroID(mcb.get(), nullptr), nullptr);
  // The getters find their fields through the block's pfnModelGetOffsetUICB. Clearing it in a copy
  // leaves the original block usable and shows that without it the answer is null, not a guessed
  // address.
  _MCB noGetter = *mcb;
  noGetter.pfnModelGetOffsetUICB = nullptr;
  EXPECT_EQ(ModelGetSzMacro(&noGetter, &dm), nullptr);
}

}  // namespace
