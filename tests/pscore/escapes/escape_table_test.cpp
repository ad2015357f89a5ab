// Every escape of the core against short, missing and odd inputs and outputs: the result, the last
// error, the bytes of the output written, the job copy untouched by a refusal; the counters, the
// settings round trip and hostile settings images; pass-through prefixes and the EPS placement.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/devmode_validate.h"
#include "model/setting_ids.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/document/document_control.h"
#include "tests/pscore/escapes/escape_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

constexpr DWORD kUntouched = 0x5A5A;  // the last error before each call
// Fills the output before each call; a byte that no longer holds this value was written by the
// escape.
constexpr BYTE kCanary = 0xCC;
// The slot's -1 as an unsigned number. In the table it comes with an untouched last error where an
// escape is not served, and with ERROR_INVALID_PARAMETER where one is served but its buffers are
// wrong.
constexpr ULONG kFail = 0xFFFFFFFFu;
// This and the next value are placeholders in the result column, because the real numbers are
// known only once a PDEV exists. The loop replaces them before comparing.
constexpr ULONG kCopyLimit = 0xFFFFFFFEu;  // stands for the model's copy limit
constexpr ULONG kSize = 0xFFFFFFFDu;       // stands for the job copy's size

// Low byte first, as the escapes read their WORD: 4116 is 0x1014 and becomes 0x14, 0x10.
std::vector<BYTE> Word(WORD w) { return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}; }
std::vector<BYTE> Dword(DWORD d) {
  std::vector<BYTE> v(4);
  std::memcpy(v.data(), &d, 4);
  return v;
}
// Filled with ones and not zeros, so a DWORD read from it is 0x01010101. For 15208 that is a
// selector other than 0 and 1, which is refused without an error.
std::vector<BYTE> Bytes(size_t n) { return std::vector<BYTE>(n, 1); }

// One call and what it may do. The input size is always that of in, so a row with inNull leaves in
// empty and passes NULL with size 0. cjOut is the size claimed for the output, whatever the real
// buffer holds. passThrough goes to Start, where -1 forbids the pass-through escapes.
struct Case {
  const char* what;
  ULONG esc;
  bool inNull;
  std::vector<BYTE> in;
  bool outNull;
  ULONG cjOut;
  ULONG result;
  DWORD error;        // kUntouched: the call leaves the last error alone
  ULONG outWritten;   // bytes of the output changed at most; none past them
  INT passThrough = 1;
};

