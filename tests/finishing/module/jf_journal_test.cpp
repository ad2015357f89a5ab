// Recorded journals through the graphics DLL's hooks, byte for byte against the test journal
// builder fed with the job's own values, and each through the strict lint.
#include "tests/finishing/module/jf_journal_expect.h"
#include "model/setting_ids.h"

namespace {

using velq::test::ByteVec;
using velq::test::JDocHead;
using velq::test::JJobFinish;
using velq::test::JournalBuilder;
using velq::test::TestCoreTable;

// Drives whole documents through the hooks, then compares the captured spool writes with a journal
// built from the expected records. A typical test begins a job, takes the expected header with
// DocOf before anything is recorded, sends pages or escapes and ends the job. FourUp is read after
// that, because the finishing record gathers counts while pages go by. One PDEV can carry several
// documents in turn, and ExpectJournal sees only the writes of the latest one.
class JfJournalTest : public velq::test::JfJournalHarness {
 protected:
  void SetUp() override {
    JfJournalHarness::SetUp();
    p_ = Enable(RecordingDevmode());
    ASSERT_NE(p_, nullptr);
    ASSERT_EQ(Header(p_)->iJobFinishType, JOBFINISH_RECORDED);
  }
  // The builder's journal of `pages` empty pages on the job's paper.
  ByteVec Expected(JDocHead doc, int pages, const JJobFinish& jf) {
    JournalBuilder b;
    b.DocHead(std::move(doc));
    for (int i = 0; i < pages; ++i) {
      b.BeginPage(Paper(p_), Orientation(p_));
      b.EndPage();
    }
    b.JobFinish(jf);
    return b.Build();
  }
  void ExpectJournal(const ByteVec& expected) {
    const std::vector<BYTE> j = Journal();
    EXPECT_EQ(Lint(j), "");
    EXPECT_EQ(FirstDifference(j, expected), "");
  }

  DHPDEV p_ = nullptr;
};

TEST_F(JfJournalTest, OneEmptyPage) {
  ASSERT_TRUE(BeginJob(p_, u"Report")) << GetLastError();
  const JDocHead doc = DocOf(p_);
  EXPECT_EQ(doc.printer, velq::test::kJfModel);
  EXPECT_EQ(doc.document, u"Report");
  ASSERT_TRUE(StartPage(p_)) << GetLastError();
  ASSERT_TRUE(SendPage(p_)) << GetLastError();
  // After one sent page the count is 2: it gives the number of the next page, not the pages done.
  EXPECT_EQ(Header(p_)->iPageCount, 2);
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  ExpectJournal(Expected(doc, 1, FourUp(p_)));
  // The header and the page go out when the page ends, the end sections at EndDoc.
  EXPECT_EQ(WriteSizes().size(), 2u);
}

TEST_F(JfJournalTest, ThreePagesWithEscapesBeforeTheHeaderAndAPassThroughBeforeThePage) {
  TestCoreTable core(Header(p_)->lpMCB, nullptr);
  const WORD eps = 1;
  ASSERT_EQ(Escape(p_, 33, sizeof eps, &eps), 1u) << "queued before StartDoc";
  ASSERT_TRUE(BeginJob(p_, u"D", u"out.prn")) << GetLastError();
  ASSERT_EQ(Escape(p_, 4096, 0, nullptr), 1u) << "queued after StartDoc, before the header";
  // Flag 1 goes with the queued escapes listed in the header. These values must be taken before
  // the pass-through, which forces the header out and empties the queue.
  JDocHead doc = DocOf(p_, 1);
  doc.escapes = {{33, {1, 0}}, {4096, {}}};
  // The first WORD is the data length, low byte first: 3, 0 announces three bytes. The escape
  // returns that 3, while the journal keeps all five bytes.
  const BYTE pass[] = {3, 0, 'a', 'b', 'c'};
  ASSERT_EQ(Escape(p_, 19, sizeof pass, pass), 3u) << GetLastError();
  EXPECT_EQ(State(p_)->lpEscapeQueue, nullptr) << "the queue went into the header";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(StartPage(p_)) << GetLastError();
    ASSERT_TRUE(SendPage(p_)) << GetLastError();
  }
  ASSERT_TRUE(EndJob(p_)) << GetLastError();

  JournalBuilder b;
  b.DocHead(doc);
  // The pass-through came before any StartPage, yet it is expected inside page 1: it opens the
  // page, and the first StartPage carries on with it instead of adding a fourth.
  b.BeginPage(Paper(p_), Orientation(p_));
  b.Escape(19, ByteVec(pass, pass + sizeof pass));
  b.EndPage();
  for (int i = 0; i < 2; ++i) {
    b.BeginPage(Paper(p_), Orientation(p_));
    b.EndPage();
  }
  b.JobFinish(FourUp(p_));
  ExpectJournal(b.Build());
  EXPECT_EQ(doc.output, u"out.prn");
}

TEST_F(JfJournalTest, EndDocWithoutSendPageClosesTheOpenPage) {
  TestCoreTable core(Header(p_)->lpMCB, nullptr);
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_)) << GetLastError();
  const WORD eps = 0;
  // After StartPage this escape becomes a record of the open page instead of joining the header's
  // queue.
  ASSERT_EQ(Escape(p_, 33, sizeof eps, &eps), 1u);
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), Orientation(p_));
  b.Escape(33, {0, 0});
  b.EndPage();
  b.JobFinish(FourUp(p_));
  ExpectJournal(b.Build());
}

