// The journal hand-off of Velq2t4.DLL with the real family-A modules: a printer installed with the
// graphics DLL and the printer interface DLL, a job the job-finishing core records, handed at its
// end to the journal player (a process of its own) that prints it into the application's output;
// and what happens to the journal when the job is aborted, when it cannot be made, when the player
// cannot start and when the DC names a journal the DLL did not make.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/drawing.h"
#include "platform/kernel/module.h"
#include "platform/spooler/job_list.h"
#include "platform/spooler/spooler.h"
#include "player/player.h"
#include "printui/instruction_page.h"
#include "printui/jf_handoff.h"
#include "tests/support/ghostscript.h"
#include "tests/support/job_devmode.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"
#include "tools/print/second_pass.h"

namespace {

namespace fs = std::filesystem;
using velq::plat::FromUtf8;
using velq::plat::ToUtf8;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<velq::test::ScratchDir>("handoff");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    temp_ = *scratch_ / "tmp";
    setenv("VELQ_TEMP_DIR", temp_.c_str(), 1);
    ASSERT_TRUE(velq::graphics::SetDriverDirectory(FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
  }
  void TearDown() override {
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_TEMP_DIR"}) unsetenv(v);
  }

  // A copy of the family-A driver folder under the scratch folder, without the files named.
  std::string CopyDriverFolder(const std::string& name, const std::vector<std::string>& without = {}) {
    const std::string dir = *scratch_ / name;
    fs::create_directory(dir);
    for (const auto& entry : fs::directory_iterator(VELQ_DRIVER_DIR_A)) {
      const std::string file = entry.path().filename().string();
      if (std::find(without.begin(), without.end(), file) != without.end()) continue;
      std::error_code ec;
      fs::copy_file(entry.path(), dir + "/" + file, ec);
      EXPECT_FALSE(ec) << file;
    }
    return dir;
  }
  static bool Install(const std::u16string& printer, const std::string& dir) {
    return VelqInstallPrinter(printer.c_str(), kModel, FromUtf8(dir).c_str(), u"Velq2t.DLL", u"Velq2t4.DLL", nullptr,
                              nullptr, nullptr);
  }

  // The job's DEVMODE as the print command builds it from document settings.
  static std::vector<BYTE> Devmode(const std::vector<velq::print::Assignment>& options) {
    velq::print::JobSettings s;
    s.document = options;
    return velq::test::ModelJobDevmode(kModel, s);
  }
  static std::vector<BYTE> Forced() { return Devmode({{"fEnableCharSubst", "1"}}); }
  static std::vector<BYTE> Plain() { return Devmode({}); }

  // The files of the temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(temp_, ec)) out.push_back(entry.path().string());
    return out;
  }

  // The printer's job list.
  static std::vector<velq::plat::SpoolJob> Jobs(const std::u16string& printer) {
    std::vector<velq::plat::SpoolJob> jobs;
    EXPECT_EQ(velq::plat::ReadPrinterJobList(printer, &jobs), ERROR_SUCCESS);
    return jobs;
  }

