// The manual-duplex pause of a played job: escape 15202 after the first pass, then a message box
// owned by the main window with the document name as caption and the model's message, whose first
// "%d" shows the sides printed so far and whose other placeholders print as they stand.
#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "platform/windowing/message_box.h"
#include "tests/player/page_tables_fixture.h"
#include "tests/support/run_program.h"

namespace {

using velq::test::JJobFinish;
using velq::test::PageTablesTest;

// Writes each unit low byte first, as the journal's text expects, and ends with a zero unit: "A"
// gives 41 00 00 00, and an empty string just the two zero bytes.
velq::test::ByteVec Utf16z(const std::u16string& s) {
  velq::test::ByteVec out;
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

class PauseTest : public PageTablesTest {
 protected:
  // Handlers and records are kept outside the fixture, so they are cleared on both sides of a
  // test. A record left over would spoil the checks for exactly one box, and a handler left over
  // would answer a box meant to stay unanswered.
  void SetUp() override {
    PageTablesTest::SetUp();
    VelqClearMessageBoxHandlers();
    VelqClearMessageBoxRecords();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Plain;
    wc.lpszClassName = u"PauseTest.Main";
    RegisterClassExW(&wc);
    main_ = CreateWindowExW(0, u"PauseTest.Main", u"Player", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
  }
  // The handlers go first because their context is this fixture, which is about to be destroyed.
  // The base class is taken down last, in reverse of SetUp.
  void TearDown() override {
    VelqClearMessageBoxHandlers();
    VelqClearMessageBoxRecords();
    velq::player::ResetLanguageStrings();
    DestroyWindow(main_);
    PageTablesTest::TearDown();
  }
  static LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // What the trace held when the box came up.
  static int AtTheBox(HWND, LPCWSTR, LPCWSTR, UINT, void* context) {
    // Runs in the middle of the play. The counts are taken here because the finished trace, which
    // also holds the second pass, no longer shows what came before the box. IDOK is the answer the
    // player receives.
    auto* self = static_cast<PauseTest*>(context);
    self->pausesBefore_ = self->LinesOf("ddi Escape 15202 ").size();
    self->pagesBefore_ = self->LinesOf("ddi SendPage").size();
    return IDOK;
  }

  HWND main_ = nullptr;
  size_t pausesBefore_ = 0, pagesBefore_ = 0;
};

TEST_F(PauseTest, TheBoxComesBetweenThePassesWithTheModelsMessageFormattedSafely) {
  Script("drv.escapedata=1");
  // shown is the text after formatting. In the first case "%1000d" is not a plain "%d" and stays,
  // the next "%d" takes the 2 sides printed, "%%" becomes "%", and the later "%d" and the final
  // "%" stay as they are.
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t id;
    std::u16string text;
    std::u16string shown;
  };
  const Case kCases[] = {
      {"the model's text", 0x12, 0, u"Turn %s %1000d: %d sides, %d %% done %",
       u"Turn %s %1000d: 2 sides, %d % done %"},
      {"the model's string", 0x0A, 804, u"", u"Printing page 2 of %d"},
      {"the player's own string", 0x02, 0, u"", u"Now re-insert the pages for Manual Duplexing"},
      {"a string id beyond 16 bits", 0x0A, 0x10325, u"", u"String 203 not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    VelqClearMessageBoxRecords();
    VelqClearMessageBoxHandlers();
    ASSERT_TRUE(VelqAddMessageBoxHandler(nullptr, u"Report", &AtTheBox, this));
    JJobFinish jf = velq::test::PlainJobFinish();
    jf.wJobFinishFlags = c.flags;
    jf.messageId = c.id;
    // The journal carries a text only when flag 0x10 announces it; the other cases leave
    // messageText as PlainJobFinish gave it.
    if ((c.flags & 0x10) != 0) jf.messageText = Utf16z(c.text);
    velq::player::PlayerGlobals g;
    g.hwnd = main_;
    // Loaded as a data file, the library serves its strings without any of its code being run.
    g.hLangLib = LoadLibraryExA(VELQ_DRIVER_DIR_A "/Velq2t1.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(g.hLangLib, nullptr);
    ASSERT_EQ(PlayInto(g, Write(Journal(jf, {4})), false), 0) << debug_;
    // Four sides in two passes: 1 and 3 go out first, then 2 and 4. The box therefore has to find
    // two pages sent, the same 2 that its text shows.
    EXPECT_EQ(SidesPrinted(), "[1][3][2][4]");
    // One pause, after the first pass and before the box.
    EXPECT_EQ(LinesOf("ddi Escape 15202 ").size(), 1u);
    EXPECT_EQ(pausesBefore_, 1u);
    EXPECT_EQ(pagesBefore_, 2u);
    const std::vector<std::string> pause = LinesOf("ddi Escape 15202 ");
    EXPECT_TRUE(!pause.empty() && pause[0].find(" in=0 out=0") != std::string::npos);
    ASSERT_EQ(VelqMessageBoxCount(), 1u);
    VELQ_MESSAGEBOX_RECORD r{};
    ASSERT_TRUE(VelqGetMessageBoxRecord(0, &r));
    EXPECT_EQ(r.hwndOwner, main_);
    EXPECT_EQ(std::u16string(r.szCaption), u"Report");
    EXPECT_EQ(r.uType, MB_OK);
    EXPECT_EQ(std::u16string(r.szText), c.shown);
    EXPECT_TRUE(r.bAnswered);
  }
}

TEST_F(PauseTest, UnansweredThePauseGoesOnWithOneDebugLine) {
  // No handler is added here, so nobody answers. Three sides put 1 and 3 into the first pass,
  // hence "2 done", and side 2 makes the three pages sent in all.
  JJobFinish jf = velq::test::PlainJobFinish();
  jf.wJobFinishFlags = 0x12;
  jf.messageText = Utf16z(u"Turn the pages (%d done)");
  ASSERT_EQ(Play(Write(Journal(jf, {3}))), 0) << debug_;
  ASSERT_EQ(VelqMessageBoxCount(), 1u);
  VELQ_MESSAGEBOX_RECORD r{};
  ASSERT_TRUE(VelqGetMessageBoxRecord(0, &r));
  // An unanswered box still reports IDOK, so the job goes on as if it had been confirmed;
  // bAnswered alone tells the two apart.
  EXPECT_EQ(r.iAnswer, IDOK);
  EXPECT_FALSE(r.bAnswered);
  EXPECT_NE(debug_.find("MessageBox \"Report\": Turn the pages (2 done)\n"), std::string::npos) << debug_;
  EXPECT_EQ(LinesOf("ddi SendPage").size(), 3u);
}

// The player program on its own: nobody answers the box, which ends at once with one line on the
// debug output, and the job completes.
TEST_F(PauseTest, TheProgramNeverWaitsOnTheBox) {
  JJobFinish jf = velq::test::PlainJobFinish();
  jf.wJobFinishFlags = 0x02;
  const std::string journal = Write(Journal(jf, {3}));
  const velq::test::ProgramResult r =
      velq::test::RunProgram(VELQ_DRIVER_DIR_A "/Velq2tQ.EXE", {"-j" + journal, "-lVelq2t1.DLL", "-d"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string line = "MessageBox \"Report\": Now re-insert the pages for Manual Duplexing\n";
  // The second search starts one past the first hit, so any further box line fails the test. If
  // the line is missing, npos + 1 wraps to 0 and the whole output is searched.
  const size_t at = r.err.find(line);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MessageBox", at + 1), std::string::npos) << r.err;
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
}

TEST(ManualDuplexText, OnlyTheFirstPercentDTakesTheCount) {
  struct Case {
    std::u16string text;
    int32_t count;
    std::u16string out;
  };
  // "%%" is taken as a pair before "%d" is looked for: in "%%d %d" the first d is plain text, and
  // the count 12 goes to the second placeholder. Once the count is used, a later "%d" stays, so
  // "%d%d" with -4 gives "-4%d".
  const Case kCases[] = {
      {u"%d", 3, u"3"},
      {u"%%d %d", 12, u"%d 12"},
      {u"%s%n%x%1000d", 5, u"%s%n%x%1000d"},
      {u"%", 1, u"%"},
      {u"%d%d", -4, u"-4%d"},
      {u"", 7, u""},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(velq::player::FormatManualDuplexText(c.text.c_str(), c.count), c.out) << c.count;
  // A null text counts as an empty one.
  EXPECT_EQ(velq::player::FormatManualDuplexText(nullptr, 1), u"");
}

}  // namespace