TEST_F(JfJournalTest, InstructionPagesCountApartFromTheJobsPages) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const JDocHead doc = DocOf(p_);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Escape(p_, 15230, 0, nullptr), 0u);
    // One instruction page is ended by the page hook and the other by escape 15231, so that both
    // ways are shown to count.
    if (i == 0) {
      EXPECT_TRUE(SendPage(p_));
    } else {
      const DWORD n = 2;
      EXPECT_EQ(Escape(p_, 15231, sizeof n, &n), 0u);
    }
  }
  EXPECT_EQ(State(p_)->iJobPage, 1u) << "the next page is job page 1";
  EXPECT_EQ(State(p_)->iInstructionPage, 2u);
  EXPECT_EQ(Setting(p_, velq::model::setting::iJobPageNumber), 1);
  // Two instruction pages are done, so the coming page is physically number 3 while still being
  // job page 1.
  EXPECT_EQ(Setting(p_, velq::model::setting::iPhysicalPageNumber), 3);
  EXPECT_EQ(Escape(p_, 15004, 0, nullptr), 3u);
  ASSERT_TRUE(StartPage(p_));
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  JJobFinish jf = FourUp(p_);
  EXPECT_EQ(jf.bInstructionPages, 2);
  ExpectJournal(Expected(doc, 3, jf));

  // The next document on the DC counts its own.
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const JDocHead next = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  // The rest of the finishing record is the same for the second document; a count carried over
  // from the first would show as a difference.
  jf.bInstructionPages = 0;
  ExpectJournal(Expected(next, 1, jf));
}

TEST_F(JfJournalTest, ADocumentWithoutPagesWritesNothing) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  EXPECT_TRUE(Journal().empty());
}

TEST_F(JfJournalTest, TwoDocumentsOnOneDcCountTheirPositionsFromZero) {
  for (int doc = 0; doc < 2; ++doc) {
    SCOPED_TRACE(doc);
    ASSERT_TRUE(BeginJob(p_, doc == 0 ? u"first" : u"second")) << GetLastError();
    const JDocHead head = DocOf(p_);
    // The second document has two pages where the first has one, and its expected journal starts
    // from an empty builder, so positions continued from the first would not match.
    for (int i = 0; i <= doc; ++i) {
      ASSERT_TRUE(StartPage(p_)) << GetLastError();
      ASSERT_TRUE(SendPage(p_)) << GetLastError();
    }
    ASSERT_TRUE(EndJob(p_)) << GetLastError();
    ExpectJournal(Expected(head, doc + 1, FourUp(p_)));
  }
}

TEST_F(JfJournalTest, RecordsBeforeTheDocumentHeaderAreRefused) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  SetLastError(0);
  EXPECT_FALSE(SendPage(p_)) << "a page end ahead of record 1";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refusal leaves no lasting error in the state, so EndJob below still succeeds.
  EXPECT_EQ(State(p_)->dwError, 0u);
  const DWORD n = 1;
  EXPECT_EQ(Escape(p_, 15231, sizeof n, &n), 0u);
  EXPECT_EQ(State(p_)->iJobPage, 1u) << "nothing was ended";
  ASSERT_TRUE(EndJob(p_));
  EXPECT_TRUE(Journal().empty());
}

TEST_F(JfJournalTest, APassThroughBeforeStartDocIsRefused) {
  TestCoreTable core(Header(p_)->lpMCB, nullptr);
  const BYTE pass[] = {1, 0, 'x'};
  SetLastError(0);
  EXPECT_EQ(Escape(p_, 19, sizeof pass, pass), static_cast<ULONG>(-1)) << "there is no job to write into";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(State(p_)->dwError, 0u);
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const JDocHead doc = DocOf(p_);
  ASSERT_TRUE(StartPage(p_));
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  ExpectJournal(Expected(doc, 1, FourUp(p_)));
}

// A booklet page's entry: without a booklet paper for its paper, a job whose layout turns pages
// records the page turned.
TEST_F(JfJournalTest, ABookletPageWithoutABookletPaperIsRecordedTurned) {
  ASSERT_TRUE(BeginJob(p_)) << GetLastError();
  const JDocHead doc = DocOf(p_);
  // The decision is edited after BeginJob and before StartPage, so the page is recorded under it.
  // FourUp copies the same record, which puts the booklet field and the layout flag into the
  // expected finishing section too.
  JOBFINISHREC& rec = State(p_)->JobFinish;
  rec.wBooklet = 1;
  rec.wJobFinishFlags |= JFREC_LAYOUT;
  ASSERT_TRUE(StartPage(p_));
  ASSERT_TRUE(SendPage(p_));
  ASSERT_TRUE(EndJob(p_)) << GetLastError();
  // The job itself is portrait, so the 2 expected in the page record comes from the turn and not
  // from the DEVMODE.
  ASSERT_EQ(Orientation(p_), 1);
  JournalBuilder b;
  b.DocHead(doc);
  b.BeginPage(Paper(p_), 2);
  b.EndPage();
  b.JobFinish(FourUp(p_));
  ExpectJournal(b.Build());
}

}  // namespace
