// The recording harness: a family-A printer in a test spool root, the graphics DLL's code enabled
// from the build's family-A driver folder with the real cores, PDEVs made through its
// DrvEnablePDEV hook from model-layer DEVMODEs, and documents driven through its hooks on a device
// surface that names the PDEV.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dispatch_table.h"
#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "platform/spooler/spooler.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev_header.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/job_devmode.h"
#include "tests/support/journal_lint.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace velq::test {

inline constexpr char16_t kJfModel[] = u"TOVAR QN-410 PS";

// Slot 18 of a test-only copy of the PostScript core's table: QUERYESCSUPPORT answered as the
// core's escapes will (the pass-through and EPS escapes supported), GETTECHNOLOGY "PostScript".
inline ULONG TestCoreEscape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (iEsc == 8) {
    DWORD e = 0;
    if (cjIn >= 4) std::memcpy(&e, pvIn, 4);
    switch (e) {
      case 19: case 20: case 33: case 37: case 38: case 4096: case 4097: case 4098: case 4111: case 4115:
      case 32801:
        return 1;
      default:
        return 0;
    }
  }
  if (iEsc == 20 && cjOut > 10) {
    std::memcpy(pvOut, "PostScript", 11);
    return 1;
  }
  return 0;
}

// Puts a test-only copy of a block's PostScript core table (slot 18 answering as above) and,
// when given, a scripted model callback in place for its lifetime.
class TestCoreTable {
 public:
  TestCoreTable(_MCB* mcb, PFN_MODELJOBFINISHCALLBACK callback)
      : mcb_(mcb), table_(mcb->lpPDLFuncTable), callback_(mcb->pfnModelJobFinishCallBack) {
    core_ = *static_cast<const COREFUNCTABLE*>(table_);
    core_.apfnSlots[CORE_SLOT_ESCAPE] = reinterpret_cast<PFN>(&TestCoreEscape);
    mcb->lpPDLFuncTable = &core_;
    if (callback != nullptr) mcb->pfnModelJobFinishCallBack = callback;
  }
  ~TestCoreTable() {
    mcb_->lpPDLFuncTable = table_;
    mcb_->pfnModelJobFinishCallBack = callback_;
  }
  TestCoreTable(const TestCoreTable&) = delete;
  TestCoreTable& operator=(const TestCoreTable&) = delete;
  // Another slot of the copy scripted as well.
  void SetSlot(int slot, PFN fn) { core_.apfnSlots[slot] = fn; }

 private:
  _MCB* mcb_;
  const void* table_;
  PFN_MODELJOBFINISHCALLBACK callback_;
  COREFUNCTABLE core_{};
};

class JfHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("jfcore");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    const std::u16string dir = plat::FromUtf8(VELQ_DRIVER_DIR_A);
    ASSERT_TRUE(graphics::SetDriverDirectory(dir.c_str()));
    ASSERT_TRUE(graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &ded_));
    std::u16string name = kJfModel;
    ASSERT_TRUE(VelqInstallPrinter(name.c_str(), name.c_str(), dir.c_str(), u"Velq2t.DLL", nullptr, nullptr, nullptr,
                                   nullptr));
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }
  void TearDown() override {
    if (jobOpen_) EndDocPrinter(printer_);
    std::u16string name = kJfModel;
    VelqSpoolClearSink(name.c_str());
    devices_.clear();
    for (DHPDEV p : live_) Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(p);
    engines_.clear();
    if (printer_ != nullptr) ClosePrinter(printer_);
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }

  template <typename F>
  F Fn(ULONG index) const {
    for (ULONG i = 0; i < ded_.c; ++i)
      if (ded_.pdrvfn[i].iFunc == index) return reinterpret_cast<F>(ded_.pdrvfn[i].pfn);
    return nullptr;
  }

  // The job's DEVMODE as the print command builds it, with document options by name or id.
  static std::vector<BYTE> Devmode(const std::vector<print::Assignment>& options, const std::string& orientation = "") {
    print::JobSettings s;
    s.document = options;
    s.orientation = orientation;
    return ModelJobDevmode(kJfModel, s);
  }
  static std::vector<BYTE> RecordingDevmode() { return Devmode({{"iMultiImage", "2"}}); }

  struct EnableArgs {
    ULONG cjCaps;
    ULONG cjDevInfo;
    bool withPrinter;
    const char16_t* logAddress;
  };
  static EnableArgs Defaults() { return EnableArgs{sizeof(GDIINFO), sizeof(DEVINFO), true, nullptr}; }
  // A PDEV through the DrvEnablePDEV hook (disabled at the end of the test); the capabilities
  // come back in gdi_ and devinfo_.
  DHPDEV Enable(std::vector<BYTE> dm) { return Enable(std::move(dm), Defaults()); }
  DHPDEV Enable(std::vector<BYTE> dm, const EnableArgs& a) {
    using EnableFn = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                HANDLE);
    std::u16string device = kJfModel;
    std::u16string log = a.logAddress != nullptr ? a.logAddress : u"";
    std::memset(&gdi_, 0xA5, sizeof gdi_);
    std::memset(&devinfo_, 0xA5, sizeof devinfo_);
    devmodes_.push_back(std::move(dm));
    // GDI's device for the PDEV, which its surface is associated with.
    engines_.push_back(std::make_unique<TestDevice>(std::vector<DRVFN>{}));
    DHPDEV p = Fn<EnableFn>(INDEX_DrvEnablePDEV)(
        reinterpret_cast<DEVMODEW*>(devmodes_.back().data()), a.logAddress != nullptr ? log.data() : nullptr, 0,
        nullptr, a.cjCaps, reinterpret_cast<ULONG*>(&gdi_), a.cjDevInfo, &devinfo_, engines_.back()->hdev(),
        device.data(), a.withPrinter ? printer_ : nullptr);
    if (p != nullptr) live_.push_back(p);
    return p;
  }
  void Disable(DHPDEV p) {
    Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(p);
    std::erase(live_, p);
  }

  static PDEVHEADER* Header(DHPDEV p) { return reinterpret_cast<PDEVHEADER*>(p); }
  // The PDEV's table and one of its slots.
  static PFN TableSlot(DHPDEV p, int slot) { return Header(p)->lpFuncTable->apfnSlots[slot]; }
  static INT Setting(DHPDEV p, INT id) {
    PDEVHEADER* h = Header(p);
    INT v = -1;
    const void* field = GetDevmodeEntry(h->lpMCB, h->lpDevmode, ModelGetOffsetUICB(id));
    if (field != nullptr) std::memcpy(&v, field, sizeof v);
    return v;
  }

  // A device surface that names the PDEV, for the document and drawing hooks.
  SURFOBJ* Surface(DHPDEV p) {
    devices_.push_back(std::make_unique<TestDevice>(std::vector<DRVFN>{}, p));
    return devices_.back()->surface();
  }

  // An escape as the graphics DLL's DrvEscape passes it on after its prologue: slot 18 of the
  // PDEV's table.
  ULONG Escape(DHPDEV p, ULONG iEsc, ULONG cjIn, const void* in, ULONG cjOut = 0, void* out = nullptr) {
    const auto escape = reinterpret_cast<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(TableSlot(p, 18));
    if (escape == nullptr) return 0;
    return escape(Surface(p), iEsc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  ULONG QuerySupport(DHPDEV p, DWORD escape) { return Escape(p, 8, sizeof escape, &escape); }
  // The journal name as the printer interface DLL gives it.
  ULONG SetJournalName(DHPDEV p, const std::u16string& name) {
    return Escape(p, 15221, static_cast<ULONG>(name.size() * 2), name.data());
  }
  std::u16string GetName(DHPDEV p, ULONG escape) {
    const ULONG n = Escape(p, escape, 0, nullptr, 0, nullptr);
    std::u16string s(n / 2, u'\0');
    if (n != 0) Escape(p, escape, 0, nullptr, n, s.data());
    return s;
  }

  BOOL StartDoc(DHPDEV p) {
    std::u16string doc = u"doc";
    return Fn<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(Surface(p), doc.data(), 1);
  }

  // The hand-off of the printer interface DLL at STARTDOC: the probe and name escapes, a "ZMT"
  // file of the test's own folder as the journal (its 520-byte buffer as the name), a spool job
  // whose output is that file with the capture sink in front, then the StartDoc hook. The
  // output and document names go as UTF-16 bytes without NUL (none: 0 bytes).
  BOOL BeginJob(DHPDEV p, const std::u16string& document = u"D", const std::u16string& output = u"") {
    EXPECT_EQ(QuerySupport(p, 15226), 1u);
    EXPECT_EQ(QuerySupport(p, 15223), 1u);
    EXPECT_EQ(QuerySupport(p, 15225), 1u);
    Escape(p, 15223, static_cast<ULONG>(output.size() * 2), output.empty() ? nullptr : output.data());
    Escape(p, 15225, static_cast<ULONG>(document.size() * 2), document.empty() ? nullptr : document.data());
    journalName_.assign(260, u'\0');
    const std::u16string folder = plat::FromUtf8(scratch_->path());
    EXPECT_NE(GetTempFileNameW(folder.c_str(), u"ZMT", 0, journalName_.data()), 0u);
    // Its answer is not looked at; without a name StartDoc refuses the job.
    SetJournalName(p, journalName_);
    std::u16string name = kJfModel;
    if (failAfter_ >= 0)
      EXPECT_TRUE(VelqSpoolSetFailingSink(name.c_str(), static_cast<DWORD>(failAfter_), ERROR_DISK_FULL));
    else
      EXPECT_TRUE(VelqSpoolSetCaptureSink(name.c_str()));
    firstWrite_ = VelqSpoolCapturedWriteCount(name.c_str());
    std::u16string doc = document;
    DOC_INFO_1W di{doc.data(), journalName_.data(), nullptr};
    EXPECT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    jobOpen_ = true;
    return StartDoc(p);
  }
  // The EndDoc hook, then the spool job's end. A journal that got its trailer passes the strict
  // lint.
  BOOL EndJob(DHPDEV p, FLONG flags = 0) {
    const BOOL ok = Fn<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(Surface(p), flags);
    if (jobOpen_) EndDocPrinter(printer_);
    jobOpen_ = false;
    const std::vector<BYTE> j = Journal();
    if (j.size() >= 24 && std::memcmp(j.data() + j.size() - 24, "JFDS", 4) == 0) {
      EXPECT_EQ(JournalLint(j, true), "") << "a journal with its trailer";
    }
    return ok;
  }
  BOOL StartPage(DHPDEV p) { return Fn<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage)(Surface(p)); }
  BOOL SendPage(DHPDEV p) { return Fn<BOOL (*)(SURFOBJ*)>(INDEX_DrvSendPage)(Surface(p)); }
  // The journal file's bytes as the job left them.
  std::vector<BYTE> JournalFile() const {
    const std::string bytes = ReadFileBytes(plat::ToUtf8(journalName_.c_str()));
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  }
  // The bytes the job's WritePrinter calls carried, in order, and each call's size.
  std::vector<BYTE> Journal() const {
    std::u16string name = kJfModel;
    std::vector<BYTE> out;
    const DWORD n = VelqSpoolCapturedWriteCount(name.c_str());
    for (DWORD i = firstWrite_; i < n; ++i) {
      const DWORD size = VelqSpoolGetCapturedWrite(name.c_str(), i, nullptr, 0);
      const size_t at = out.size();
      out.resize(at + size);
      VelqSpoolGetCapturedWrite(name.c_str(), i, out.data() + at, size);
    }
    return out;
  }
  std::vector<DWORD> WriteSizes() const {
    std::u16string name = kJfModel;
    std::vector<DWORD> sizes;
    const DWORD n = VelqSpoolCapturedWriteCount(name.c_str());
    for (DWORD i = firstWrite_; i < n; ++i) sizes.push_back(VelqSpoolGetCapturedWrite(name.c_str(), i, nullptr, 0));
    return sizes;
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::u16string journalName_;
  int64_t failAfter_ = -1;  // >= 0: the next job's sink fails after that many bytes
  DWORD firstWrite_ = 0;
  bool jobOpen_ = false;
  DRVENABLEDATA ded_{};
  HANDLE printer_ = nullptr;
  GDIINFO gdi_{};
  DEVINFO devinfo_{};
  std::vector<std::vector<BYTE>> devmodes_;
  std::vector<std::unique_ptr<TestDevice>> devices_;
  std::vector<std::unique_ptr<TestDevice>> engines_;
  std::vector<DHPDEV> live_;
};

}  // namespace velq::test
