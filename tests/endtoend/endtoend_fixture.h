// The finishing road end to end: a private spool root and temporary folder, a family-A printer
// installed with the build's driver folder and its printer interface DLL, and the test
// application's jobs on it, followed through the job list to the player's replay and judged by
// Ghostscript.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/driver_state.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/job_list.h"
#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_application.h"
#include "tests/support/test_pages.h"

namespace velq::test {

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("endtoend");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    temp_ = *scratch_ / "tmp";
    setenv("VELQ_TEMP_DIR", temp_.c_str(), 1);
    ASSERT_TRUE(graphics::SetDriverDirectory(plat::FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
    ASSERT_TRUE(InstallTestAppPrinter(kPrinter, VELQ_DRIVER_DIR_A)) << GetLastError();
  }
  void TearDown() override {
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_TEMP_DIR"}) unsetenv(v);
  }

  // The job's DEVMODE in colour with the document options and paper.
  static std::vector<BYTE> Devmode(std::vector<print::Assignment> options, const std::string& paper = "") {
    options.push_back({"iColourModel", "1"});
    std::string why;
    std::vector<BYTE> dm = TestAppDevmode(options, paper, &why);
    EXPECT_FALSE(dm.empty()) << why;
    if (dm.size() >= sizeof(DEVMODEW)) {
      auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
      pub->dmColor = DMCOLOR_COLOR;
      pub->dmFields |= DM_COLOR;
    }
    return dm;
  }

  // The test application's job of `pages` pages with that DEVMODE into the file `name` of the
  // scratch folder.
  TestAppResult Print(const std::vector<BYTE>& dm, int pages, const std::string& name, int abortAfter = 0) {
    TestAppJob job;
    job.printer = kPrinter;
    job.devmode = dm;
    job.output = *scratch_ / name;
    job.pages = pages;
    job.abortAfter = abortAfter;
    return RunTestApplication(job);
  }

  // The files of the temporary folder, where the journals are made.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_, ec)) out.push_back(e.path().string());
    return out;
  }
  static std::vector<plat::SpoolJob> Jobs() {
    std::vector<plat::SpoolJob> jobs;
    EXPECT_EQ(plat::ReadPrinterJobList(kPrinter, &jobs), ERROR_SUCCESS);
    return jobs;
  }
  static constexpr char16_t kPrinter[] = u"End to end";
  std::unique_ptr<ScratchDir> scratch_;
  std::string temp_;
};

}  // namespace velq::test
