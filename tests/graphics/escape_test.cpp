// DrvEscape: the journal player's queries 15206 and 15212 answered by the model, bounded by the
// output buffer; every other escape goes to the core.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/escape_jobfinish.h"
#include "graphics/model_callbacks.h"
#include "platform/base/errors.h"
#include "platform/engine/escapes.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using velq::test::GraphicsTest;

constexpr BYTE kGuard = 0xA5;

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(b.data() + at, &v, 2); }
DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  DWORD v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
WORD Get16(const std::vector<BYTE>& b, size_t at) {
  WORD v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// A 15206 request: the code word, then the block.
std::vector<BYTE> Query(WORD code, size_t blockSize) {
  std::vector<BYTE> b(2 + blockSize, 0);
  Put16(b, 0, code);
  return b;
}

// A code-8 request: pages and entries.
std::vector<BYTE> PageOrder(DWORD pages, DWORD entries, size_t numbersRoom) {
  std::vector<BYTE> b = Query(8, 8 + 4 * numbersRoom);
  Put32(b, 2, pages);
  Put32(b, 6, entries);
  return b;
}

// A code-13 request for a font, with room for n items.
std::vector<BYTE> FontCodes(const char16_t* face, DWORD italic, DWORD charset, BYTE capacity, size_t itemsRoom) {
  std::vector<BYTE> b = Query(13, 77 + sizeof(FONTCODEITEM) * itemsRoom);
  for (size_t i = 0; face[i] != 0; ++i) Put16(b, 2 + 2 * i, face[i]);
  Put32(b, 2 + 64, 400);
  Put32(b, 2 + 68, italic);
  Put32(b, 2 + 72, charset);
  b[2 + 76] = capacity;
  return b;
}

class EscapeTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    pdev_ = Enable(u"TEST PLAIN");
    ASSERT_NE(pdev_, nullptr);
    so_.dhpdev = pdev_;
    Settings(pdev_)->iPrnOrder = 2;  // the odd pages
    Settings(pdev_)->fEnableCharSubst = 1;
    ClearLogs();
  }
  // The escape with an output buffer of the input's size followed by guard bytes.
  ULONG Escape(ULONG esc, const std::vector<BYTE>& in, std::vector<BYTE>* out, ULONG cjOut = 0xFFFFFFFF) {
    const ULONG size = cjOut == 0xFFFFFFFF ? static_cast<ULONG>(in.size()) : cjOut;
    out->assign(size + 16, kGuard);
    auto escape = Fn<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvEscape);
    const ULONG r = escape(&so_, esc, static_cast<ULONG>(in.size()), const_cast<BYTE*>(in.data()), size, out->data());
    for (size_t i = size; i < out->size(); ++i) EXPECT_EQ((*out)[i], kGuard) << "written past the output at " << i;
    out->resize(size);
    return r;
  }
  DHPDEV pdev_ = nullptr;
  SURFOBJ so_{};
};

TEST_F(EscapeTest, UserPageOrderAnswersTheCountAndThenThePages) {
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(JFESC_QUERY, PageOrder(5, 0, 0), &out), 1u);
  EXPECT_EQ(Get16(out, 0), 8u) << "the code word is copied";
  EXPECT_EQ(Get32(out, 2), 5u);
  EXPECT_EQ(Get32(out, 6), 3u) << "pages 1, 3, 5";
  EXPECT_EQ(Escape(JFESC_QUERY, PageOrder(5, 3, 3), &out), 1u);
  EXPECT_EQ(Get32(out, 10), 1u);
  EXPECT_EQ(Get32(out, 14), 3u);
  EXPECT_EQ(Get32(out, 18), 5u);
  // The even pages; and an order the model does not answer.
  Settings(pdev_)->iPrnOrder = 3;
  EXPECT_EQ(Escape(JFESC_QUERY, PageOrder(5, 0, 0), &out), 1u);
  EXPECT_EQ(Get32(out, 6), 2u);
  Settings(pdev_)->iPrnOrder = 1;
  EXPECT_EQ(Escape(JFESC_QUERY, PageOrder(5, 0, 0), &out), 0u);
  EXPECT_EQ(core_->count, 0) << "the model answers, not the core";
}

