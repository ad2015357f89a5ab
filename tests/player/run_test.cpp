// The player program as a real process, started by CreateProcessW with the command line the
// printer interface DLL builds, over the recording printer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "player/program.h"
#include "tests/player/page_tables_fixture.h"

namespace {

using velq::test::ByteVec;
using velq::test::JournalBuilder;
using velq::test::PageTablesTest;
using velq::test::PlayerTest;
namespace player = velq::player;

// Most tests write a journal, hand it to RunPlayer and judge the finished process by what it
// leaves: its exit code, whether the journal file is still there, the text in the printer's output
// file and the events that Has finds in the trace. The last test calls PlayerRun on a thread of
// this process instead, because it needs the window handle in the globals to close the program in
// mid-play. Across the tests a whole play gives 0, a refusal 1 and a stopped job 2.
const std::string kPlayer = VELQ_DRIVER_DIR_A "/Velq2tQ.EXE";

// Starts "<player> <arguments>" and waits; the exit code, or -1.
long RunPlayer(const std::string& arguments, const std::string& program = kPlayer) {
  // CreateProcessW may write into the command line, so it gets a mutable string. With no
  // application name passed, the program is taken from the line's first token, which holds only
  // while the path has no spaces.
  std::u16string line = velq::plat::FromUtf8(program + " " + arguments);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // The exit code is final only once the process has ended. There is no time limit, so a player
  // that hangs also hangs the test.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<long>(code);
}

TEST_F(PlayerTest, ProgramPlaysTheJournalDeletesItAndExitsWithZero) {
  const std::string journal = Write(Pages(2));
  EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
  EXPECT_NE(access(journal.c_str(), F_OK), 0);
  EXPECT_EQ(velq::test::ReadFileBytes(output_), "startdoc Report pdev 3\nstartdoc Report pdev 4\npage 1 pdev 4\npage 2 pdev 4\nenddoc\n");
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
}

TEST_F(PlayerTest, FamilyBProgramPlaysWithItsOwnLanguageLibrary) {
  const std::string journal = Write(Pages(1));
  EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq5t1.DLL -d", VELQ_DRIVER_DIR_B "/Velq5tQ.EXE"), 0);
  EXPECT_NE(access(journal.c_str(), F_OK), 0);
  EXPECT_EQ(velq::test::ReadFileBytes(output_), "startdoc Report pdev 3\nstartdoc Report pdev 4\npage 1 pdev 4\nenddoc\n");
  // Its library is found in its own folder only.
  const std::string again = Write(Pages(1), "again.jnl");
  EXPECT_EQ(RunPlayer("-j" + again + " -lVelq2t1.DLL", VELQ_DRIVER_DIR_B "/Velq5tQ.EXE"), 1);
}

TEST_F(PageTablesTest, ProgramPrintsABookletInItsImposedOrder) {
  Script("drv.escapedata=1");
  velq::test::JJobFinish jf = velq::test::PlainJobFinish();
  jf.wBooklet = 1;
  velq::test::JobShape shape;
  shape.pages = 5;
  shape.duplex = true;
  const std::string journal = Write(Journal(jf, shape));
  EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
  // Five pages fill a booklet of eight places, two to a side: 8 and 1, 2 and 7, 6 and 3, 4 and 5.
  // Places 6 to 8 are blank, so only the last side shows two pages.
  EXPECT_EQ(SidesPrinted(), "[1][2][3][4,5]");
  EXPECT_TRUE(Has("ddi EscapeData 15200 04000000"));
  EXPECT_NE(access(journal.c_str(), F_OK), 0);
}

TEST_F(PlayerTest, ProgramRefusesHostileCommandLinesAndTouchesNoFile) {
  const std::string journal = Write(Pages(1));
  const std::string other = Write(Pages(1), "other.jnl");
  // Each line breaks one rule: an unknown switch, a second -j, a second -l, a library given with a
  // relative or a full path, a library that does not exist, and no library. All carry -d, so a
  // deletion despite the refusal would show in Files().
  const std::string cases[] = {
      "-x -j" + journal + " -lVelq2t1.DLL -d",
      "-j" + journal + " -j" + other + " -lVelq2t1.DLL -d",
      "-j" + journal + " -lVelq2t1.DLL -lVelq2t1.DLL -d",
      "-j" + journal + " -l../Velq2t1.DLL -d",
      "-j" + journal + " -l" VELQ_DRIVER_DIR_A "/Velq2t1.DLL -d",
      "-j" + journal + " -lNoSuchLibrary.DLL -d",
      "-j" + journal + " -d",
  };
  const auto before = Files();
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(RunPlayer(args), 1);
    EXPECT_EQ(Files(), before);
  }
  EXPECT_FALSE(Has("ev CREATEDCPRE"));
}

