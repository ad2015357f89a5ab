// A three-page job whose spool job refuses a write: at every WritePrinter of the job, and within
// one. The hook that meets the failure and every later one fail, and no trailer is written over
// a journal that the lint would refuse.
#include <functional>

#include "tests/finishing/module/jf_journal_expect.h"

namespace {

using velq::test::TestCoreTable;

class JfFailureTest : public velq::test::JfJournalHarness {
 protected:
  // The job after StartDoc: a pass-through before the first page, three pages, EndDoc. Returns
  // each hook's success.
  std::vector<bool> ThreePages(DHPDEV p) {
    const BYTE pass[] = {2, 0, 'o', 'k'};
    std::vector<std::function<BOOL()>> steps = {
        [&] { return Escape(p, 19, sizeof pass, pass) == 2 ? TRUE : FALSE; },
        [&] { return StartPage(p); },
        [&] { return SendPage(p); },
        [&] { return StartPage(p); },
        [&] { return SendPage(p); },
        [&] { return StartPage(p); },
        [&] { return SendPage(p); },
        [&] { return EndJob(p); },
    };
    std::vector<bool> ok;
    for (auto& step : steps) ok.push_back(step() != FALSE);
    return ok;
  }
};

TEST_F(JfFailureTest, ARefusedWriteStopsTheJobWithoutATrailer) {
  // The sizes of the job's writes when nothing fails.
  std::vector<DWORD> sizes;
  {
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    TestCoreTable core(Header(p)->lpMCB, nullptr);
    ASSERT_TRUE(BeginJob(p));
    const std::vector<bool> ok = ThreePages(p);
    ASSERT_TRUE(std::all_of(ok.begin(), ok.end(), [](bool b) { return b; }));
    sizes = WriteSizes();
    ASSERT_EQ(sizes.size(), 4u) << "three pages and the end sections";
    EXPECT_EQ(Lint(JournalFile()), "");
    Disable(p);
  }
  // Fail at the start of every write and in the middle of it.
  std::vector<int64_t> limits;
  int64_t before = 0;
  for (DWORD s : sizes) {
    limits.push_back(before);
    limits.push_back(before + s / 2);
    before += s;
  }
  for (int64_t limit : limits) {
    SCOPED_TRACE("accepted " + std::to_string(limit));
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    TestCoreTable core(Header(p)->lpMCB, nullptr);
    failAfter_ = limit;
    ASSERT_TRUE(BeginJob(p));
    const std::vector<bool> ok = ThreePages(p);
    const auto first = std::find(ok.begin(), ok.end(), false);
    ASSERT_NE(first, ok.end()) << "some hook meets the failure";
    EXPECT_TRUE(std::none_of(first, ok.end(), [](bool b) { return b; })) << "every later hook fails";
    EXPECT_EQ(State(p)->dwError, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(StartPage(p));
    const std::vector<BYTE> file = JournalFile();
    EXPECT_LE(file.size(), static_cast<size_t>(limit));
    EXPECT_NE(Lint(file), "") << "a journal without its trailer";
    Disable(p);
  }
  failAfter_ = -1;
}

}  // namespace
