// The user's locale: country and measurement system.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/registry/registry.h"
#include "tests/support/scratch_dir.h"

namespace {

// Points the registry at a new scratch folder for each test, so settings written by one test are
// not seen by the next.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<velq::test::ScratchDir>("locale");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
  }
  void TearDown() override { unsetenv("VELQ_REGISTRY_ROOT"); }
  // The returned count includes the terminating null, hence n - 1. On failure the text is one that
  // no expected value equals.
  static std::u16string Info(LCTYPE type) {
    WCHAR buf[16];
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 16);
    return n > 0 ? std::u16string(buf, static_cast<size_t>(n - 1)) : u"<failed>";
  }
  std::unique_ptr<velq::test::ScratchDir> scratch_;
};

// Both values are 1 until the user's settings say otherwise. LOCALE_NOUSEROVERRIDE passes over the
// stored 49 and still gives 1.
TEST_F(LocaleTest, CountryAndMeasurementComeFromTheUsersSettings) {
  EXPECT_EQ(Info(LOCALE_ICOUNTRY), u"1");
  EXPECT_EQ(Info(LOCALE_IMEASURE), u"1");
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iCountry", u"49"));
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iMeasure", u"0"));
  EXPECT_EQ(Info(LOCALE_ICOUNTRY), u"49");
  EXPECT_EQ(Info(LOCALE_IMEASURE), u"0");
  EXPECT_EQ(Info(LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE), u"1");
}

// "358" needs 4 characters with its null: size 0 only asks for that number, 3 is too small and 4
// just fits.
TEST_F(LocaleTest, BufferSizesAndUnknownTypes) {
  ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iCountry", u"358"));
  WCHAR buf[8] = {};
  struct Case {
    LCTYPE type;
    int size;
    int result;
    DWORD error;
  } cases[] = {
      {LOCALE_ICOUNTRY, 0, 4, 0},
      {LOCALE_ICOUNTRY, 3, 0, ERROR_INSUFFICIENT_BUFFER},
      {LOCALE_ICOUNTRY, 4, 4, 0},
      {0x0E /* decimal separator: not offered */, 8, 0, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, c.type, c.size ? buf : nullptr, c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
  }
  // Filled by the call with size 4; the failing call after it left the buffer alone.
  EXPECT_EQ(std::u16string(buf), u"358");
}

}  // namespace
