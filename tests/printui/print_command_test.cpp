// The print command with the printer interface DLL: a printer installed with Velq2t4.DLL by the
// spool administration tool prints the same PJL and DSC lines as one without it; the command
// installs its own printers with the DLL, prints a plain job directly, and follows a job the
// job-finishing core records through the printer's job list to the end of the player's replay.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
#include "platform/spooler/job_list.h"
#include "platform/spooler/spooler.h"
#include "tests/support/ghostscript.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::test::ProgramResult;
using velq::test::RunProgram;

class PrintCommandWithUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<velq::test::ScratchDir>("printcmd");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    temp_ = *scratch_ / "tmp";
    setenv("VELQ_TEMP_DIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_TEMP_DIR"}) unsetenv(v);
  }
  // The files of the temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp_, ec)) out.push_back(entry.path().string());
    return out;
  }
  ProgramResult Spool(const std::vector<std::string>& args) {
    return RunProgram(VELQ_BINARY_DIR "/bin/velq-spool", args, scratch_->path());
  }
  ProgramResult Print(const std::vector<std::string>& args) {
    return RunProgram(VELQ_BINARY_DIR "/bin/velq-print", args, scratch_->path());
  }
  // The printer interface DLL the spooler names for a printer ("" for none).
  static std::string ConfigFile(const std::string& printer) {
    std::u16string name = velq::plat::FromUtf8(printer);
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return "<no printer>";
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    std::string file;
    if (needed > 0 && GetPrinterDriverW(h, nullptr, 2, buffer.data(), needed, &needed)) {
      const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
      if (di->pConfigFile != nullptr) file = velq::plat::ToUtf8(di->pConfigFile);
    }
    ClosePrinter(h);
    return file;
  }
  // The PJL and DSC lines of a job.
  static std::vector<std::string> Protocol(const std::string& job) {
    std::vector<std::string> out;
    std::istringstream in(job);
    for (std::string line; std::getline(in, line);) {
      const size_t pjl = line.find("@PJL");
      if (pjl != std::string::npos) out.push_back(line.substr(pjl));
      else if (line.rfind("%%", 0) == 0) out.push_back(line);
    }
    return out;
  }
  std::unique_ptr<velq::test::ScratchDir> scratch_;
  std::string temp_;
};