TEST_F(EscapeTest, EveryEscapeReadsAndWritesOnlyInsideItsBuffers) {
  // Sizes come in pairs around each limit where one exists: 10 and 11 bytes for 20, 15 and 16 for
  // 42, 9 and 10 for 4111. The counted escapes get a count larger than their data, such as 5 with
  // four bytes present. High bits in the escape number must not change which escape is meant.
  const std::vector<Case> cases = {
      {"query 20", 8, false, Word(20), true, 0, 1, kUntouched, 0},
      {"query 17: the copy limit", 8, false, Word(17), true, 0, kCopyLimit, kUntouched, 0},
      {"query 15003", 8, false, Word(15003), true, 0, 0, kUntouched, 0},
      {"query 4116 is a draw escape", 8, false, Word(4116), true, 0, 0, kUntouched, 0},
      {"query with high bits", 0xABCD0008u, false, Word(15202), true, 0, 1, kUntouched, 0},
      {"query without pass-through", 8, false, Word(37), true, 0, 0, kUntouched, 0, -1},
      {"query short", 8, false, Bytes(1), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"query NULL", 8, true, {}, true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"15003", 15003, false, Bytes(8), false, 8, kFail, kUntouched, 0},
      {"unknown", 1234, false, Bytes(8), false, 8, kFail, kUntouched, 0},
      {"unknown with high bits", 0xFFFF0000u | 15003, false, Bytes(8), false, 8, kFail, kUntouched, 0},
      {"4116 through DrvEscape", 4116, false, Bytes(40), false, 8, kFail, kUntouched, 0},
      {"copies NULL", 17, true, {}, false, 4, kFail, kUntouched, 0},
      {"copies short in", 17, false, Bytes(3), false, 4, kFail, ERROR_INVALID_PARAMETER, 0},
      {"copies short out", 17, false, Dword(2), false, 3, kFail, ERROR_INVALID_PARAMETER, 0},
      {"copies", 17, false, Dword(0), false, 4, 1, kUntouched, 4},
      {"copies without output", 17, false, Dword(1), true, 0, 1, kUntouched, 0},
      {"technology short", 20, true, {}, false, 10, 0, ERROR_INVALID_PARAMETER, 0},
      {"technology", 20, true, {}, false, 11, 1, kUntouched, 11},
      {"technology, high bits", 0x7FFF0014u, true, {}, false, 32, 1, kUntouched, 11},
      {"technology without pass-through", 20, true, {}, false, 32, kFail, kUntouched, 0, -1},
      {"EPS printing short", 33, false, Bytes(1), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"EPS printing off", 32801, true, {}, true, 0, 1, kUntouched, 0},
      {"ignore NULL", 38, true, {}, true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"ignore short", 38, false, Bytes(1), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"ignore", 38, false, Word(1), true, 0, 1, kUntouched, 0},
      {"device units NULL", 42, true, {}, true, 0, 0, kUntouched, 0},
      {"device units short", 42, true, {}, false, 15, 0, ERROR_INVALID_PARAMETER, 0},
      {"device units", 42, true, {}, false, 16, 1, kUntouched, 16},
      {"clip NULL", 4097, true, {}, true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"clip short", 4097, false, Bytes(1), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"clip unknown kind", 4097, false, Word(3), true, 0, 0, kUntouched, 0},
      {"header short", 4111, true, {}, false, 9, 0, ERROR_INVALID_PARAMETER, 0},
      {"header", 4111, true, {}, false, 10, 1, kUntouched, 10},
      {"passthrough short", 19, false, Bytes(1), true, 0, kFail, ERROR_INVALID_PARAMETER, 0},
      {"passthrough count beyond", 19, false, {5, 0, 'a', 'b', 'c', 'd'}, true, 0, kFail, ERROR_INVALID_PARAMETER, 0},
      {"ps data count beyond", 37, false, {0xFF, 0xFF, 'a'}, true, 0, kFail, ERROR_INVALID_PARAMETER, 0},
      {"ps passthrough NULL", 4115, true, {}, true, 0, kFail, ERROR_INVALID_PARAMETER, 0},
      {"passthrough empty", 19, false, {0, 0}, true, 0, 0, kUntouched, 0},
      {"settings out", 15000, true, {}, false, 16, 1, kUntouched, 16},
      {"settings out NULL", 15000, true, {}, true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"settings in short", 15001, false, Bytes(100), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"settings in NULL", 15001, true, {}, true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"settings size", 15002, true, {}, true, 0, kSize, kUntouched, 0},
      {"job page", 15004, true, {}, true, 0, 1, kUntouched, 0},
      {"outline short", 15005, false, Bytes(11), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"outline long", 15005, false, Bytes(13), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"physical pages short", 15200, false, Bytes(3), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"job pages short", 15201, false, Bytes(3), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"instruction short", 15203, false, Bytes(3), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"repeat short", 15204, false, Bytes(7), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"side short", 15208, false, Bytes(7), true, 0, 0, ERROR_INVALID_PARAMETER, 0},
      {"side selector 2", 15208, false, Bytes(8), true, 0, 0, kUntouched, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh PDEV for each row, so copies, counters or a setting changed by one row cannot alter
    // the result of the next.
    PDEV* pdev = Start(c.passThrough);
    ASSERT_NE(pdev, nullptr);
    const DWORD size = static_cast<DWORD>(mcb->iCompleteDevmodeSize);
    // Copies the whole complete size of the job copy, the private part included, to compare after
    // a refusal.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(JobCopy(pdev)), reinterpret_cast<BYTE*>(JobCopy(pdev)) + size);
    std::vector<BYTE> in = c.in;
    // The buffer is larger than the largest size a row claims, 32 bytes, so a write past the
    // claimed end lands in canary bytes and is seen.
    std::vector<BYTE> out(64, kCanary);
    // Set directly before the call, because Start may leave an error of its own.
    SetLastError(kUntouched);
    const ULONG got = Esc(c.esc, c.inNull ? nullptr : in.data(), static_cast<ULONG>(in.size()),
                          c.outNull ? nullptr : out.data(), c.cjOut);
    ULONG want = c.result;
    if (want == kCopyLimit) want = static_cast<ULONG>(GetCopyLimit(Settings(pdev)));
    if (want == kSize) want = size;
    EXPECT_EQ(got, want);
    // A success may leave a lookup's error behind; a refusal sets its own, or none for -1.
    if (c.error != kUntouched || got == kFail) {
      // Checks the rows that name an error and those that return -1. Other rows, including those
      // that return 0 without an error, are not held to a last error.
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Runs from the first byte the row does not allow to the end of the buffer. With outWritten at
    // 0 the whole buffer must be unchanged.
    for (size_t i = c.outWritten; i < out.size(); ++i) ASSERT_EQ(out[i], kCanary) << "output byte " << i;
    if (c.outWritten > 0) {
      // At least one of the allowed bytes must differ from the canary, so an escape that reports
      // success but writes nothing is caught. A single written byte that happens to be 0xCC does
      // no harm.
      EXPECT_NE(std::memcmp(out.data(), std::vector<BYTE>(c.outWritten, kCanary).data(), c.outWritten), 0);
    }
    if (c.error != kUntouched || got == kFail) {
      // Only refusals are compared: an accepted escape such as 17 is meant to change the job copy.
      EXPECT_EQ(std::memcmp(before.data(), JobCopy(pdev), size), 0) << "a refusal changed the job copy";
    }
    Disable(pdev);
  }
}

TEST_F(EscapeTest, CopyCountIsHeldToTheModelAndReachesTheJobCopy) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const INT limit = GetCopyLimit(Settings(pdev));
  ASSERT_GT(limit, 1) << "the model's limit must be visible against the 1 of an ordinary query";
  // For 17 the query answers with the limit itself, while the other served escapes in the table
  // answer 1.
  EXPECT_EQ(EscWord(8, 17), static_cast<ULONG>(limit));
  // Zero is raised to 1 and anything above the limit is lowered to it. The last two values would
  // be negative as signed numbers; they must count as huge requests and give the limit, not 1.
  const struct {
    DWORD asked, granted;
  } cases[] = {{0, 1}, {3, 3}, {static_cast<DWORD>(limit), static_cast<DWORD>(limit)}, {0xFFFFFFFFu, static_cast<DWORD>(limit)},
               {0x80000000u, static_cast<DWORD>(limit)}};
  for (const auto& c : cases) {
    DWORD out = 0;
    EXPECT_EQ(Esc(0x10000u | 17, &c.asked, 4, &out, 4), 1u);
    EXPECT_EQ(out, c.granted) << c.asked;
    // The granted count has to agree in three places: the caller's output, the PDEV and the
    // setting in the job copy. A difference would tell the application one number and print
    // another.
    EXPECT_EQ(pdev->iCopies, static_cast<INT>(c.granted));
    EXPECT_EQ(GetRawSetting(Settings(pdev), setting::iCopies), static_cast<INT>(c.granted));
  }
}

TEST_F(EscapeTest, JournalCountersReachTheirSettings) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  // A reference to the PDEV's settings, so each read below sees what the escape before it stored.
  const CoreSettings& s = Settings(pdev);
  EXPECT_EQ(EscDword(15200, 17), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iTotalPhysicalPages), 17);
  EXPECT_EQ(EscDword(15201, 23), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iTotalJobPages), 23);
  // One call fills two settings, first the repeat number and then the job page. The 9 is what
  // 15004 returns next, so that escape reads the counter and does not count pages itself.
  EXPECT_EQ(EscPair(15204, 4, 9), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iRepeatNumber), 4);
  EXPECT_EQ(GetRawSetting(s, setting::iJobPageNumber), 9);
  EXPECT_EQ(Esc(15004, nullptr, 0), 9u);
  // An instruction page sets the job page aside and brings it back.
  EXPECT_EQ(EscDword(15203, 2), 1u);
  // While an instruction page is active the job page reads 0. The 9 must be kept elsewhere
  // meanwhile, because a following 15203 with 0 has to bring it back.
  EXPECT_EQ(GetRawSetting(s, setting::iInstructionPageNumber), 2);
  EXPECT_EQ(GetRawSetting(s, setting::iJobPageNumber), 0);
  EXPECT_EQ(EscDword(15203, 0), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iInstructionPageNumber), 0);
  EXPECT_EQ(GetRawSetting(s, setting::iJobPageNumber), 9);
  EXPECT_EQ(EscPair(15208, 0, 3), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iCopyNumber), 3);
  EXPECT_EQ(EscPair(15208, 1, 1), 1u);
  EXPECT_EQ(GetRawSetting(s, setting::iInsertedBlankPage), 1);
  // Selector 0 stores the copy number and 1 the inserted blank page. Any other selector returns 0
  // and stores nothing, so the copy number stays 3 and does not become 5.
  EXPECT_EQ(EscPair(15208, 7, 5), 0u);
  EXPECT_EQ(GetRawSetting(s, setting::iCopyNumber), 3);
}

