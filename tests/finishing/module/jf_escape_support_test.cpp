// The support test of the recorded escapes over a test-only copy of the PostScript core's table
// whose slot 18 answers QUERYESCSUPPORT as the core's escapes will, with a scripted model callback
// for code 2; and the queue of escapes that come before the document header.
#include "finishing/core/jf_state.h"
#include "tests/finishing/module/jf_harness.h"

namespace {

using velq::finishing::JobFinishState;
using velq::test::JfHarness;
// Checks which escapes a recording PDEV reports as supported, how often the model is consulted
// about them, and how accepted escapes wait in a queue before the document header exists. The
// fixture enables a PDEV and lays a test table with ModelCallback over its lpMCB; the tests steer
// the callback through gModel and then look at the call count or at the queue in the job's state.
// Support is settled first: an escape the model refuses never reaches the queue.
constexpr ULONG kFailed = static_cast<ULONG>(-1);

struct ModelScript {
  bool answers = false;
  DWORD value = 0;
  // Counts code 2 questions whether or not they are answered, so a remembered answer shows as a
  // count that stays put.
  int asked = 0;
};
ModelScript gModel;

BOOL ModelCallback(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  if (code != 2) return FALSE;
  ++gModel.asked;
  if (!gModel.answers) return FALSE;
  // The answer goes into the second DWORD; the return value only says that there is one.
  static_cast<DWORD*>(data)[1] = gModel.value;
  return TRUE;
}

class JfEscapeSupportTest : public JfHarness {
 protected:
  void SetUp() override {
    JfHarness::SetUp();
    gModel = ModelScript{};
    pdev_ = Enable(RecordingDevmode());
    ASSERT_NE(pdev_, nullptr);
    ASSERT_EQ(Header(pdev_)->iJobFinishType, JOBFINISH_RECORDED);
    // Needs the enabled PDEV, since the table is built over its lpMCB.
    core_ = std::make_unique<velq::test::TestCoreTable>(Header(pdev_)->lpMCB, &ModelCallback);
  }
  void TearDown() override {
    // Released before the base class tears down, because the table was built over the PDEV's
    // lpMCB.
    core_.reset();
    JfHarness::TearDown();
  }
  JobFinishState* State() const { return static_cast<JobFinishState*>(Header(pdev_)->lpJobFinishState); }

  DHPDEV pdev_ = nullptr;
  std::unique_ptr<velq::test::TestCoreTable> core_;
};

// One unanswered question settles the matter for the whole PDEV: 33, 4096 and 33 again cost a
// single call, and the core's own yes stands.
TEST_F(JfEscapeSupportTest, AModelThatDoesNotAnswerIsAskedOncePerPdev) {
  EXPECT_EQ(QuerySupport(pdev_, 33), 1u);
  EXPECT_EQ(QuerySupport(pdev_, 4096), 1u);
  EXPECT_EQ(QuerySupport(pdev_, 33), 1u);
  EXPECT_EQ(QuerySupport(pdev_, 514), 0u) << "the core does not support it: the model is not asked";
  EXPECT_EQ(gModel.asked, 1);
}

TEST_F(JfEscapeSupportTest, AModelThatAnswersIsAskedOncePerEscapeAndItsAnswerHolds) {
  gModel.answers = true;
  // TRUE with value 0 is a refusal and overrides the core's yes, unlike a callback that returns
  // FALSE.
  gModel.value = 0;
  EXPECT_EQ(QuerySupport(pdev_, 33), 0u) << "the model refuses EPS printing";
  EXPECT_EQ(QuerySupport(pdev_, 33), 0u);
  EXPECT_EQ(Escape(pdev_, 33, 0, nullptr), 0u) << "an unsupported escape is not recorded";
  EXPECT_EQ(gModel.asked, 1);
  // 4096 has not been asked yet, so it sees the new value and raises the count to 2.
  gModel.value = 1;
  EXPECT_EQ(QuerySupport(pdev_, 4096), 1u);
  EXPECT_EQ(gModel.asked, 2);
  EXPECT_EQ(State()->lpEscapeQueue, nullptr);
}

TEST_F(JfEscapeSupportTest, EscapesBeforeTheHeaderAreQueuedInOrder) {
  const WORD on = 1;
  EXPECT_EQ(Escape(pdev_, 33, sizeof on, &on), 1u);
  EXPECT_EQ(Escape(pdev_, 4096, 0, nullptr), 1u);
  EXPECT_EQ(Escape(pdev_, 33, 0, nullptr), 1u) << "no input turns EPS printing off";
  // Escape 20 is answered at once and leaves no entry; the queue below ends after three nodes.
  char technology[16] = {};
  EXPECT_EQ(Escape(pdev_, 20, 0, nullptr, sizeof technology, technology), 1u);
  EXPECT_STREQ(technology, "PostScript");
  JobFinishState* st = State();
  // An entry counts 6 bytes plus its data: 8 for the first, 6 for the second and 8 for the third,
  // 22 in all. The third has 2 data bytes although no input was passed, as a zero WORD is stored
  // for it.
  EXPECT_EQ(st->cbEscapeBlock, (6u + 2) + 6 + (6 + 2));
  ASSERT_NE(st->lpEscapeQueue, nullptr);
  const auto* n = st->lpEscapeQueue;
  EXPECT_EQ(n->wEscape, 33);
  EXPECT_EQ(n->cbData, 2u);
  EXPECT_EQ(n->abData[0], 1);
  n = n->lpNext;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->wEscape, 4096);
  EXPECT_EQ(n->cbData, 0u);
  n = n->lpNext;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->abData[0], 0);
  EXPECT_EQ(n->lpNext, nullptr);
  EXPECT_EQ(st->dwError, 0u);
}

TEST_F(JfEscapeSupportTest, MalformedEscapeDataIsRefusedWithoutTouchingTheJournal) {
  struct Case {
    const char* what;
    ULONG escape;
    std::vector<BYTE> data;
    bool nullInput;
    ULONG result;
  };
  // Pass-through data begin with a WORD count, low byte first: {5, 0, 1, 2} announces 5 bytes and
  // brings 2. Refused pass-through returns kFailed, the other two escapes 0.
  const Case cases[] = {
      {"pass-through of one byte", 19, {5}, false, kFailed},
      {"pass-through shorter than its count", 19, {5, 0, 1, 2}, false, kFailed},
      {"pass-through without input", 4115, {}, true, kFailed},
      {"POSTSCRIPT_IGNORE without its WORD", 38, {1}, false, 0},
      {"CLIP_TO_PATH without input", 4097, {}, true, 0},
  };
  for (const Case& c : cases) {
    // Cleared so that the code left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(Escape(pdev_, c.escape, static_cast<ULONG>(c.data.size()), c.nullInput ? nullptr : c.data.data()),
              c.result)
        << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  EXPECT_EQ(State()->lpEscapeQueue, nullptr);
  // A refused escape does not put the job into its error state, so later calls are not failed by
  // it.
  EXPECT_EQ(State()->dwError, 0u);
}

}  // namespace