  // Waits until the file is gone, at most a minute; true when it went.
  static bool WaitGone(const std::string& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::exists(file)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::unique_ptr<velq::test::ScratchDir> scratch_;
  std::string temp_;
};

// A job of `pages` pages, each with a filled rectangle, on a DC of the printer; StartDocW names
// `output`. After StartDocW, `between` runs with the DC and the journal files of the temporary
// folder. The result of the end call (EndDoc, or AbortDoc when `abort`); -1 when a page call failed,
// 0 when StartDocW failed. *jobId gets StartDocW's job id when given.
template <typename F>
int PrintJob(const std::u16string& printer, std::vector<BYTE>& dm, const std::string& output, int pages, bool abort,
             F between, int* jobId = nullptr) {
  HDC hdc = CreateDCW(u"winspool", printer.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
  EXPECT_NE(hdc, nullptr) << GetLastError();
  if (hdc == nullptr) return 0;
  const std::u16string out = FromUtf8(output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Hand-off";
  di.lpszOutput = out.c_str();
  int result = 0;
  const int job = StartDocW(hdc, &di);
  if (jobId != nullptr) *jobId = job;
  if (job > 0) {
    between(hdc);
    bool pagesOk = true;
    for (int page = 0; page < pages; ++page) {
      pagesOk = StartPage(hdc) > 0 && pagesOk;
      Rectangle(hdc, 100, 100, 600, 400 + 100 * page);
      pagesOk = EndPage(hdc) > 0 && pagesOk;
    }
    result = abort ? AbortDoc(hdc) : EndDoc(hdc);
    if (!pagesOk) result = -1;
  }
  DeleteDC(hdc);
  return result;
}

TEST_F(HandOffTest, ARecordedJobIsReplayedIntoTheApplicationsOutput) {
  struct Case {
    const char* what;
    const char* folder;  // a copy of the driver folder; nullptr: the build's own
    const char16_t* printer;
    bool instructionPage;  // asked for, but no picture of it ships: no page is added
  };
  const Case cases[] = {
      {"the build's driver folder", nullptr, u"Plain", false},
      {"a driver folder with a blank", "drv dir", u"Blank", false},
      {"an instruction page without its picture", nullptr, u"Instructed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = c.folder != nullptr ? CopyDriverFolder(c.folder) : std::string(VELQ_DRIVER_DIR_A);
    const std::u16string printer = c.printer;
    ASSERT_TRUE(Install(printer, dir));
    std::vector<BYTE> dm = c.instructionPage ? Devmode({{"fEnableCharSubst", "1"}, {"fInstructionPage", "1"}})
                                             : Forced();
    const std::string output = *scratch_ / (ToUtf8(printer.c_str()) + ".ps");
    std::string journal;
    int job = 0;
    const int ended = PrintJob(printer, dm, output, 2, false, [&](HDC) {
      const std::vector<std::string> files = TempFiles();
      ASSERT_EQ(files.size(), 1u);
      journal = files[0];
      EXPECT_EQ(fs::path(journal).filename().string().rfind("ZMT", 0), 0u) << journal;
      struct stat st {};
      ASSERT_EQ(stat(journal.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_FALSE(fs::exists(output)) << "the recorded job goes into the journal";
    }, &job);
    EXPECT_GT(ended, 0);
    ASSERT_FALSE(journal.empty());
    // The player's job of the document, followed through the printer's job list.
    const velq::print::PassResult pass = velq::print::FollowJob(printer, static_cast<DWORD>(job), "Hand-off", output, 60);
    ASSERT_EQ(pass.pass, velq::print::SecondPass::Done);
    EXPECT_EQ(pass.journal, journal);
    const std::vector<velq::plat::SpoolJob> jobs = Jobs(printer);
    ASSERT_EQ(jobs.size(), 2u) << "the recorded job and the replay";
    EXPECT_EQ(jobs[0].id, static_cast<DWORD>(job));
    EXPECT_EQ(jobs[0].output, journal);
    EXPECT_EQ(jobs[1].id, pass.replayJob);
    EXPECT_EQ(jobs[1].output, output);
    for (const velq::plat::SpoolJob& j : jobs) {
      EXPECT_EQ(j.document, "Hand-off");
      EXPECT_EQ(j.state, velq::plat::SpoolJobState::Done) << j.id;
    }
    // Its last step, after its job's end, deletes the journal.
    ASSERT_TRUE(WaitGone(journal)) << "the player deletes the journal after its replay";
    const std::string stream = velq::test::ReadFileBytes(output);
    ASSERT_FALSE(stream.empty()) << "the replay prints into the application's output";
    const velq::test::RenderResult r = velq::test::RenderPostScript(stream);
    ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error:"), std::string::npos) << r.run.Transcript();
    EXPECT_EQ(r.pages.size(), 2u);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(HandOffTest, WhatHappensToTheJournal) {
  const std::string noPlayer = CopyDriverFolder("noplayer", {"Velq2tQ.EXE"});
  ASSERT_TRUE(Install(u"Q410", VELQ_DRIVER_DIR_A));
  ASSERT_TRUE(Install(u"NoPlayer", noPlayer));
  const std::string other = *scratch_ / "other.bin";
  const std::string otherBytes = "an application's own file";

  struct Case {
    const char* what;
    const char16_t* printer;
    bool forced;
    bool abort;
    bool ownName;     // the application names another file with 15221 after StartDocW
    bool recorded;    // a journal is made at StartDocW
    bool journalLeft; // the journal is still there when the end call returns
    bool output;      // the application's output file is written at once
    velq::plat::SpoolJobState listed;  // the job's state in the printer's job list
    bool writesFail = false;  // the spooler's writes fail after 100 bytes: EndDoc fails
  };
  using State = velq::plat::SpoolJobState;
  const Case cases[] = {
      {"a plain job is not recorded", u"Q410", false, false, false, false, false, true, State::Done},
      {"an aborted job's journal is deleted", u"Q410", true, true, false, true, false, false, State::Aborted},
      {"a player that cannot start leaves no journal", u"NoPlayer", true, false, false, true, false, false,
       State::Done},
      {"an application's 15221 during the document changes nothing: aborted", u"Q410", true, true, true, true, false,
       false, State::Aborted},
      {"a recording whose writes fail leaves no journal", u"Q410", true, false, false, true, false, false,
       State::Aborted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(velq::test::WriteFileBytes(other, otherBytes));
    for (const std::string& f : TempFiles()) fs::remove(f);
    std::vector<BYTE> dm = c.forced ? Forced() : Plain();
    const std::string output = *scratch_ / "out.ps";
    fs::remove(output);
    std::vector<std::string> made;
    if (c.writesFail) {
      ASSERT_TRUE(VelqSpoolSetFailingSink(c.printer, 100, ERROR_DISK_FULL));
    }
    int job = 0;
    const int ended = PrintJob(c.printer, dm, output, 1, c.abort, [&](HDC hdc) {
      made = TempFiles();
      if (c.ownName) {
        const std::u16string name = FromUtf8(other);
        ExtEscape(hdc, JFESC_SETJOURNALNAME, static_cast<int>(name.size() * 2),
                  reinterpret_cast<LPCSTR>(name.data()), 0, nullptr);
      }
    }, &job);
    if (c.writesFail) VelqSpoolClearSink(c.printer);
    EXPECT_EQ(ended > 0, !c.writesFail);
    EXPECT_EQ(made.size(), c.recorded ? 1u : 0u);
    EXPECT_EQ(!TempFiles().empty(), c.journalLeft);
    EXPECT_EQ(fs::exists(output), c.output);
    EXPECT_EQ(velq::test::ReadFileBytes(other), otherBytes);
    // The job as the printer lists it: into the journal when recorded, and nothing after it.
    const std::vector<velq::plat::SpoolJob> jobs = Jobs(c.printer);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, static_cast<DWORD>(job));
    EXPECT_EQ(jobs.back().state, c.listed);
    EXPECT_EQ(jobs.back().output == output, !c.recorded) << jobs.back().output;
  }
}

// A DC that names a journal with 15221 outside a document, as any code on the DC may: the DLL made
// no journal for it, so at the end events the named file is neither deleted nor played.
TEST_F(HandOffTest, AJournalTheDllDidNotMakeIsLeftAlone) {
  ASSERT_TRUE(Install(u"Q410", VELQ_DRIVER_DIR_A));
  const std::string other = *scratch_ / "other.bin";
  ASSERT_TRUE(velq::test::WriteFileBytes(other, "an application's own file"));
  std::vector<BYTE> dm = Forced();
  HDC hdc = CreateDCW(u"winspool", u"Q410", nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
  ASSERT_NE(hdc, nullptr);
  const std::u16string name = FromUtf8(other);
  ExtEscape(hdc, JFESC_SETJOURNALNAME, static_cast<int>(name.size() * 2), reinterpret_cast<LPCSTR>(name.data()), 0,
            nullptr);
  // The name is the DC's journal now.
  const int size = ExtEscape(hdc, JFESC_GETJOURNALNAME, 0, nullptr, 0, nullptr);
  ASSERT_GE(size, static_cast<int>(name.size() * 2));
  HMODULE ui = LoadLibraryW(FromUtf8(VELQ_DRIVER_DIR_A "/Velq2t4.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  auto event = reinterpret_cast<PFN_DRVDOCUMENTEVENT>(reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvDocumentEvent")));
  ASSERT_NE(event, nullptr);
  std::u16string printer = u"Q410";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, nullptr));
  EXPECT_EQ(event(h, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(velq::test::ReadFileBytes(other), "an application's own file");
  EXPECT_EQ(event(h, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(velq::test::ReadFileBytes(other), "an application's own file");
  ClosePrinter(h);
  DeleteDC(hdc);
  FreeLibrary(ui);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(HandOffTest, ATemporaryFolderThatCannotBeUsedFailsStartDoc) {
  ASSERT_TRUE(Install(u"Q410", VELQ_DRIVER_DIR_A));
  ASSERT_EQ(mkdir(temp_.c_str(), 0700), 0);
  ASSERT_EQ(chmod(temp_.c_str(), 0750), 0);  // not the private mode: the layer refuses it
  std::vector<BYTE> dm = Forced();
  HDC hdc = CreateDCW(u"winspool", u"Q410", nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
  ASSERT_NE(hdc, nullptr);
  const std::string output = *scratch_ / "out.ps";
  const std::u16string out = FromUtf8(output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Refused";
  di.lpszOutput = out.c_str();
  EXPECT_LE(StartDocW(hdc, &di), 0);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  DeleteDC(hdc);
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(TempFiles().empty());
}

TEST(InstructionPicture, TheNameFollowsOrientationTrayAndSide) {
  struct Case {
    short orientation;
    INT faceUp, duplex;
    const char16_t* name;
  };
  const Case cases[] = {
      {1, 1, 1, u"PFaceUpLE"}, {1, 1, 2, u"PFaceUpSE"}, {1, 0, 1, u"PFaceDnLE"}, {1, 0, 2, u"PFaceDnSE"},
      {2, 3, 1, u"LFaceUpLE"}, {2, 1, 2, u"LFaceUpSE"}, {2, 0, 1, u"LFaceDnLE"}, {2, 0, 2, u"LFaceDnSE"},
      {1, 1, 0, u""},          {2, 0, 3, u""},
  };
  for (const Case& c : cases) {
    _CDEVMODE dm{};
    dm.dm.dmOrientation = c.orientation;
    dm.iFaceUpTray = c.faceUp;
    dm.iDuplex = c.duplex;
    EXPECT_EQ(velq::printui::InstructionPictureName(&dm), c.name) << ToUtf8(c.name);
  }
}

// The program's token as the layer's program entry strips it, and the rest as the player parses it.
TEST(PlayerCommandLine, ThePlayerParsesBackWhatTheDllBuilds) {
  struct Case {
    std::u16string dir;
    bool built;
  };
  const std::u16string journal = u"/tmp/velq-1000/ZMT1A2B.TMP";
  const Case cases[] = {
      {u"/opt/velq/drivers/", true},
      {u"/opt/velq/driver folder/", true},
      {u"/opt/velq/tab\tfolder/", true},
      {u"/opt/velq/\"quoted\"/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.dir.c_str()));
    const std::u16string line = velq::printui::PlayerCommandLine(c.dir, u"Velq2tQ.EXE", journal, u"Velq2t1.DLL");
    ASSERT_EQ(!line.empty(), c.built);
    if (!c.built) continue;
    // The program's token (quoted, or up to the first blank or tab) and the rest behind it, as the
    // layer's process start and program entry take them apart.
    const bool quoted = line[0] == u'"';
    const size_t token = quoted ? line.find(u'"', 1) + 1 : line.find_first_of(u" \t");
    ASSERT_NE(token, std::u16string::npos);
    EXPECT_EQ(quoted ? line.substr(1, token - 2) : line.substr(0, token), c.dir + u"Velq2tQ.EXE");
    std::string rest = ToUtf8(line.substr(line.find_first_not_of(u" \t", token)).c_str());
    velq::player::PlayerGlobals g;
    char* parsedJournal = nullptr;
    char* parsedLibrary = nullptr;
    ASSERT_TRUE(velq::player::ProcessJnlCommandLine(&g, rest.data(), &parsedJournal, &parsedLibrary));
    EXPECT_EQ(std::string(parsedJournal), ToUtf8(journal.c_str()));
    EXPECT_EQ(std::string(parsedLibrary), "Velq2t1.DLL");
    EXPECT_NE(g.dwPageFlags & velq::player::kPageDeleteJournal, 0u);
  }
  // Values the player could not take apart are not put on a line.
  EXPECT_TRUE(velq::printui::PlayerCommandLine(u"/d/", u"Velq2tQ.EXE", u"/t/a b.TMP", u"Velq2t1.DLL").empty());
  EXPECT_TRUE(velq::printui::PlayerCommandLine(u"/d/", u"Velq2tQ.EXE", journal, u"").empty());
}

}  // namespace
