// The graphics-side model callbacks: the job-finishing queries of the family-A models, the bitmap
// callback, the EMF getter, the wide-string copy and the user-paper handler's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/model_callbacks.h"
#include "graphics/upm_handler.h"
#include "tests/support/mcb_builder.h"

namespace {

using velq::test::BuildModelControlBlock;
using velq::test::McbPtr;
using velq::test::McbSpec;

// Copies the bytes out because the offset need not be aligned. Nothing checks the range, so the
// caller must keep at + 4 within the block.
DWORD D(const std::vector<BYTE>& b, size_t at) {
  DWORD v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
WORD W(const std::vector<BYTE>& b, size_t at) {
  WORD v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

class JobFinishQueryTest : public ::testing::Test {
 protected:
  // Works on a copy of the model's default DEVMODE in its complete size, so a test can change
  // settings without touching the control block. Substitution is switched on here because several
  // queries depend on it.
  void SetUp() override {
    McbSpec spec;
    mcb_ = BuildModelControlBlock(spec);
    ASSERT_NE(mcb_, nullptr);
    dm_.assign(reinterpret_cast<BYTE*>(mcb_->lpDefaultDM),
               reinterpret_cast<BYTE*>(mcb_->lpDefaultDM) + mcb_->iCompleteDevmodeSize);
    Dm()->fEnableCharSubst = 1;
  }
  _CDEVMODE* Dm() { return reinterpret_cast<_CDEVMODE*>(dm_.data()); }
  // The block is both question and answer: the callback reads its input from it and writes the
  // result over it.
  BOOL Ask(INT code, std::vector<BYTE>& block) {
    return ModelJobFinishCallBack(mcb_.get(), nullptr, Dm(), nullptr, code, block.data());
  }
  // A substitution query block for a font, with room for `room` answers.
  static std::vector<BYTE> Font(const char16_t* face, DWORD weight, DWORD italic, DWORD charset, BYTE capacity) {
    // The head takes 78 bytes: the face name from 0, weight at 64, italic at 68, character set at
    // 72, capacity at 76 and the answered count at 77. Behind it lie 4 * 82 bytes of 0xEE,
    // whatever the capacity says, so a test can see which bytes were written.
    std::vector<BYTE> b(78 + 82 * 4, 0xEE);
    std::memset(b.data(), 0, 78);
    // The zeroed head supplies the terminator, so the name must stay below 32 characters to end
    // before the weight at 64.
    for (size_t i = 0; face[i] != 0; ++i) std::memcpy(b.data() + 2 * i, &face[i], 2);
    std::memcpy(b.data() + 64, &weight, 4);
    std::memcpy(b.data() + 68, &italic, 4);
    std::memcpy(b.data() + 72, &charset, 4);
    b[76] = capacity;
    return b;
  }
  McbPtr mcb_;
  std::vector<BYTE> dm_;
};

// Order 2 selects the odd pages and order 3 the even ones; the other orders tried are left
// unanswered. Of 5 pages the odd ones are 1, 3 and 5, the even ones 2 and 4, and a single page has
// no even one, which is still an answer with count 0.
TEST_F(JobFinishQueryTest, UserPageOrderGivesTheOddOrEvenPages) {
  struct Case {
    INT order;
    DWORD pages;
    BOOL answered;
    DWORD count;
    std::vector<DWORD> numbers;
  };
  const Case cases[] = {
      {2, 5, TRUE, 3, {1, 3, 5}}, {3, 5, TRUE, 2, {2, 4}}, {2, 6, TRUE, 3, {1, 3, 5}}, {3, 1, TRUE, 0, {}},
      {2, 0, TRUE, 0, {}},        {1, 5, FALSE, 0, {}},    {0, 5, FALSE, 0, {}},       {4, 5, FALSE, 0, {}},
  };
  for (const Case& c : cases) {
    Dm()->iPrnOrder = c.order;
    // The first DWORD holds the number of pages. The second is 0 at first, which asks for the
    // count alone; the page numbers follow from offset 8.
    std::vector<BYTE> block(8 + 4 * 8, 0);
    std::memcpy(block.data(), &c.pages, 4);
    EXPECT_EQ(Ask(JFQUERY_PHYS_ORDER, block), c.answered) << c.order << "/" << c.pages;
    if (!c.answered) continue;
    EXPECT_EQ(D(block, 4), c.count) << c.order << "/" << c.pages;
    // Then the numbers, no more than the entries asked for.
    const DWORD entries = 2;
    // The count returned by the first call is replaced by room for two entries. With order 2 and 5
    // pages, 1 and 3 are written, page 5 is dropped and the remaining entries stay 0.
    std::memcpy(block.data() + 4, &entries, 4);
    EXPECT_TRUE(Ask(JFQUERY_PHYS_ORDER, block));
    for (size_t i = 0; i < 8; ++i) {
      const DWORD expected = i < c.numbers.size() && i < entries ? c.numbers[i] : 0;
      EXPECT_EQ(D(block, 8 + 4 * i), expected) << c.order << "/" << c.pages << " entry " << i;
    }
  }
}

TEST_F(JobFinishQueryTest, RotationRuleFollowsTheNupLayout) {
  struct Case {
    INT multiImage;
    WORD portrait, landscape;
  };
  // Layouts 1, 3 and 4 swap the two values, so portrait gets 2 and landscape 1, while 0, 2 and 5
  // keep 1 and 2. Only these two words depend on the layout; the 16 bytes from offset 16 are the
  // same for all six.
  for (const Case& c : {Case{0, 1, 2}, Case{1, 2, 1}, Case{2, 1, 2}, Case{3, 2, 1}, Case{4, 2, 1}, Case{5, 1, 2}}) {
    Dm()->iMultiImage = c.multiImage;
    Dm()->iRotationRule = 0;
    std::vector<BYTE> rule(32, 0xEE);
    ASSERT_TRUE(Ask(JFQUERY_ROTATION, rule)) << c.multiImage;
    EXPECT_EQ(D(rule, 0), 1u);
    EXPECT_EQ(W(rule, 4), c.portrait) << c.multiImage;
    EXPECT_EQ(W(rule, 6), c.landscape) << c.multiImage;
    EXPECT_EQ(D(rule, 8), 0u);
    EXPECT_EQ(D(rule, 12), 0u);
    EXPECT_EQ(D(rule, 16), 1u);
    EXPECT_EQ(W(rule, 20), 1u);
    EXPECT_EQ(W(rule, 22), 2u);
    EXPECT_EQ(W(rule, 24), 90u);
    EXPECT_EQ(W(rule, 26), 90u);
    EXPECT_EQ(D(rule, 28), 1u);
  }
  // With the rotation rule set to 1 the query is declined, and the block must keep every filler
  // byte.
  Dm()->iRotationRule = 1;
  std::vector<BYTE> rule(32, 0xEE);
  EXPECT_FALSE(Ask(JFQUERY_ROTATION, rule));
  EXPECT_EQ(rule, std::vector<BYTE>(32, 0xEE));
}

TEST_F(JobFinishQueryTest, SubstitutionCapacityAndCharacters) {
  std::vector<BYTE> out(4, 0);
  EXPECT_TRUE(Ask(JFQUERY_MAX_SUBST_CHARS, out));
  EXPECT_EQ(D(out, 0), 1u) << "one character per font";
  Dm()->fEnableCharSubst = 0;
  EXPECT_FALSE(Ask(JFQUERY_MAX_SUBST_CHARS, out));
  std::vector<BYTE> b = Font(u"Univers", 400, 1, 0, 4);
  EXPECT_FALSE(Ask(JFQUERY_SUBST_CHARS, b)) << "substitution switched off";
  Dm()->fEnableCharSubst = 1;

  struct Case {
    const char16_t* face;
    DWORD weight, italic, charset;
    BYTE capacity;
    BOOL answered;
  };
  // One character has to fit, so a capacity of 1 is enough and 0 is refused. Names must match
  // whole, which rules out "Helvetic", and an italic value of 2 matches no entry.
  const Case cases[] = {
      {u"Univers", 400, 1, 0, 4, TRUE},   {u"Univers", 700, 0, 0, 1, TRUE},    {u"Univers", 400, 2, 0, 4, FALSE},
      {u"Helvetica", 700, 1, 0, 1, TRUE}, {u"Helvetica", 400, 0, 2, 4, FALSE},  // symbol character set
      {u"Univers", 400, 1, 0, 0, FALSE},                                        // more characters than the capacity
      {u"Helvetic", 400, 0, 0, 4, FALSE}, {u"", 400, 0, 0, 4, FALSE},
  };
  for (const Case& c : cases) {
    b = Font(c.face, c.weight, c.italic, c.charset, c.capacity);
    EXPECT_EQ(Ask(JFQUERY_SUBST_CHARS, b), c.answered)
        << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face));
    if (!c.answered) continue;
    // Byte 77 gets the number of characters and the characters follow from 78. The single one is
    // 0x20AC, the euro sign.
    EXPECT_EQ(b[77], 1u);
    EXPECT_EQ(W(b, 78), 0x20ACu);
  }
}

// Here the capacity must equal the real number of items, which is 1. Both 0 and 2 are refused,
// whereas the query for the characters also accepts a capacity of 4.
TEST_F(JobFinishQueryTest, FontCodeDataNeedsTheExactCount) {
  struct Case {
    const char16_t* face;
    DWORD italic;
    BYTE capacity;
    BOOL answered;
    // The device code depends on the style as well as on the face: Univers gives 0x47 in italic
    // and 0x42 upright.
    WORD code;
    const char16_t* substitute;
    BYTE pitch;
  };
  const Case cases[] = {
      {u"Univers", 1, 1, TRUE, 0x47, u"EuroMatch", 0x32},
      {u"Univers", 0, 1, TRUE, 0x42, u"EuroMatch", 0x32},
      {u"Century Schoolbook", 0, 1, TRUE, 0x20AC, u"ITC Bookman Demi", 0x12},
      {u"ITC Zapf Chancery", 1, 1, TRUE, 0x20AC, u"ITC Zapf Chancery", 0x42},
      {u"Univers", 1, 2, FALSE, 0, nullptr, 0},  // one above the real number
      {u"Univers", 1, 0, FALSE, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> b = Font(c.face, 400, c.italic, 0, c.capacity);
    EXPECT_EQ(Ask(JFQUERY_FONT_CODE_DATA, b), c.answered);
    if (!c.answered) continue;
    FONTCODEITEM item;
    // The items start at 77, right behind the capacity, with no count byte between. That offset is
    // odd, so the item is copied out instead of being read in place.
    std::memcpy(&item, b.data() + 77, sizeof item);
    EXPECT_EQ(item.wChar, 0x20ACu);
    EXPECT_EQ(item.wDeviceCode, c.code);
    EXPECT_EQ(std::u16string(item.szFaceName), c.substitute);
    EXPECT_EQ(item.dwWeight, 0xFFFFFFFFu);
    EXPECT_EQ(item.dwItalic, 0xFFFFFFFFu);
    EXPECT_EQ(item.dwCharSet, 0u);
    EXPECT_EQ(item.bPitchAndFamily, c.pitch);
    EXPECT_EQ(item.bTrueTypeOnly, 1u);
    // An item takes 82 bytes, so the byte at 159 is the first one behind it and must still be
    // filler.
    EXPECT_EQ(b[77 + 82], 0xEE) << "one item only";
  }
}

TEST_F(JobFinishQueryTest, TheOtherCodesAreNotAnswered) {
  std::vector<BYTE> block(64, 0xEE);
  EXPECT_FALSE(Ask(JFQUERY_BOOKLET, block));
  // The booklet query writes its WORD although it returns FALSE. The codes in the loop below must
  // leave the whole block alone.
  EXPECT_EQ(W(block, 0), 0u) << "the booklet query gets a WORD 0";
  EXPECT_EQ(block[2], 0xEE);
  for (INT code : {2, 3, 4, 5, 6, 9, 14, 21, 22, -1}) {
    std::vector<BYTE> untouched(64, 0xEE);
    EXPECT_FALSE(Ask(code, untouched)) << code;
    EXPECT_EQ(untouched, std::vector<BYTE>(64, 0xEE)) << code;
  }
  EXPECT_FALSE(ModelJobFinishCallBack(mcb_.get(), nullptr, Dm(), nullptr, JFQUERY_PHYS_ORDER, nullptr));
  // A model index without a substitution row substitutes nothing.
  mcb_->iPrinterIndex = 7;
  std::vector<BYTE> out(4, 0);
  EXPECT_FALSE(Ask(JFQUERY_MAX_SUBST_CHARS, out));
}

TEST(GraphicsCallbacks, SmallCallbacks) {
  McbPtr mcb = BuildModelControlBlock(McbSpec{});
  ASSERT_NE(mcb, nullptr);
  // The getter returns the address of the field inside the DEVMODE it was given, so a caller can
  // change the setting through it. Without a control block it returns null.
  EXPECT_EQ(ModelGetEMFEnabled(mcb.get(), mcb->lpDefaultDM), &mcb->lpDefaultDM->fEMFEnabled);
  EXPECT_EQ(ModelGetEMFEnabled(nullptr, mcb->lpDefaultDM), nullptr);
  EXPECT_EQ(ModelOutputBitmap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
            0);
  EXPECT_FALSE(UPMhandler::Lock(mcb.get(), mcb->lpDefaultDM)) << "no user papers yet";
  EXPECT_FALSE(UPMhandler::Restore(mcb.get(), mcb->lpDefaultDM));
  // Filled with x, so that a terminator at the front is known to come from the call.
  WCHAR name[4] = {u'x', u'x', u'x', u'x'};
  UPMhandler::GetName(name, 0, 4, nullptr);
  EXPECT_EQ(name[0], 0);
  UPMFreeStorage();
}

TEST(GraphicsCallbacks, CopyStringWAlwaysTerminatesAndPads) {
  struct Case {
    const char16_t* source;
    INT n;
    // Built with an explicit length where it contains zeros, since a plain literal would end at
    // the first one.
    std::u16string expected;  // the n characters written (the rest keeps 'x')
  };
  // At most n - 1 characters are copied and the rest of the n is zeroed: "abcdef" with n = 4 gives
  // "abc" and a terminator. A null source counts as empty, and n = 0 writes nothing, not even a
  // terminator.
  const Case cases[] = {
      {u"abc", 6, std::u16string(u"abc\0\0\0", 6)},
      {u"abcdef", 4, std::u16string(u"abc\0", 4)},
      {u"abc", 4, std::u16string(u"abc\0", 4)},
      {u"", 3, std::u16string(u"\0\0\0", 3)},
      {u"abc", 1, std::u16string(u"\0", 1)},
      {nullptr, 2, std::u16string(u"\0\0", 2)},
      {u"abc", 0, u""},
  };
  for (const Case& c : cases) {
    std::u16string buffer(8, u'x');
    CopyStringW(buffer.data(), c.source, c.n);
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(c.n)), c.expected) << c.n;
    // Everything from n on must still be x, which shows that neither the copy nor the padding runs
    // past the end.
    EXPECT_EQ(buffer.substr(static_cast<size_t>(c.n)), std::u16string(8 - static_cast<size_t>(c.n), u'x')) << c.n;
  }
}

}  // namespace
