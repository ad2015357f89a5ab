// The recording road: a family-A printer whose driver folder is a copy of the build's family-A
// folder with the test hand-off module as its printer interface DLL, printed to through the GDI
// client. The module names the journal file in the trace; the test reads it from there. With
// RealUi() the printer's interface DLL is the build's Velq2t4.DLL instead, and the player in the
// copy a stand-in that names the journal it is started on in the trace.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "finishing/journal/records.h"
#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/spooler/spooler.h"
#include "tests/support/job_devmode.h"
#include "tests/support/journal_lint.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace velq::test {

inline constexpr char16_t kRoadModel[] = u"TOVAR QN-410 PS";
inline constexpr char16_t kHandoffUi[] = u"JfHandoffUi.DLL";

// Deletes a DC at the end of a scope.
struct RoadDc {
  HDC hdc;
  ~RoadDc() {
    if (hdc) DeleteDC(hdc);
  }
};

class RoadTest : public ::testing::Test {
 protected:
  // Whether the road's printer has the real printer interface DLL rather than the test module.
  virtual bool RealUi() const { return false; }

  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("road");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    tempDir_ = *scratch_ / "tmp";
    setenv("VELQ_TEMP_DIR", tempDir_.c_str(), 1);
    tracePath_ = *scratch_ / "trace.txt";
    setenv("VELQ_GDI_TRACE", tracePath_.c_str(), 1);
    unsetenv("VELQ_GDI_SCRIPT");
    // The DEVMODEs are built in-process from the model data of the build's folder.
    ASSERT_TRUE(graphics::SetDriverDirectory(plat::FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
    driverDir_ = *scratch_ / "driver";
    ASSERT_NO_FATAL_FAILURE(InstallCopy(kRoadModel, driverDir_, ""));
  }
  // A twin printer named `name` over the trace driver, which declares the hooks and capabilities
  // of a recording PDEV, for a job printed once to it and once recorded.
  void InstallTraceTwin(const char16_t* name) {
    const std::string dir = *scratch_ / "twin";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::error_code ec;
    std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", dir + "/TraceDrv.DLL", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(VelqInstallPrinter(name, u"Trace Model", plat::FromUtf8(dir).c_str(), u"TraceDrv.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
  }
  // A printer of the road's model named `name` whose driver folder `dir` is a copy of the
  // build's family-A folder without the file `leaveOut` ("" for none), with the test device fonts
  // and the hand-off module as its printer interface DLL (with RealUi(), Velq2t4.DLL, and the
  // stand-in in place of the player).
  void InstallCopy(const char16_t* name, const std::string& dir, const std::string& leaveOut) {
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(VELQ_DRIVER_DIR_A, ec))
      if (e.is_regular_file() && e.path().filename() != leaveOut)
        std::filesystem::copy_file(e.path(), std::filesystem::path(dir) / e.path().filename(), ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/JfHandoffUi.DLL", dir + "/JfHandoffUi.DLL", ec);
    ASSERT_FALSE(ec) << ec.message();
    if (RealUi()) {
      std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/KeepJournal.EXE", dir + "/Velq2tQ.EXE",
                                 std::filesystem::copy_options::overwrite_existing, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
    // The device fonts the model's font-resource row names, which the build does not ship: the
    // test library of the URW fonts (Helvetica, Courier, Times-Roman), as the twin has them.
    std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/VelqFontLib.DLL", dir + "/Velq2t2.DLL", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::u16string wdir = plat::FromUtf8(dir);
    ASSERT_TRUE(VelqInstallPrinter(name, kRoadModel, wdir.c_str(), u"Velq2t.DLL", RealUi() ? u"Velq2t4.DLL" : kHandoffUi,
                                   nullptr, nullptr, nullptr))
        << GetLastError();
  }
  void TearDown() override {
    VelqSpoolClearSink(kRoadModel);
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_TEMP_DIR", "VELQ_GDI_TRACE", "VELQ_GDI_SCRIPT"})
      unsetenv(v);
  }

  // The job's DEVMODE as the print command builds it, with document options by name or id.
  static std::vector<BYTE> Devmode(const std::vector<print::Assignment>& options, const std::string& paper = "") {
    print::JobSettings s;
    s.document = options;
    s.paper = paper;
    return ModelJobDevmode(kRoadModel, s);
  }

  // A printer DC of the road's printer with that DEVMODE (empty: the printer's default).
  HDC CreateDC(const std::vector<BYTE>& dm, const char16_t* printer = kRoadModel) {
    HDC hdc = CreateDCW(u"winspool", printer, nullptr,
                        dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
    EXPECT_NE(hdc, nullptr) << GetLastError();
    return hdc;
  }

  // StartDocW with a document name and no output name of the application's.
  static int StartDoc(HDC hdc, const char16_t* doc = u"Road") {
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = doc;
    return StartDocW(hdc, &di);
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFileBytes(tracePath_));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The text after prefix of the trace's first line that starts with it ("" for none).
  std::string After(const std::string& prefix) const {
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
  }
  bool Has(const std::string& prefix) const {
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The journal file the module handed over at ENDDOCPOST ("" when none). The real DLL starts
  // the stand-in player without waiting for it: its line may come a little later.
  std::string HandedJournal() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(RealUi() ? 60 : 0);
    for (;;) {
      const std::string name = After("ev JOURNAL ");
      if (!name.empty() || std::chrono::steady_clock::now() >= until) return name;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The journal the module named at STARTDOC, while the document runs ("" when none): the trace's
  // name, or with the real DLL the one file of the temporary folder.
  std::string NamedJournal() const {
    if (!RealUi()) {
      const std::string named = After("ev STARTDOC recording=1 journal=");
      return named.substr(0, named.find(' '));
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tempDir_, ec)) files.push_back(e.path().string());
    return files.size() == 1 ? files[0] : "";
  }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string b = ReadFileBytes(path);
    return std::vector<uint8_t>(b.begin(), b.end());
  }

  // The differential pair: `draw` printed on the trace twin `twin` (its trace read by
  // `readTwin` before it is cleared), then recorded 2-up on the road's printer; the handed
  // journal's bytes, which the strict lint passes, and its path into *path.
  std::vector<uint8_t> PrintTwinThenRecord(const char16_t* twin, void (*draw)(HDC),
                                           const std::function<void()>& readTwin, std::string* path) {
    {
      RoadDc dc{CreateDC(Devmode({}), twin)};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc == nullptr) return {};
      draw(dc.hdc);
    }
    readTwin();
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc == nullptr) return {};
      draw(dc.hdc);
    }
    *path = HandedJournal();
    EXPECT_FALSE(path->empty()) << "no journal handed over";
    if (path->empty()) return {};
    std::vector<uint8_t> file = Bytes(*path);
    EXPECT_EQ(JournalLint(file, true), "");
    return file;
  }

