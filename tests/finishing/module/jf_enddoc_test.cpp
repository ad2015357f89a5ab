// The end-of-document protocol: the model's answers to codes 3, 7, 5, 10 and 9 through a scripted
// callback, each row's record 4 checked with the builder; and the family-A model's own rotation
// answer.
#include <functional>

#include "finishing/core/jf_journal.h"
#include "tests/finishing/module/jf_journal_expect.h"

namespace {

using velq::finishing::DuplexMessageQuery;
using velq::finishing::NupOrderQuery;
using velq::test::ByteVec;
using velq::test::JDocHead;
using velq::test::JJobFinish;
using velq::test::JournalBuilder;

// Runs one-page recording jobs and compares the journal each leaves with one put together by a
// builder. A row's script fills gScript, Scripted answers the questions put at the end of the job
// from it and logs them, and Run edits the job's record just before EndJob and checks the result.
// A row therefore pins down both the finished record and the sequence of questions. The script has
// to be in place before Run, because the callback reads it while the job ends. The last test
// installs no scripted callback and checks the model's own rotation answer instead.
struct Script {
  BOOL order = FALSE;
  DWORD orderValue = 1, repeat = 1;
  BOOL booklet = FALSE;
  WORD bookletWords[3] = {};
  DWORD bookletFlags = 0;
  BOOL nupFirst = FALSE, nupSecond = FALSE;
  DWORD columns = 0, rows = 0;
  BOOL rotation = FALSE;
  ROTATIONRULE rule{};
  BOOL duplexFirst = FALSE, duplexSecond = FALSE;
  DWORD messageId = 0;
  std::u16string text;  // its NUL included
  // Holds the codes in order of arrival, unanswered ones included, so a two-call question shows up
  // twice.
  std::vector<INT> asked;
};
// The callback is a plain function and cannot reach the fixture, so the script is global.
Script gScript;

BOOL Scripted(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  Script& s = gScript;
  s.asked.push_back(code);
  auto* d = static_cast<BYTE*>(data);
  switch (code) {
    case 3:
      // The values are written whatever the return value is; a row that leaves the script alone
      // hands out order 1 and repeat 1 together with FALSE.
      std::memcpy(d + 4, &s.orderValue, 4);
      std::memcpy(d + 8, &s.repeat, 4);
      return s.order;
    case 7:
      // Three WORDs fill bytes 0 to 5 and the flags start at byte 8, so bytes 6 and 7 stay
      // untouched.
      std::memcpy(d, s.bookletWords, 6);
      std::memcpy(d + 8, &s.bookletFlags, 4);
      return s.booklet;
    case 5: {
      auto* q = static_cast<NupOrderQuery*>(data);
      // A null array pointer marks the first call, which asks for the size alone; the second
      // brings arrays to fill.
      if (q->lpPortrait == nullptr) {
        q->dwColumns = s.columns;
        q->dwRows = s.rows;
        return s.nupFirst;
      }
      // The count comes from the query, not the script, so it relies on the caller keeping the
      // size from the first call. For 2 by 1 the portrait order becomes 1, 2 and the landscape
      // order 2, 1.
      for (DWORD i = 0; i < q->dwColumns * q->dwRows; ++i) {
        q->lpPortrait[i] = i + 1;
        q->lpLandscape[i] = q->dwColumns * q->dwRows - i;
      }
      return s.nupSecond;
    }
    case 10:
      std::memcpy(d, &s.rule, sizeof s.rule);
      return s.rotation;
    case 9: {
      auto* q = static_cast<DuplexMessageQuery*>(data);
      if (q->lpText == nullptr) {
        q->dwMessageId = s.messageId;
        // The size is in bytes: the 16 characters used below give 32.
        q->cbText = static_cast<DWORD>(s.text.size() * 2);
        return s.duplexFirst;
      }
      std::memcpy(q->lpText, s.text.data(), q->cbText);
      return s.duplexSecond;
    }
    default:
      return FALSE;
  }
}

ByteVec Utf16Bytes(const std::u16string& s) {
  ByteVec b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

class JfEndDocTest : public velq::test::JfJournalHarness {
 protected:
  // One empty page with `change` applied to the job's record before EndDoc; the journal against
  // the builder's with `expect` applied to the record that went in.
  void Run(DHPDEV p, const std::function<void(JOBFINISHREC&)>& change,
           const std::function<void(JJobFinish&)>& expect) {
    ASSERT_TRUE(BeginJob(p)) << GetLastError();
    // Read before the record is edited, so the row's change cannot slip into the expected head.
    const JDocHead doc = DocOf(p);
    ASSERT_TRUE(StartPage(p)) << GetLastError();
    ASSERT_TRUE(SendPage(p)) << GetLastError();
    JOBFINISHREC& rec = State(p)->JobFinish;
    // Rows share one PDEV; putting this copy back at the end lets the next row start from the same
    // record.
    const JOBFINISHREC saved = rec;
    change(rec);
    // Taken after the change but before EndJob, so every field that expect leaves alone must reach
    // the journal as it went in.
    JJobFinish jf = velq::test::FromRec(rec);
    ASSERT_TRUE(EndJob(p)) << GetLastError();
    expect(jf);
    JournalBuilder b;
    b.DocHead(doc);
    b.BeginPage(Paper(p), Orientation(p));
    b.EndPage();
    b.JobFinish(jf);
    const std::vector<BYTE> j = Journal();
    EXPECT_EQ(Lint(j), "");
    EXPECT_EQ(FirstDifference(j, b.Build()), "");
    rec = saved;
  }
};

// The rotation record used when nobody supplies one: kind 2, mode 2, no flips, angles 90 and 270.
void DefaultRotation(JJobFinish& j) {
  j.wRotKind = 2;
  j.wRotPortrait = j.wRotLandscape = 0;
  j.bRotFlip1 = j.bRotFlip2 = j.bRotFlip3 = 0;
  j.wRotMode = 2;
  j.wRotPortrait2 = j.wRotLandscape2 = 0;
  j.wAnglePortrait = 90;
  j.wAngleLandscape = 270;
}

TEST_F(JfEndDocTest, TheModelsAnswersCompleteRecordFour) {
  struct Row {
    const char* what;
    std::function<void(Script&)> script;
    std::function<void(JOBFINISHREC&)> change;
    std::function<void(JJobFinish&)> expect;
    std::vector<INT> asked;
  };
  // The explicit length keeps the terminator: 15 characters and the NUL make 16. Without it the
  // constructor would stop before the NUL.
  const std::u16string text(u"Turn the sheets\0", 16);
  const Row rows[] = {
      {"code 3 without an answer", [](Script&) {}, [](JOBFINISHREC& r) { r.wPageOrder = 5; },
       [](JJobFinish& j) { j.wPageOrder = 1; }, {3, 10}},
      {"code 3 answering order 5",
       [](Script& s) {
         s.order = TRUE;
         // Answering with 5, the order already in the record, ends in order 1 just as no answer
         // does.
         s.orderValue = 5;
       },
       [](JOBFINISHREC& r) { r.wPageOrder = 5; }, [](JJobFinish& j) { j.wPageOrder = 1; }, {3, 10}},
      {"code 3 with another order and a repeat count",
       [](Script& s) {
         s.order = TRUE;
         s.orderValue = 3;
         s.repeat = 2;
       },
       [](JOBFINISHREC& r) { r.wPageOrder = 5; },
       [](JJobFinish& j) {
         j.wPageOrder = 3;
         j.wJobFinishFlags |= 0x400;
         j.repeat = 2;
       },
       {3, 10}},
      {"code 3 with an order outside the player's",
       [](Script& s) {
         s.order = TRUE;
         // 9 is not taken over; the order falls back to 1 and no repeat count is recorded.
         s.orderValue = 9;
       },
       [](JOBFINISHREC& r) { r.wPageOrder = 5; }, [](JJobFinish& j) { j.wPageOrder = 1; }, {3, 10}},
      {"code 7 values and the padding flag",
       [](Script& s) {
         s.booklet = TRUE;
         s.bookletWords[0] = 10;
         s.bookletWords[1] = 20;
         s.bookletWords[2] = 4;
         s.bookletFlags = 1;
       },
       [](JOBFINISHREC& r) { r.wBooklet = 1; },
       [](JJobFinish& j) {
         j.wBookletGutter = 10;
         j.wBookletCreep = 20;
         j.wSignaturePages = 4;
         j.wJobFinishFlags |= 0x1000;
       },
       {7, 10}},
      {"code 7 without an answer", [](Script&) {},
       [](JOBFINISHREC& r) {
         // The gutter and flag are planted beforehand to show that an unanswered code 7 clears old
         // values instead of keeping them.
         r.wBooklet = 1;
         r.wBookletGutter = 7;
         r.wJobFinishFlags |= 0x1000;
       },
       [](JJobFinish& j) {
         j.wBookletGutter = 0;
         j.wJobFinishFlags &= ~0x1000;
       },
       {7, 10}},
      {"code 5 both calls",
       [](Script& s) {
         s.nupFirst = s.nupSecond = TRUE;
         s.columns = 2;
         s.rows = 1;
       },
       [](JOBFINISHREC& r) { r.wPageLayoutKind = 4; },
       [](JJobFinish& j) {
         j.wNupColumns = 2;
         j.wNupRows = 1;
         j.orderPortrait = {1, 2};
         j.orderLandscape = {2, 1};
       },
       {5, 5, 10}},
      {"code 5 with a zero size",
       [](Script& s) {
         // A first call that succeeds with 0 columns drops N-up altogether: the layout becomes 1
         // by 1, the second call is skipped and, with flag 0x40 gone, code 10 is not asked either.
         s.nupFirst = TRUE;
         s.columns = 0;
         s.rows = 2;
       },
       [](JOBFINISHREC& r) { r.wPageLayoutKind = 4; },
       [](JJobFinish& j) {
         j.wJobFinishFlags &= ~(0x40 | 0x80 | 0x200);
         j.wNupColumns = j.wNupRows = 1;
         j.wLayoutType = 1;
       },
       {5}},
      {"code 5 failing its second call",
       [](Script& s) {
         // The callback fills all nine entries and then returns FALSE; the layout kind falls back
         // to 1, yet the rotation is still asked.
         s.nupFirst = TRUE;
         s.columns = 3;
         s.rows = 3;
       },
       [](JOBFINISHREC& r) { r.wPageLayoutKind = 4; }, [](JJobFinish& j) { j.wPageLayoutKind = 1; }, {5, 5, 10}},
      {"code 10 answered",
       [](Script& s) {
         s.rotation = TRUE;
         // Kind 1 and angles 270 and 90 differ from the default record, so a default could not
         // pass for this answer.
         s.rule = ROTATIONRULE{1, 2, 1, 1, 0, 1, 2, 1, 270, 90, 0};
       },
       [](JOBFINISHREC&) {},
       [](JJobFinish& j) {
         j.wRotKind = 1;
         j.wRotPortrait = 2;
         j.wRotLandscape = 1;
         j.bRotFlip1 = 1;
         j.bRotFlip2 = 0;
         j.bRotFlip3 = 0;
         j.wRotMode = 1;
         j.wRotPortrait2 = 2;
         j.wRotLandscape2 = 1;
         j.wAnglePortrait = 270;
         j.wAngleLandscape = 90;
       },
       {10}},
      {"code 10 not answered", [](Script&) {}, [](JOBFINISHREC&) {}, [](JJobFinish&) {}, {10}},
      {"code 9 a message id",
       [](Script& s) {
         // With an empty script text the first call reports size 0 and an id, so no second call
         // follows and flag 0x08 marks the id.
         s.duplexFirst = TRUE;
         s.messageId = 4711;
       },
       [](JOBFINISHREC& r) { r.wJobFinishFlags |= 0x02; },
       [](JJobFinish& j) {
         j.wJobFinishFlags |= 0x08;
         j.messageId = 4711;
       },
       {10, 9}},
      {"code 9 a text with its size",
       [&text](Script& s) {
         // Id 0 with a size of 32 bytes leads to the second call, and flag 0x10 marks the text.
         s.duplexFirst = s.duplexSecond = TRUE;
         s.text = text;
       },
       [](JOBFINISHREC& r) { r.wJobFinishFlags |= 0x02; },
       [&text](JJobFinish& j) {
         j.wJobFinishFlags |= 0x10;
         j.messageText = Utf16Bytes(text);
       },
       {10, 9, 9}},
      {"code 9 failing its second call",
       [&text](Script& s) {
         // The size was given but the text never came, so neither 0x08 nor 0x10 is set and the
         // record stays as it went in.
         s.duplexFirst = TRUE;
         s.text = text;
       },
       [](JOBFINISHREC& r) { r.wJobFinishFlags |= 0x02; }, [](JJobFinish&) {}, {10, 9, 9}},
  };
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  velq::test::TestCoreTable core(Header(p)->lpMCB, &Scripted);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh script also empties the log, which would otherwise still hold the previous row's
    // codes.
    gScript = Script{};
    row.script(gScript);
    Run(p, row.change, [&row](JJobFinish& j) {
      // An N-up job's rotation is asked at the end (kind 3); unanswered it is the default record.
      row.expect(j);
      // Has to follow the row's own expectation: the zero-size row clears 0x40 there, and its
      // rotation must then stay as it was.
      if (j.wRotKind == 3 && (j.wJobFinishFlags & 0x40) != 0) DefaultRotation(j);
    });
    EXPECT_EQ(gScript.asked, row.asked);
  }
}

// The family-A model answers the rotation of an N-up job unless the job has a rotation rule of
// its own.
TEST_F(JfEndDocTest, TheFamilyAModelAnswersTheRotationOfATwoUpJob) {
  for (int rule = 0; rule < 2; ++rule) {
    SCOPED_TRACE(rule);
    std::vector<BYTE> dm = Devmode({{"iMultiImage", "1"}});
    // Written straight into the finished DEVMODE bytes, before Enable reads them.
    reinterpret_cast<_CDEVMODE*>(dm.data())->iRotationRule = rule;
    DHPDEV p = Enable(dm);
    ASSERT_NE(p, nullptr);
    // Rule 0 leaves the rotation to the model; there is no rule 1, which gives the default record.
    ASSERT_EQ(State(p)->JobFinish.RotationRec.wRotKind, rule == 0 ? 3 : 2);
    Run(p, [](JOBFINISHREC&) {},
        [rule](JJobFinish& j) {
          if (rule == 0)
            velq::test::SetQueryRotationRule(j, true);
          else
            DefaultRotation(j);
        });
  }
}

}  // namespace
