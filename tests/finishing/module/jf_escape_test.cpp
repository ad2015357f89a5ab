// The escapes of a recording PDEV through slot 18 of its table: the announced escapes, the job's
// names, the DEVMODE escapes, the cancel escape, the resident list, and malformed inputs.
#include "tests/finishing/module/jf_harness.h"

#include "model/devmode_validate.h"
#include "model/setting_ids.h"

namespace {

using velq::test::JfHarness;
constexpr ULONG kFailed = static_cast<ULONG>(-1);

class JfEscapeTest : public JfHarness {
 protected:
  void SetUp() override {
    JfHarness::SetUp();
    pdev_ = Enable(RecordingDevmode());
    ASSERT_NE(pdev_, nullptr);
    ASSERT_EQ(Header(pdev_)->iJobFinishType, JOBFINISH_RECORDED);
  }
  DHPDEV pdev_ = nullptr;
};

TEST_F(JfEscapeTest, QueryEscSupportAnnouncesTheRecordingEscapesOnly) {
  struct Case {
    DWORD escape;
    ULONG answer;
  } cases[] = {
      {15226, TRUE}, {15010, TRUE}, {15220, TRUE}, {15221, TRUE}, {15228, TRUE},
      {15000, 0},    {15003, 0},    {15229, 0},    {15230, 0},    {1, 0},
      // Recorded escapes the PostScript core answers: pass-through always, EPS printing when the
      // model allows pass-through (the test model does).
      {19, TRUE},    {33, TRUE},    {4568, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QuerySupport(pdev_, c.escape), c.answer) << c.escape;
  // The queried number as a WORD from 2 or 3 bytes, nothing from fewer.
  const BYTE word[3] = {0x8A, 0x3B, 0x77};  // 15242 + a stray byte
  EXPECT_EQ(Escape(pdev_, 8, 3, word), 0u);
  const BYTE probe[3] = {0x9A, 0x3B, 0x77};  // 15258
  EXPECT_EQ(Escape(pdev_, 8, 2, probe), 0u);
  const WORD w15226 = 15226;
  EXPECT_EQ(Escape(pdev_, 8, 2, &w15226), 1u);
  EXPECT_EQ(Escape(pdev_, 8, 1, &w15226), 0u);
  EXPECT_EQ(Escape(pdev_, 8, 4, nullptr), 0u);
}

TEST_F(JfEscapeTest, TheJobsNamesAreStoredUnchangedAndReadBackInPart) {
  const std::u16string name = u"/tmp/ZMT7.TMP";
  const ULONG size = static_cast<ULONG>(name.size() * 2);
  for (ULONG set : {15221u, 15223u, 15225u, 15228u}) {
    EXPECT_EQ(Escape(pdev_, set, size, name.data()), size) << set;
    EXPECT_EQ(GetName(pdev_, set - 1), name) << set;
  }
  EXPECT_EQ(Escape(pdev_, 15220, 0, nullptr, 0, nullptr), size) << "the length";
  char16_t part[8] = {};
  EXPECT_EQ(Escape(pdev_, 15220, 0, nullptr, 10, part), 10u);
  EXPECT_EQ(std::u16string(part), name.substr(0, 5));
  EXPECT_EQ(part[5], u'\0') << "nothing beyond the 10 bytes";
  // An odd length keeps whole characters; no data clears the name.
  EXPECT_EQ(Escape(pdev_, 15223, 5, name.data()), 4u);
  EXPECT_EQ(GetName(pdev_, 15222), name.substr(0, 2));
  EXPECT_EQ(Escape(pdev_, 15223, 0, nullptr), 0u);
  EXPECT_EQ(Escape(pdev_, 15222, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(JfEscapeTest, TheDevmodeEscapesStayWithinTheCopyAndTakeOnlyValidImages) {
  PDEVHEADER* h = Header(pdev_);
  const ULONG size = static_cast<ULONG>(h->lpMCB->iCompleteDevmodeSize);
  EXPECT_EQ(Escape(pdev_, 15002, 0, nullptr), size);
  // 15000 into a larger buffer copies the copy and no more.
  std::vector<BYTE> out(size + 64, 0xEE);
  EXPECT_EQ(Escape(pdev_, 15000, 0, nullptr, static_cast<ULONG>(out.size()), out.data()), 1u);
  EXPECT_EQ(std::memcmp(out.data(), h->lpDevmode, size), 0);
  EXPECT_EQ(out[size], 0xEE);

  // 15001 with the image read back and one setting changed; its layout fields are the block's.
  std::vector<BYTE> image(out.begin(), out.begin() + size);
  auto* dm = reinterpret_cast<_CDEVMODE*>(image.data());
  dm->dm.dmCopies = 3;
  dm->dm.dmSize = 220;
  std::vector<BYTE> longer = image;
  longer.resize(size + 100, 0x11);
  EXPECT_EQ(Escape(pdev_, 15001, static_cast<ULONG>(longer.size()), longer.data()), 1u);
  EXPECT_EQ(h->lpDevmode->dm.dmCopies, 3);

  struct Bad {
    const char* what;
    std::vector<BYTE> bytes;
    bool nullInput;
  };
  std::vector<BYTE> badSize = image;
  reinterpret_cast<_CDEVMODE*>(badSize.data())->dm.dmSize = 7;
  std::vector<BYTE> badExtra = image;
  reinterpret_cast<_CDEVMODE*>(badExtra.data())->dm.dmDriverExtra = 0x7FFF;
  const Bad bad[] = {
      {"no input", {}, true},
      {"a dmSize below the public part", badSize, false},
      {"a driver extra beyond the image", badExtra, false},
  };
  for (const Bad& b : bad) {
    SetLastError(0);
    const ULONG r = Escape(pdev_, 15001, static_cast<ULONG>(b.bytes.size()), b.nullInput ? nullptr : b.bytes.data());
    EXPECT_EQ(r, 0u) << b.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << b.what;
    EXPECT_EQ(h->lpDevmode->dm.dmCopies, 3) << b.what << ": the copy is unchanged";
  }
}

TEST_F(JfEscapeTest, CountersResidentFontsAndUnknownEscapes) {
  EXPECT_EQ(Escape(pdev_, 15004, 0, nullptr), 1u) << "the running page number";
  BYTE fonts[150] = {};
  EXPECT_EQ(Escape(pdev_, 15010, sizeof fonts, fonts), 1u) << "two whole entries";
  EXPECT_EQ(Escape(pdev_, 15010, 0, nullptr), 1u) << "no input empties the list";
  EXPECT_EQ(Escape(pdev_, 4242, 0, nullptr), kFailed);
  EXPECT_EQ(Escape(pdev_, 15005, 4, fonts), 0u) << "outline text needs its 12 bytes";
  EXPECT_EQ(Escape(pdev_, 19, 1, fonts), kFailed) << "pass-through data without their count";
}

TEST_F(JfEscapeTest, TheCancelEscapeStopsEveryHookButTheSixOfTeardown) {
  EXPECT_EQ(Escape(pdev_, 15003, 0, nullptr), 1u);
  EXPECT_TRUE(Header(pdev_)->fJobCancelled);
  SetLastError(0);
  EXPECT_FALSE(StartDoc(pdev_));
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
}

}  // namespace