TEST_F(EscapeTest, EveryAnswerStaysInsideTheOutput) {
  std::vector<BYTE> out;
  // 100 entries asked with room for two numbers: two are written and the count says so.
  std::vector<BYTE> in = PageOrder(9, 100, 2);
  EXPECT_EQ(Escape(JFESC_QUERY, in, &out), 1u);
  EXPECT_EQ(Get32(out, 6), 2u);
  EXPECT_EQ(Get32(out, 10), 1u);
  EXPECT_EQ(Get32(out, 14), 3u);
  // A block too short for its own header; a code word alone; nothing at all.
  EXPECT_EQ(Escape(JFESC_QUERY, Query(8, 7), &out), 0u);
  EXPECT_EQ(Escape(JFESC_QUERY, Query(13, 76), &out), 0u);
  EXPECT_EQ(Escape(JFESC_QUERY, std::vector<BYTE>{8, 0}, &out), 0u);
  EXPECT_EQ(Escape(JFESC_QUERY, std::vector<BYTE>{8}, &out), 0u);
  // A capacity of 200 items with room for one is refused: nothing lowers the capacity to what the
  // buffer holds (the model would then answer for a capacity the caller did not give), and so is
  // one above the real number of characters with room for it.
  in = FontCodes(u"Univers", 1, 0, 200, 1);
  EXPECT_EQ(Escape(JFESC_QUERY, in, &out), 0u);
  in = FontCodes(u"Univers", 1, 0, 2, 2);
  EXPECT_EQ(Escape(JFESC_QUERY, in, &out), 0u);
  EXPECT_EQ(out[2 + 76], 2u);
  // Sizes that differ are refused before anything is read or written.
  in = PageOrder(5, 0, 0);
  EXPECT_EQ(Escape(JFESC_QUERY, in, &out, static_cast<ULONG>(in.size()) + 4), 0u);
  EXPECT_EQ(out[0], kGuard);
}

TEST_F(EscapeTest, FontCodeDataAtThePlayersSizeGivesTheSubstitute) {
  std::vector<BYTE> out;
  std::vector<BYTE> in = FontCodes(u"Univers", 1, 0, 1, 1);
  ASSERT_EQ(in.size(), 79u + 82u);
  ASSERT_EQ(Escape(JFESC_QUERY, in, &out), 1u);
  FONTCODEITEM item;
  std::memcpy(&item, out.data() + 2 + 77, sizeof item);
  EXPECT_EQ(item.wChar, 0x20ACu);
  EXPECT_EQ(item.wDeviceCode, 0x47u);
  EXPECT_EQ(std::u16string(item.szFaceName), u"EuroMatch");
  EXPECT_EQ(item.dwWeight, 0xFFFFFFFFu);
  EXPECT_EQ(item.dwItalic, 0xFFFFFFFFu);
  EXPECT_EQ(item.dwCharSet, 0u);
  EXPECT_EQ(item.bPitchAndFamily, 0x32u);
  EXPECT_EQ(item.bTrueTypeOnly, 1u);
  // Asked for one more item than the font has: not answered.
  EXPECT_EQ(Escape(JFESC_QUERY, FontCodes(u"Univers", 1, 0, 2, 2), &out), 0u);
  // Code 12 is the job-finishing core's question, not the player's.
  EXPECT_EQ(Escape(JFESC_QUERY, Query(12, 80), &out), 0u);
}

TEST_F(EscapeTest, PageMarkEscapeTakesItsCodeAtByteFourAndLeavesPageMarksAlone) {
  std::vector<BYTE> out;
  // The player's page-mark block (code 21) is the printer interface DLL's.
  std::vector<BYTE> marks(40, 0);
  Put16(marks, 4, 21);
  EXPECT_EQ(Escape(JFESC_PAGEMARK, marks, &out), 0u);
  // Code 8 at byte 4, the block being the output as it is: the same buffer in and out.
  std::vector<BYTE> block(8 + 4 * 8, 0);
  Put32(block, 0, 5);
  Put32(block, 4, 8);  // the entries field holds the code
  auto escape = Fn<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvEscape);
  const ULONG size = static_cast<ULONG>(block.size());
  EXPECT_EQ(escape(&so_, JFESC_PAGEMARK, size, block.data(), size, block.data()), 1u);
  EXPECT_EQ(Get32(block, 8), 1u);
  EXPECT_EQ(Get32(block, 12), 3u);
  EXPECT_EQ(Get32(block, 16), 5u);
  EXPECT_EQ(Get32(block, 20), 0u);
}

TEST_F(EscapeTest, OtherEscapesReachTheCoreAndACancelledJobReachesNothing) {
  std::vector<BYTE> out;
  std::vector<BYTE> in(4, 0);
  EXPECT_EQ(Escape(PASSTHROUGH, in, &out), 1u);
  ASSERT_EQ(CallsOf(core_, 18).size(), 1u);
  EXPECT_EQ(CallsOf(core_, 18)[0].arg, static_cast<uintptr_t>(PASSTHROUGH));
  Header(pdev_)->fJobCancelled = TRUE;
  SetLastError(0);
  EXPECT_EQ(Escape(JFESC_QUERY, PageOrder(5, 0, 0), &out), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(out[0], kGuard);
}

}  // namespace