// Both escapes return the depth after the call: two opens give 1 and 2, the closes 1 and 0. A
// close with nothing open stays at 0; a depth of -1 would make the next open look like no bracket
// at all.
TEST_F(EscapeTest, PathBracketDepthNeverGoesBelowZero) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Esc(4098, nullptr, 0), 0u);
  EXPECT_EQ(Esc(4096, nullptr, 0), 1u);
  EXPECT_NE(pdev->out.dwPageFlags & kPagePathBracket, 0u);
  EXPECT_EQ(Esc(4096, nullptr, 0), 2u);
  EXPECT_EQ(Esc(4098, nullptr, 0), 1u);
  // The page flag belongs to the outermost bracket, so closing the inner one must leave it set.
  EXPECT_NE(pdev->out.dwPageFlags & kPagePathBracket, 0u);
  EXPECT_EQ(Esc(4098, nullptr, 0), 0u);
  EXPECT_EQ(pdev->out.dwPageFlags & kPagePathBracket, 0u);
  EXPECT_EQ(Esc(4098, nullptr, 0), 0u);
  EXPECT_EQ(pdev->iPathBracketDepth, 0);
  // A bracket left open ends with its document.
  EXPECT_EQ(Esc(4096, nullptr, 0), 1u);
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  EXPECT_EQ(pdev->iPathBracketDepth, 0);
  EXPECT_EQ(pdev->out.dwPageFlags & kPagePathBracket, 0u);
}