TEST_F(PrintCommandWithUiTest, APrinterWithTheInterfaceDllPrintsTheSameProtocolLines) {
  for (const char* model : {"TOVAR QN-410 PS", "TOVAR QN-490 PS"}) {
    SCOPED_TRACE(model);
    const std::string with = std::string("With ") + model, without = std::string("Without ") + model;
    ProgramResult r = Spool({"add", with, "--driver-dir", VELQ_DRIVER_DIR_A, "--model", model});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Spool({"add", without, "--driver-dir", VELQ_DRIVER_DIR_A, "--model", model, "--ui", ""});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(ConfigFile(with).find("/Velq2t4.DLL"), std::string::npos) << ConfigFile(with);
    EXPECT_EQ(ConfigFile(without), "");

    r = Print({"--printer", with, "--pages", "2", "--output", "with.ps"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Print({"--printer", without, "--pages", "2", "--output", "without.ps"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string withJob = velq::test::ReadFileBytes(*scratch_ / "with.ps");
    const std::string withoutJob = velq::test::ReadFileBytes(*scratch_ / "without.ps");
    const std::vector<std::string> lines = Protocol(withJob);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, Protocol(withoutJob));

    const velq::test::RenderResult page = velq::test::RenderPostScript(withJob);
    ASSERT_TRUE(page.run.ok()) << page.run.Transcript();
    EXPECT_EQ(page.run.err.find("Error"), std::string::npos) << page.run.Transcript();
    EXPECT_EQ(page.run.out.find("Error"), std::string::npos) << page.run.Transcript();
  }
}

// The command's own printer has the printer interface DLL; a plain job prints directly into the
// output, a recorded one into a journal that the player prints into the output as a job of its own,
// and the command says how the second pass ended.
TEST_F(PrintCommandWithUiTest, ARecordedJobIsFollowedToTheEndOfItsReplay) {
  namespace fs = std::filesystem;
  // A driver folder whose player cannot load the language library: it leaves the journal and
  // prints nothing, and the wait runs out.
  const std::string noLanguage = *scratch_ / "nolang";
  fs::copy(VELQ_DRIVER_DIR_A, noLanguage);
  fs::remove(noLanguage + "/Velq2t1.DLL");
  // An output name that is a link: the command's own job goes into the journal, but the player's
  // job cannot open the output (the spooler follows no link), so the player gives the journal up.
  ASSERT_TRUE(velq::test::WriteFileBytes(*scratch_ / "target.ps", "the link's target"));
  fs::create_symlink(*scratch_ / "target.ps", *scratch_ / "link.ps");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* output;
    int code;
    bool recorded;
    int pages;          // rendered pages of a printed job
    const char* says;   // in stdout (code 0) or stderr
    bool journalLeft;
  };
  const Case cases[] = {
      {"a plain job prints directly", {"--pages", "2"}, "plain.ps", 0, false, 2, "printed job", false},
      {"a forced job prints through the second pass", {"--set", "fEnableCharSubst=1", "--pages", "2"}, "forced.ps", 0,
       true, 2, "the journal player printed it as job", false},
      {"four pages a sheet", {"--set", "iMultiImage=2", "--pages", "4"}, "nup.ps", 0, true, 1,
       "the journal player printed it as job", false},
      {"a journal the player refuses", {"--set", "fEnableCharSubst=1"}, "link.ps", 3, true, 0,
       "the journal player refused it", false},
      {"a replay that does not come",
       {"--set", "fEnableCharSubst=1", "--printer", "NoLanguage", "--driver-dir", noLanguage, "--wait", "1"},
       "nolang.ps", 4, true, 0, "did not end within 1 second", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : TempFiles()) fs::remove(f);
    std::vector<std::string> args = c.args;
    const std::string output = *scratch_ / c.output;
    args.insert(args.end(), {"--output", output});
    const ProgramResult r = Print(args);
    ASSERT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;

    const std::string printer = c.code == 4 ? "NoLanguage" : "TOVAR QN-410 PS";
    EXPECT_NE(ConfigFile(printer).find("/Velq2t4.DLL"), std::string::npos) << ConfigFile(printer);
    std::vector<velq::plat::SpoolJob> jobs;
    ASSERT_EQ(velq::plat::ReadPrinterJobList(velq::plat::FromUtf8(printer), &jobs), ERROR_SUCCESS);
    const size_t listed = c.recorded && c.code == 0 ? 2 : 1;
    ASSERT_GE(jobs.size(), listed);
    const velq::plat::SpoolJob& own = jobs[jobs.size() - listed];
    EXPECT_EQ(own.state, velq::plat::SpoolJobState::Done);
    EXPECT_EQ(own.document, "Velq print job");
    if (c.recorded) {
      EXPECT_EQ(fs::path(own.output).parent_path(), fs::path(temp_)) << own.output;
      EXPECT_EQ(fs::exists(own.output), c.journalLeft) << own.output;
    } else {
      EXPECT_EQ(own.output, output);
    }
    EXPECT_EQ(!TempFiles().empty(), c.journalLeft);
    if (c.code != 0) {
      EXPECT_EQ(velq::test::ReadFileBytes(*scratch_ / "target.ps"), "the link's target");
      continue;
    }
    if (c.recorded) {
      EXPECT_EQ(jobs.back().output, output);
      EXPECT_EQ(jobs.back().document, "Velq print job");
      EXPECT_EQ(jobs.back().state, velq::plat::SpoolJobState::Done);
    }
    const velq::test::RenderResult page = velq::test::RenderPostScript(velq::test::ReadFileBytes(output));
    ASSERT_TRUE(page.run.ok()) << page.run.Transcript();
    EXPECT_EQ(page.run.err.find("Error"), std::string::npos) << page.run.Transcript();
    EXPECT_EQ(page.run.out.find("Error"), std::string::npos) << page.run.Transcript();
    EXPECT_EQ(page.pages.size(), static_cast<size_t>(c.pages));
  }
  const ProgramResult help = Print({"--help"});
  EXPECT_NE(help.out.find("--wait SECONDS"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("3 the journal player refused"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("4 the replay did not end within the wait"), std::string::npos) << help.out;
  const ProgramResult installed = Print({"--printer", "Fresh", "--content", "blank", "--output", "fresh.ps"});
  ASSERT_EQ(installed.code, 0) << installed.err;
  EXPECT_NE(installed.out.find("printer interface DLL Velq2t4.DLL)"), std::string::npos) << installed.out;
}

}  // namespace
