// The decision's last steps: the PostScript core's job-finishing check (slot 49), through a
// test-only copy of the core's table whose slot follows the core's rules and, once the core fills
// it, through the core's own; and the model's veto (code 22).
#include "finishing/core/jf_decision.h"
#include "tests/finishing/core/jf_fixture.h"

namespace velq::finishing::test {
namespace {

enum class Slot49 { kTestCopy, kCore };

class Check : public JfTest, public ::testing::WithParamInterface<Slot49> {
 protected:
  void SetUp() override {
    JfTest::SetUp();
    if (GetParam() == Slot49::kTestCopy) {
      table.apfnSlots[CORE_SLOT_CHECKJOBFINISH] = reinterpret_cast<PFN>(&CheckJobFinishCopy);
    } else {
      table.apfnSlots[CORE_SLOT_CHECKJOBFINISH] = velq::pscore::CoreFuncTable().apfnSlots[CORE_SLOT_CHECKJOBFINISH];
      if (table.apfnSlots[CORE_SLOT_CHECKJOBFINISH] == nullptr) GTEST_SKIP() << "the core's slot 49 is still empty";
    }
  }
  BOOL Decide(JOBFINISHREC* r) { return GetJobFinishConfig(mcb.get(), dm(), r, nullptr); }
};

TEST_P(Check, DownloadingAFontIsNeverRecorded) {
  for (const char* option : {"PrintOrder", "iMultiImage"}) {
    ResetDevmode();
    Set(option, 1);
    Set("fDownloadingFont", 1);
    JOBFINISHREC r;
    EXPECT_FALSE(Decide(&r)) << option;
    Set("fDownloadingFont", 0);
    EXPECT_TRUE(Decide(&r)) << option;
  }
}

// A model that answers code 4 with 0 takes N-up off the record (columns and rows 0); the test of
// step 13 then runs again on what is left.
TEST_P(Check, ModelRemovesNupAndTheNeedIsTestedAgain) {
  model.answer = [](INT code, void* data) {
    if (code != 4) return FALSE;
    static_cast<DWORD*>(data)[1] = 0;
    return TRUE;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, INT>> settings;
    BOOL recorded;
  } cases[] = {
      {"N-up alone", {{"iMultiImage", 1}}, FALSE},
      {"N-up with separator lines", {{"iMultiImage", 1}, {"iBorderType", 4}}, FALSE},
      {"N-up with pages reversed", {{"iMultiImage", 3}, {"PrintOrder", 1}}, TRUE},
      {"N-up forced", {{"iMultiImage", 1}, {"fEnableCharSubst", 1}}, TRUE},
  };
  for (const Case& c : cases) {
    ResetDevmode();
    for (const auto& [name, value] : c.settings) Set(name, value);
    JOBFINISHREC r;
    EXPECT_EQ(Decide(&r) != 0, c.recorded != 0) << c.what;
    EXPECT_EQ(r.wLayoutType, JFLAYOUT_PLAIN) << c.what;
    EXPECT_EQ(r.wNupColumns, 0) << c.what;
    EXPECT_EQ(r.wNupRows, 0) << c.what;
    EXPECT_EQ(r.wJobFinishFlags & (JFREC_NUP | JFREC_BORDERS), 0) << c.what;
  }
  // A model that leaves N-up as it is.
  model.answer = [](INT code, void*) { return code == 4 ? TRUE : FALSE; };
  ResetDevmode();
  Set("iMultiImage", 3);
  JOBFINISHREC r;
  EXPECT_TRUE(Decide(&r));
  EXPECT_EQ(r.wNupColumns, 2);
  EXPECT_EQ(r.wNupRows, 3);
}

INSTANTIATE_TEST_SUITE_P(Slot49, Check, ::testing::Values(Slot49::kTestCopy, Slot49::kCore),
                         [](const auto& p) { return p.param == Slot49::kTestCopy ? "TestCopy" : "Core"; });

TEST_F(JfTest, WithoutSlot49TheCheckIsSkipped) {
  Set("PrintOrder", 1);
  Set("fDownloadingFont", 1);
  JOBFINISHREC r;
  EXPECT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_EQ(r.wPageOrder, 3);
}

TEST_F(JfTest, TheModelsVeto) {
  struct Case {
    BOOL answer;
    DWORD veto;
    BOOL recorded;
  } cases[] = {{TRUE, 1, FALSE}, {TRUE, 0, TRUE}, {FALSE, 1, TRUE}, {2, 1, TRUE}};
  for (const Case& c : cases) {
    DWORD seen[3] = {};
    model.codes.clear();
    model.answer = [&](INT code, void* data) {
      if (code != 22) return FALSE;
      std::memcpy(seen, data, sizeof seen);
      static_cast<DWORD*>(data)[2] = c.veto;
      return c.answer;
    };
    ResetDevmode();
    Set("PrintOrder", 1);
    JOBFINISHREC r;
    EXPECT_EQ(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr) != 0, c.recorded != 0) << c.answer << " " << c.veto;
    EXPECT_EQ(seen[0], 12u);
    EXPECT_EQ(seen[1], 22u);
    EXPECT_EQ(seen[2], 0u);
  }
  // A job that is not recorded is never put to the model.
  model.codes.clear();
  ResetDevmode();
  JOBFINISHREC r;
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_TRUE(model.codes.empty());
}

}  // namespace
}  // namespace velq::finishing::test
