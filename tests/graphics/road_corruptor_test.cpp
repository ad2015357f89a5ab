// Hostile settings on the whole road: mutated DEVMODEs through the GDI client onto an installed
// printer (fields of the private part in turn at 0, -1, INT_MAX and INT_MIN, then random
// mutations: sizes, versions, markers, flipped and random private bytes), and the same for the
// printer-sticky part the printer stores. Each job runs in a child process, so that a crash or a
// sanitizer report is counted rather than ending the suite; a job either fails cleanly (a call
// answers failure with the last error set) or its stream renders in Ghostscript with exit 0 and
// the pages it asked for. VELQ_ROAD_CORRUPTIONS raises the number of cases of each kind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "model/fieldtable.h"
#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/resource/resource.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler.h"
#include "tests/support/devmode_corruptor.h"
#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::DevmodeBuffer;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

constexpr char16_t kPrinter[] = u"TOVAR QN-410 PS";
constexpr int kPages = 2;

int Count(int fallback) {
  const char* text = std::getenv("VELQ_ROAD_CORRUPTIONS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// What a child's job came to.
enum class Outcome { Printed, FailedCleanly, FailedWithoutError, Crashed, SanitizerReport };

struct Tally {
  int printed = 0, failedCleanly = 0, failedWithoutError = 0, crashes = 0, sanitizerReports = 0, unrenderable = 0;
};

// The core's procset (PostScript resource 1 of the core module) as a printer keeps it resident
// once the header was downloaded: a job printed without its header (fSendHeader 0) names it with
// %%IncludeResource and needs it.
std::string ResidentHeader() {
  HMODULE core = LoadLibraryW(FromUtf8(VELQ_DRIVER_DIR_A "/Velq2t5.DLL").c_str());
  if (core == nullptr) return {};
  ULONG size = 0;
  const BYTE* data = static_cast<const BYTE*>(EngFindResource(core, 1, 259, &size));
  std::string text;
  if (data != nullptr && size >= 3) {
    const size_t stated = static_cast<size_t>(data[0] | data[1] << 8);
    text.assign(reinterpret_cast<const char*>(data + 2), stated < size - 3 ? stated : size - 3);
    text += "end\n";
  }
  return text;
}

// The copies the job's stream asks for ("<n> #C"), 1 without the line.
int CopiesOf(const std::string& job) {
  const size_t at = job.find(" #C");
  if (at == std::string::npos) return 1;
  size_t start = at;
  while (start > 0 && job[start - 1] >= '0' && job[start - 1] <= '9') --start;
  return start < at ? std::atoi(job.substr(start, at - start).c_str()) : 1;
}

class RoadCorruptor : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("roadcorrupt");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    ASSERT_TRUE(velq::graphics::SetDriverDirectory(FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
    mcb_ = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
    ASSERT_NE(mcb_, nullptr);
    ASSERT_TRUE(VelqInstallPrinter(kPrinter, kPrinter, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, &mcb_->lpDefaultDM->dm));
  }
  void TearDown() override {
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }

  // The stored DEVMODE of the model: public and document part.
  std::vector<BYTE> Good() const {
    const BYTE* p = reinterpret_cast<const BYTE*>(mcb_->lpDefaultDM);
    return std::vector<BYTE>(p, p + mcb_->iOffsetPS);
  }

  // The printer-sticky part the printer keeps, or none (the model's defaults).
  void StorePrinterPart(const std::vector<BYTE>* part) {
    std::u16string name = kPrinter;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    DeletePrinterDataW(h, const_cast<LPWSTR>(u"PrinterDataSize"));
    if (part != nullptr) {
      EXPECT_TRUE(SavePrinterDataToRegistry(h, const_cast<BYTE*>(part->data()), static_cast<DWORD>(part->size())));
    }
    ClosePrinter(h);
  }

  // One job in a child: CreateDCW with the DEVMODE (or none), StartDocW into a file of the scratch
  // folder, the pages, EndDoc. Exit 0: printed; 3: a call failed with the last error set; 4: one
  // failed without it.
  static int PrintInChild(const DEVMODEW* dm, const std::string& output) {
    HDC hdc = CreateDCW(u"winspool", kPrinter, nullptr, dm);
    if (hdc == nullptr) return GetLastError() != 0 ? 3 : 4;
    const std::u16string out = FromUtf8(output);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Road corruptor";
    di.lpszOutput = out.c_str();
    SetLastError(0);
    int result = 0;
    if (StartDocW(hdc, &di) <= 0) {
      result = GetLastError() != 0 ? 3 : 4;
    } else {
      for (int page = 0; page < kPages && result == 0; ++page) {
        SetLastError(0);
        if (StartPage(hdc) <= 0 || EndPage(hdc) <= 0) result = GetLastError() != 0 ? 3 : 4;
      }
      SetLastError(0);
      if (result == 0 && EndDoc(hdc) <= 0) result = GetLastError() != 0 ? 3 : 4;
      if (result != 0) AbortDoc(hdc);
    }
    DeleteDC(hdc);
    return result;
  }

  Outcome Run(const DEVMODEW* dm, const std::string& output) {
    const std::string errors = output + ".err";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) dup2(fd, 2);
      _exit(PrintInChild(dm, output));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return Outcome::Crashed;
    const std::string text = ReadFileBytes(errors);
    if (text.find("Sanitizer") != std::string::npos || text.find("runtime error") != std::string::npos)
      return Outcome::SanitizerReport;
    if (!WIFEXITED(status)) return Outcome::Crashed;
    switch (WEXITSTATUS(status)) {
      case 0:
        return Outcome::Printed;
      case 3:
        return Outcome::FailedCleanly;
      case 4:
        return Outcome::FailedWithoutError;
      default:
        return Outcome::Crashed;
    }
  }

  // Runs one case and counts it; a printed job must render with its pages (exactly kPages when
  // `exactPages`, else 1 to kPages x copies: N-up and booklets put pages together).
  void Judge(const DEVMODEW* dm, const std::string& what, bool exactPages, Tally* t) {
    const std::string output = *scratch_ / "job.ps";
    unlink(output.c_str());
    switch (Run(dm, output)) {
      case Outcome::FailedCleanly:
        ++t->failedCleanly;
        return;
      case Outcome::FailedWithoutError:
        ++t->failedWithoutError;
        ADD_FAILURE() << "a call failed without its last error: " << what;
        return;
      case Outcome::Crashed:
        ++t->crashes;
        ADD_FAILURE() << "crashed: " << what;
        return;
      case Outcome::SanitizerReport:
        ++t->sanitizerReports;
        ADD_FAILURE() << "sanitizer report: " << what << "\n" << ReadFileBytes(output + ".err");
        return;
      case Outcome::Printed:
        break;
    }
    ++t->printed;
    const std::string job = ReadFileBytes(output);
    static const std::string resident = ResidentHeader();
    const bool needsHeader = job.find("%%IncludeResource: procset QVZ_PS_97") != std::string::npos;
    const velq::test::RenderResult r = velq::test::RenderPostScript(needsHeader ? resident + job : job, 4);
    const int pages = static_cast<int>(r.pages.size());
    // EPS and overlay output (showpage does nothing) and a font-download job (no pages) show no page
    // of their own.
    const bool pageless = job.find("EPSF-3.0") != std::string::npos || job.find("%%Page:") == std::string::npos;
    const bool pagesRight = exactPages ? pages == kPages
                                       : pages >= (pageless ? 0 : 1) && pages <= kPages * CopiesOf(job);
    if (!r.run.ok() || r.run.Transcript().find("Error") != std::string::npos || !pagesRight) {
      ++t->unrenderable;
      ADD_FAILURE() << "does not render (" << pages << " pages): " << what << "\n" << r.run.Transcript();
    }
  }

  static void Report(const char* kind, const Tally& t) {
    std::cout << kind << ": " << t.crashes << " crashes, " << t.sanitizerReports << " sanitizer reports, "
              << t.unrenderable << " jobs Ghostscript cannot render (" << t.printed << " printed, "
              << t.failedCleanly << " failed cleanly)\n";
    EXPECT_EQ(t.crashes + t.sanitizerReports + t.unrenderable + t.failedWithoutError, 0);
  }

  std::unique_ptr<ScratchDir> scratch_;
  _MCB* mcb_ = nullptr;
};

// The 2- and 4-byte fields of one part of the layout.
std::vector<velq::model::FieldInfo> NumberFields(int from, int to) {
  std::vector<velq::model::FieldInfo> out;
  for (const velq::model::FieldInfo& f : velq::model::kLayout)
    if (f.offset >= from && f.offset + f.width <= to && (f.width == 2 || f.width == 4)) out.push_back(f);
  return out;
}

void Put(std::vector<BYTE>& b, size_t at, int width, INT value) {
  if (width == 2) {
    const SHORT s = static_cast<SHORT>(value);
    std::memcpy(b.data() + at, &s, 2);
  } else {
    std::memcpy(b.data() + at, &value, 4);
  }
}

constexpr INT kExtremes[] = {0, -1, INT_MAX, INT_MIN};

TEST_F(RoadCorruptor, HostileDevmodesFailCleanlyOrPrint) {
  const std::vector<BYTE> good = Good();
  const std::vector<velq::model::FieldInfo> fields = NumberFields(CDM_PUBLIC_SIZE, mcb_->iOffsetPS);
  ASSERT_FALSE(fields.empty());
  Tally t;
  // Each field of the document part at each extreme, spread over the fields.
  const int sweeps = Count(160);
  for (int i = 0; i < sweeps; ++i) {
    const velq::model::FieldInfo& f = fields[(static_cast<size_t>(i) * 37) % fields.size()];
    const INT value = kExtremes[(i / static_cast<int>(fields.size()) + i) % 4];
    std::vector<BYTE> bytes = good;
    Put(bytes, f.offset, f.width, value);
    const DevmodeBuffer dm(bytes);
    Judge(dm.get(), std::string(f.name) + " = " + std::to_string(value), false, &t);
  }
  // Random mutations.
  velq::test::DevmodeCorruptor corruptor(20261219, good);
  const int mutations = Count(160);
  for (int i = 0; i < mutations; ++i) {
    const DevmodeBuffer dm = corruptor.Next();
    Judge(dm.get(), corruptor.Describe(), false, &t);
  }
  Report("hostile DEVMODEs", t);
}

TEST_F(RoadCorruptor, HostileStoredPrinterPartsFailCleanlyOrPrint) {
  const BYTE* d = reinterpret_cast<const BYTE*>(mcb_->lpDefaultDM);
  const std::vector<BYTE> good(d + mcb_->iOffsetPS, d + mcb_->iOffsetSS);
  const std::vector<velq::model::FieldInfo> fields = NumberFields(mcb_->iOffsetPS, mcb_->iOffsetSS);
  ASSERT_FALSE(fields.empty());
  std::mt19937 random(1219);
  Tally t;
  const int cases = Count(80);
  for (int i = 0; i < cases; ++i) {
    std::vector<BYTE> part = good;
    std::string what;
    if (i % 2 == 0) {  // one field at an extreme
      const velq::model::FieldInfo& f = fields[(static_cast<size_t>(i) * 13) % fields.size()];
      const INT value = kExtremes[(i / 2) % 4];
      Put(part, f.offset - mcb_->iOffsetPS, f.width, value);
      what = std::string(f.name) + " = " + std::to_string(value);
    } else {  // random bytes over a random stretch
      const size_t at = random() % part.size(), n = 1 + random() % 64;
      for (size_t k = at; k < part.size() && k < at + n; ++k) part[k] = static_cast<BYTE>(random());
      what = "random bytes at " + std::to_string(at);
    }
    StorePrinterPart(&part);
    // The application gives no DEVMODE (the printer's own) or the model's default.
    Judge(i % 4 < 2 ? nullptr : &mcb_->lpDefaultDM->dm, "stored " + what, true, &t);
  }
  StorePrinterPart(nullptr);
  Report("hostile printer parts", t);
}

}  // namespace
