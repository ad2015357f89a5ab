// A printer of the layer's spooler with a capture sink in front of its job, and a core output
// record whose sink writes to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "pscore/filter_stack.h"
#include "pscore/framed_records.h"
#include "pscore/output_record.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class CapturePrinter {
 public:
  explicit CapturePrinter(const std::string& name) : name_(Wide(name)), drivers_("drivers") {
    const std::u16string dll = u"PSCORETEST.DLL";
    velq::test::WriteFileBytes(drivers_ / "PSCORETEST.DLL", "x");
    std::u16string dir = Wide(drivers_.path());
    Remove();
    if (!VelqInstallPrinter(name_.c_str(), u"pscore test", dir.c_str(), dll.c_str(), nullptr, nullptr, nullptr,
                            nullptr)) {
      ADD_FAILURE() << "install failed: " << GetLastError();
      return;
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name_.data(), &handle_, &defaults)) {
      ADD_FAILURE() << "open failed: " << GetLastError();
      return;
    }
    StartJob();
  }
  ~CapturePrinter() {
    VelqSpoolClearSink(name_.c_str());
    if (handle_ != nullptr) {
      EndDocPrinter(handle_);
      DeletePrinter(handle_);
      ClosePrinter(handle_);
    }
  }
  CapturePrinter(const CapturePrinter&) = delete;
  CapturePrinter& operator=(const CapturePrinter&) = delete;

  HANDLE handle() const { return handle_; }

  // A new job with a fresh capture.
  void StartJob() {
    if (jobOpen_) EndDocPrinter(handle_);
    EXPECT_TRUE(VelqSpoolSetCaptureSink(name_.c_str()));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"pscore test job"), nullptr, nullptr};
    jobOpen_ = StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
    EXPECT_TRUE(jobOpen_) << GetLastError();
  }
  // From now on the job lets cbAccepted bytes through, then fails with the error.
  void FailAfter(DWORD cbAccepted, DWORD error) {
    EXPECT_TRUE(VelqSpoolSetFailingSink(name_.c_str(), cbAccepted, error));
  }

  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    DWORD n = VelqSpoolCapturedWriteCount(name_.c_str());
    for (DWORD i = 0; i < n; ++i) {
      DWORD size = VelqSpoolGetCapturedWrite(name_.c_str(), i, nullptr, 0);
      std::string w(size, '\0');
      VelqSpoolGetCapturedWrite(name_.c_str(), i, reinterpret_cast<LPBYTE>(w.data()), size);
      out.push_back(w);
    }
    return out;
  }
  std::string Stream() const {
    std::string s;
    for (const auto& w : Writes()) s += w;
    return s;
  }

 private:
  void Remove() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterW(name_.data(), &h, &defaults)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }

  std::u16string name_;
  velq::test::ScratchDir drivers_;
  HANDLE handle_ = nullptr;
  bool jobOpen_ = false;
};

// True when every region of the module pool is one free block again: nothing allocated is left.
inline bool ModulePoolIsEmpty() {
  auto& pool = CoreHeapPool();
  auto regions = pool.Regions();
  auto frees = pool.FreeBlocks();
  if (frees.size() != regions.size()) return false;
  for (const auto& f : frees) {
    bool whole = false;
    for (const auto& r : regions) whole = whole || (f.block == r.start + 8 && f.size == r.length - 16);
    if (!whole) return false;
  }
  return true;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreHeapInit();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("pscore-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    printer = std::make_unique<CapturePrinter>(name);
    Open(FALSE);
  }
  void TearDown() override {
    Close();
    printer.reset();
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_TRUE(ModulePoolIsEmpty()) << "the output record left pool blocks behind";
  }
  // A fresh output record (page begun, sink pushed, record buffer) on the printer's job.
  void Open(BOOL framing) {
    out = CoreOutput{};
    out.hPrinter = printer->handle();
    out.dwPageFlags = kPageBegun;
    ASSERT_TRUE(PushFilter(out, kFilterSink, nullptr, nullptr));
    InitRecordBuffer(out, framing);
  }
  void Close() {
    PopAllFilters(out);
    FreeRecordBuffer(out);
  }
  // Close, a new job and a fresh record.
  void Restart(BOOL framing = FALSE) {
    Close();
    printer->StartJob();
    Open(framing);
  }

  std::unique_ptr<CapturePrinter> printer;
  CoreOutput out{};
};

}  // namespace velq::pscore::test
