// The player's test fixture: a spool root with the recording printer "P", journals written by the
// test journal builder into a scratch folder, and a play of a journal as the player's two threads
// do it (open, trailer check, record loop, report, clean-up) on this thread.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>

#include "player/player.h"
#include "tests/platform/gdimods/gdi_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/journal_builder.h"

namespace velq::test {

inline std::string AsString(const ByteVec& v) { return std::string(v.begin(), v.end()); }

class PlayerTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    ASSERT_TRUE(Install(u"P"));
    output_ = Path("out.prn");
  }

 public:
  std::string In(const std::string& name) const { return Path(name); }

  // Record 1 naming printer "P" and the scratch output file.
  JDocHead Doc() const {
    JDocHead d;
    d.output = plat::FromUtf8(output_);
    d.document = u"Report";
    return d;
  }
  // A builder with that record 1 and a plain job-finishing record.
  JournalBuilder Builder() const {
    JournalBuilder b;
    b.DocHead(Doc());
    b.JobFinish(PlainJobFinish());
    return b;
  }
  // n pages, each empty.
  ByteVec Pages(int n) const {
    JournalBuilder b = Builder();
    for (int i = 0; i < n; ++i) {
      b.BeginPage();
      b.EndPage();
    }
    return b.Build();
  }

  std::string Write(const ByteVec& bytes, const std::string& name = "job.jnl") {
    const std::string path = Path(name);
    EXPECT_TRUE(WriteFileBytes(path, AsString(bytes)));
    return path;
  }

  // Plays the file; the error code, with the debug output in debug_.
  int32_t Play(const std::string& path, bool deleteJournal = false) {
    player::PlayerGlobals g;
    const int32_t e = PlayInto(g, path, deleteJournal);
    return e;
  }
  int32_t PlayInto(player::PlayerGlobals& g, const std::string& path, bool deleteJournal) {
    DebugCapture capture;
    g.lpszJournal = path.c_str();
    if (deleteJournal) g.dwPageFlags |= player::kPageDeleteJournal;
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    if (g.iError == 0) player::CheckJournalTrailer(&g);
    if (g.iError == 0) player::LoadJournal(&g);
    while (g.iError == 0 && player::PlayerDone(&g) == 0) player::PlayTheNextRecord(&g);
    if (g.iError != 0) player::jfReportError(&g, g.iError);
    player::CleanUp(&g);
    debug_ = capture.text();
    return g.iError;
  }

 protected:
  // The names in the scratch folder.
  std::set<std::string> Files() const {
    std::set<std::string> out;
    DIR* d = opendir(scratch_->path().c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n != "trace.txt") out.insert(n);
    }
    closedir(d);
    return out;
  }

  std::string output_, debug_;
};

}  // namespace velq::test
