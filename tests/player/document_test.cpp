// The document a journal plays: the escapes before it, StartDoc with the recorded names, the
// totals, the page-by-page escapes with the list of replayed numbers, the pages, and the ends of
// a document that the spooler cancels or that is stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/gdi/dc_state.h"
#include "tests/player/player_fixture.h"

namespace {

using velq::test::ByteVec;
using velq::test::JournalBuilder;
using velq::test::PlayerTest;
namespace player = velq::player;

std::string Hex(const ByteVec& b) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

ByteVec Count(size_t n) {
  ByteVec b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// Index of the first trace line that begins with prefix, or -1.
long IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
  return -1;
}

TEST_F(PlayerTest, DocumentPlaysItsEscapesAndPagesInOrder) {
  Script("drv.escapedata=1");
  velq::test::JDocHead doc = Doc();
  doc.escapes = {{4568, {0xAA, 0xBB}}, {0x1234, {1}}};
  JournalBuilder b;
  b.DocHead(doc);
  b.JobFinish(velq::test::PlainJobFinish());
  b.BeginPage();
  const uint32_t font = b.Font({.face = u"DejaVu Sans"});
  b.Escape(15005, {});          // no data
  b.Escape(32801, Count(32));   // the local buffer
  b.Escape(4097, Count(33));    // an allocated one
  b.Escape(4099, {9, 9});       // not an escape the recorder writes
  b.Escape(514, {static_cast<uint8_t>(font), static_cast<uint8_t>(font >> 8), 0, 0, 1, 0});  // with its font
  b.Escape(4096, {});           // BEGIN_PATH without its END_PATH
  b.EndPage();
  b.BeginPage();
  b.Escape(15005, {7});
  b.EndPage();
  player::PlayerGlobals g;
  ASSERT_EQ(PlayInto(g, Write(b.Build()), false), 0) << debug_;
  EXPECT_EQ(g.iPathDepth, 1);

  const std::vector<std::string> lines = Lines();
  const long pre = IndexOf(lines, "ev ESCAPE 4568"), start = IndexOf(lines, "ev STARTDOC hdc=1");
  ASSERT_GE(pre, 0);
  EXPECT_LT(pre, start);
  EXPECT_TRUE(Has("ddi EscapeData 4568 aabb"));
  EXPECT_FALSE(Has("ev ESCAPE 4660"));  // 0x1234 of the block is not replayed
  EXPECT_TRUE(Has("ev STARTDOC hdc=1 doc=Report output=" + output_ + " datatype=Raw"));
  // The printer DC's PDEV is the third: the page tables measured the side and the page through
  // an information context each. The totals follow StartDoc, each a DWORD with a DWORD for the
  // answer.
  const long phys = IndexOf(lines, "ddi Escape 15200 pdev=3 in=4 out=4"),
             job = IndexOf(lines, "ddi Escape 15201 pdev=3 in=4 out=4");
  EXPECT_GT(phys, start);
  EXPECT_GT(job, phys);
  EXPECT_TRUE(Has("ddi EscapeData 15200 02000000"));
  EXPECT_TRUE(Has("ddi EscapeData 15201 02000000"));
  // Page by page, with their data as recorded.
  EXPECT_EQ(LinesOf("ddi Escape 15005"),
            (std::vector<std::string>{"ddi Escape 15005 pdev=4 in=0 out=0 q=-1", "ddi Escape 15005 pdev=4 in=1 out=0 q=-1"}));
  EXPECT_TRUE(Has("ddi EscapeData 32801 " + Hex(Count(32))));
  EXPECT_TRUE(Has("ddi EscapeData 4097 " + Hex(Count(33))));
  EXPECT_TRUE(Has("ddi EscapeData 4096 "));
  EXPECT_FALSE(Has("ev ESCAPE 4099"));
  EXPECT_TRUE(Has("ev ESCAPE 514"));
  EXPECT_TRUE(Has("ddi FontManagement 514 pdev=4 in=0 out=2 q=-1 font=TT:"));
  const long firstPage = IndexOf(lines, "ddi StartPage"), firstSend = IndexOf(lines, "ddi SendPage");
  const long pageEscape = IndexOf(lines, "ddi Escape 32801");
  EXPECT_GT(pageEscape, firstPage);
  EXPECT_LT(pageEscape, firstSend);
  EXPECT_EQ(LinesOf("ddi StartPage").size(), 2u);
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
  EXPECT_EQ(velq::test::ReadFileBytes(output_), "startdoc Report pdev 3\nstartdoc Report pdev 4\npage 1 pdev 4\npage 2 pdev 4\nenddoc\n");
}

TEST_F(PlayerTest, DocumentStartsInTheAdvancedGraphicsMode) {
  player::PlayerGlobals g;
  const std::string path = Write(Pages(1));
  g.lpszJournal = path.c_str();
  g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
  ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
  ASSERT_EQ(player::LoadJournal(&g), 0);
  ASSERT_EQ(player::PlayTheNextRecord(&g), 0);  // record 1: the document starts
  ASSERT_TRUE(g.fDocStarted);
  EXPECT_EQ(GetGraphicsMode(g.hdc), GM_ADVANCED);
  while (g.iError == 0 && player::PlayerDone(&g) == 0) player::PlayTheNextRecord(&g);
  EXPECT_EQ(g.iError, 0);
  player::CleanUp(&g);
}

TEST_F(PlayerTest, PassThroughJournalLeavesThePagesToItsEscapes) {
  velq::test::JDocHead doc = Doc();
  doc.flags = 1;
  JournalBuilder b;
  b.DocHead(doc);
  b.JobFinish(velq::test::PlainJobFinish());
  b.BeginPage();
  b.EndPage();
  ASSERT_EQ(Play(Write(b.Build())), 0) << debug_;
  EXPECT_FALSE(Has("ddi StartPage"));
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
}

TEST_F(PlayerTest, CancelledJobsEndWithCodeTwoAndNeverAsComplete) {
  struct Case {
    const char* name;
    void (*arrange)();
  };
  const Case cases[] = {
      {"StartDoc cancelled by the printer interface", [] { Script("ui.startdoc=-1"); }},
      {"a failing sink through the abort procedure",
       [] { ASSERT_TRUE(VelqSpoolSetFailingSink(u"P", 23, ERROR_DISK_FULL)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTrace();
    c.arrange();
    const std::string path = Write(Pages(3));
    EXPECT_EQ(Play(path, true), 2) << debug_;
    VelqSpoolClearSink(u"P");
    unsetenv("VELQ_GDI_SCRIPT");
    EXPECT_NE(debug_.find("error 2"), std::string::npos) << debug_;
    EXPECT_FALSE(Has("ev ENDDOCPOST"));
    EXPECT_NE(access(output_.c_str(), F_OK), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);  // a journal that passed its trailer check goes with "-d"
  }
}

TEST_F(PlayerTest, StopRequestAtARandomRecordEndsTheDocumentAborted) {
  JournalBuilder b = Builder();
  for (int page = 0; page < 60; ++page) {
    b.BeginPage();
    for (int i = 0; i < 20; ++i) b.Escape(15005, Count(40));
    b.EndPage();
  }
  const std::string path = Write(b.Build());
  std::mt19937 rng(4321);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    ClearTrace();
    unlink(output_.c_str());
    player::PlayerGlobals g;
    g.lpszJournal = path.c_str();
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
    ASSERT_EQ(player::LoadJournal(&g), 0);
    std::thread loop([&g] {
      while (g.iError == 0 && player::PlayerDone(&g) == 0) player::PlayTheNextRecord(&g);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    g.fStopRequest = true;
    loop.join();  // the clean-up waits for the loop
    const int32_t error = g.iError;
    player::CleanUp(&g);
    if (error == 0) {
      EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
    } else {
      EXPECT_EQ(error, 2);
      EXPECT_FALSE(Has("ev ENDDOCPOST"));
      EXPECT_NE(access(output_.c_str(), F_OK), 0);
    }
  }
}

}  // namespace