// The images an application or a journal might hand 15001: each is refused and leaves the job
// copy as it was.
TEST_F(EscapeTest, HostileSettingsImagesAreRefused) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const DWORD size = static_cast<DWORD>(mcb->iCompleteDevmodeSize);
  std::vector<BYTE> good(size);
  // Starts from an image the core itself produced and the validator accepts. A refusal below is
  // then due to the mutation and not to a flaw the image had from the beginning.
  ASSERT_EQ(Esc(15000, nullptr, 0, good.data(), size), 1u);
  ASSERT_TRUE(IsValidDevmode(mcb.get(), reinterpret_cast<const _CDEVMODE*>(good.data()), size));
  // The image is a copy of the job copy, so it serves as the reference for the comparison after
  // each refusal.
  const std::vector<BYTE> before = good;
  const char* layout[] = {"dmSize", "dmDriverExtra", "iCompleteDevmodeSize", "iOffsetPS", "iOffsetSS",
                          "iPublicDevmodeSize", "iPrivateDevmodeSize", "iNumberOfAddOns"};
  std::vector<const velq::model::FieldInfo*> strings;
  // Collects the text fields from the layout table, so a field added there is covered without a
  // change here.
  for (const auto& f : velq::model::kLayout) {
    if (f.kind == velq::model::FieldKind::CharRun && f.width > 0) strings.push_back(&f);
  }
  ASSERT_FALSE(strings.empty());
  // A fixed seed repeats the same mutations on each run, so the number in a failure message leads
  // back to the same image.
  std::mt19937 rng(1234);
  for (int i = 0; i < 10000; ++i) {
    std::vector<BYTE> image = good;
    DWORD cj = size;
    switch (i % 4) {
      case 0:  // short or long
        // The claimed size lies between 0 and twice the real one. The exact size would be accepted
        // and is replaced by one byte less.
        cj = static_cast<DWORD>(rng() % (size * 2 + 1));
        if (cj == size) cj = size - 1;
        // The image grows to at least the claimed size, so a long claim is still backed by real
        // memory. The extra byte keeps the pointer from being null when the claim is 0.
        image.resize(cj + 1, 0);
        break;
      case 1: {  // another layout, hostile offsets
        const char* name = layout[rng() % std::size(layout)];
        // Raises the field by 1 to 0x7FFE, so it always differs from the good value, even in a 16
        // bit field such as dmSize. With i at 9 or 13 the high bit is set as well, which puts an
        // offset far outside the image; with 1 or 5 it is not.
        const INT v = ReadNamed(image.data(), name) + 1 + static_cast<INT>(rng() % 0x7FFE);
        StoreNamed(image.data(), name, (i & 8) != 0 ? v | 0x40000000 : v);
        break;
      }
      case 2: {  // a text field without its end
        const auto* f = strings[rng() % strings.size()];
        // Fills the full width, so no NUL is left in the field. A reader that trusted the text to
        // end would run on into the next field.
        std::memset(image.data() + f->offset, 'A', f->width);
        break;
      }
      default:  // a marker gone, and a field far out of range
        // Clears the first four bytes and also sets the copies to a value from -1 to -1000.
        std::memset(image.data(), 0, 4);
        StoreSetting(image.data(), setting::iCopies, -static_cast<INT>(rng() % 1000) - 1);
        break;
    }
    // Cleared on each pass, or the error of the pass before could stand in for one this call
    // failed to set.
    SetLastError(0);
    ASSERT_EQ(Esc(15001, image.data(), cj), 0u) << "mutation " << i;
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(std::memcmp(JobCopy(pdev), before.data(), size), 0) << "mutation " << i;
  }
}

TEST(JobControlPrefix, DropsCtrlDAndPjlLinesUpToTheFirstPostScriptByte) {
  // The 51 is 9 + 10 + 31 + 1 bytes. In the row that expects 5, a Ctrl-D, a line of three bytes
  // starting with @ and another Ctrl-D are dropped; the blank ends the prefix although PostScript
  // has not begun, and the line need not say @PJL.
  const struct {
    std::string data;
    DWORD drop;
  } cases[] = {
      {"%!PS\n", 0},
      {"\x04\x04%!PS\n", 2},
      {"\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\n\x04%!PS\n", 51},
      {"@PJL SET A=1", 12},       // no line end: everything, and no further
      {"\x1B%-12345X", 9},
      {"\x04@x\n\x04 %!", 5},
      {"", 0},
  };
  for (const auto& c : cases) {
    // The length is passed on its own, so the count may not run past it, as in the rows without a
    // line end and with no data.
    EXPECT_EQ(CountJobControlPrefix(reinterpret_cast<const BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size())),
              c.drop)
        << c.data;
  }
}

}  // namespace
}  // namespace velq::pscore::test
