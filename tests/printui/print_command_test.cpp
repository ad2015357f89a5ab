// A printer installed with Velq2t4.DLL by the spool administration tool, printed through the print
// command: it installs without error, and its job carries the same PJL and DSC lines as the job of
// a printer without the DLL, and renders without an error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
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
  }
  void TearDown() override {
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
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

}  // namespace