TEST_F(PlayerTest, ProgramKeepsAFileWithoutTrailerAndDeletesARefusedJournal) {
  velq::test::JournalBuilder nt = Builder();
  nt.Breaking(velq::test::JournalBuilder::Break::NoTrailer);
  nt.BeginPage();
  nt.EndPage();
  const std::string noTrailer = Write(nt.Build(), "nt.jnl");
  // Both halves of this test expect exit code 1 with -d given, so only the presence of the file
  // tells the two refusals apart.
  EXPECT_EQ(RunPlayer("-j" + noTrailer + " -lVelq2t1.DLL -d"), 1);
  EXPECT_EQ(access(noTrailer.c_str(), F_OK), 0);

  velq::test::JournalBuilder bad = Builder();
  bad.BeginPage();
  bad.Raw({7});
  bad.EndPage();
  const std::string refused = Write(bad.Build(), "bad.jnl");
  EXPECT_EQ(RunPlayer("-j" + refused + " -lVelq2t1.DLL -d"), 1);
  EXPECT_NE(access(refused.c_str(), F_OK), 0);
  EXPECT_NE(access(output_.c_str(), F_OK), 0);
}

}  // namespace

namespace {

// The program's start and message loop on a thread of their own, closed by the user at a random
// moment: the clean-up never overlaps the player thread, and a stopped job ends aborted.
TEST_F(PlayerTest, CloseWhileThePlayerThreadRunsStopsItBeforeTheCleanUp) {
  JournalBuilder b = Builder();
  for (int page = 0; page < 200; ++page) {
    b.BeginPage();
    for (int i = 0; i < 10; ++i) b.Escape(15005, ByteVec(40, 1));
    b.EndPage();
  }
  // One file serves all six rounds, as none of them asks for its deletion.
  const std::string journal = Write(b.Build());
  std::mt19937 rng(777);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Has would otherwise find the ENDDOCPOST of an earlier completed round and fail a stopped
    // one.
    ClearTrace();
    unlink(output_.c_str());
    auto g = std::make_unique<player::PlayerGlobals>();
    g->lpszJournal = journal.c_str();
    g->hLangLib = LoadLibraryExA(VELQ_DRIVER_DIR_A "/Velq2t1.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(g->hLangLib, nullptr);
    std::atomic<int> result{-1};
    std::thread program([&] { result = player::PlayerRun(g.get()); });
    HWND hwnd = nullptr;
    for (int i = 0; i < 2000 && hwnd == nullptr; ++i) {
      // The program's thread stores the handle while this one polls, so a plain read would be a
      // data race.
      hwnd = static_cast<HWND>(std::atomic_ref<HANDLE>(g->hwnd).load());
      if (hwnd == nullptr) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (hwnd == nullptr) {
      // FAIL returns from the test, and destroying a thread that is still joinable would terminate
      // the process.
      program.join();
      FAIL() << "no window";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // The join must come before result is judged and before g, which the thread uses, is
    // destroyed.
    program.join();
    UnregisterClassW(u"TOBRELAY", nullptr);
    // The close comes 0 to 2999 microseconds after the window is seen, so the job may already have
    // finished. Either ending is accepted, but its traces must match it.
    EXPECT_TRUE(result == 0 || result == 2) << result;
    EXPECT_EQ(access(journal.c_str(), F_OK), 0);  // no "-d"
    if (result == 2) {
      EXPECT_FALSE(Has("ev ENDDOCPOST"));
      EXPECT_NE(access(output_.c_str(), F_OK), 0);
    } else {
      EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
    }
  }
}

}  // namespace