  // A document of `pages` pages, each a rectangle and a line.
  void PrintBoxes(HDC hdc, int pages) {
    ASSERT_GT(StartDoc(hdc), 0) << GetLastError();
    for (int i = 0; i < pages; ++i) {
      ASSERT_GT(StartPage(hdc), 0) << GetLastError();
      EXPECT_TRUE(Rectangle(hdc, 100 + i * 10, 100, 600, 400));
      EXPECT_TRUE(MoveToEx(hdc, 50, 50, nullptr));
      EXPECT_TRUE(LineTo(hdc, 700, 500));
      ASSERT_GT(EndPage(hdc), 0) << GetLastError();
    }
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  }

  // Record 4 of a journal, field by field by the format's names.
  static std::map<std::string, uint32_t> Record4(const journal::Journal& j) {
    std::map<std::string, uint32_t> out;
    const uint8_t* p = j.bytes.data() + j.trailer.jobFinishPos + 1;
    for (const journal::Field& f : journal::layout::kJobFinish) {
      uint32_t v = 0;
      for (int b = 0; b < f.width; ++b) v |= static_cast<uint32_t>(p[f.offset + b]) << (8 * b);
      out[std::string(f.name)] = v;
    }
    return out;
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::string driverDir_, tempDir_, tracePath_;
};

// A road fixture run once with the test hand-off module and once with the real printer interface
// DLL (the test's parameter).
template <typename Base>
class WithEitherUi : public Base, public ::testing::WithParamInterface<bool> {
 protected:
  bool RealUi() const override { return this->GetParam(); }
};
inline std::string UiName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Velq2t4" : "TestModule"; }

}  // namespace velq::test
