// The whole road through the GDI client, as an application prints: a printer of each family-A
// model with the build's driver folder, the job's DEVMODE from the model layer, CreateDCW,
// StartDocW, pages, EndDoc; the DLL's PDEV gets the DEVMODE's paper and orientation, and the
// stream renders in Ghostscript.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/graphics/job_checks.h"
#include "tests/support/family_a_root.h"
#include "tests/support/job_devmode.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::JobExpectation;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

class PrintJobTest : public velq::test::FamilyARootTest {
 protected:
  PrintJobTest() : FamilyARootTest("printjob") {}
  static BOOL Install(const std::u16string& name) {
    return VelqInstallPrinter(name.c_str(), name.c_str(), FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                              nullptr, nullptr, nullptr);
  }
  // The job's DEVMODE as the print command builds it.
  static std::vector<BYTE> Devmode(const std::u16string& model, const velq::print::JobSettings& s) {
    return velq::test::ModelJobDevmode(model.c_str(), s);
  }
  // Prints a job of one page on a printer through the GDI client into the scratch folder.
  std::string PrintOnePage(const std::u16string& printer, const std::string& file) {
    return velq::test::PrintEmptyPages(printer, nullptr, *scratch_ / file, 1) ? ReadFileBytes(*scratch_ / file)
                                                                                : std::string();
  }
};

TEST_F(PrintJobTest, EveryModelPrintsPortraitAndLandscapeJobs) {
  struct Paper {
    const char* name;
    double w, l;      // points, portrait
    LONG w600, l600;  // device pixels at 600 dpi, portrait
  };
  const Paper a4{"A4", 595, 842, 4960, 7016}, letter{"Letter", 612, 792, 5100, 6600};
  for (const char16_t* model : {u"TOVAR QN-410 PS", u"TOVAR QN-450 PS", u"TOVAR QN-490 PS"}) {
    ASSERT_TRUE(Install(model)) << GetLastError();
    for (bool landscape : {false, true}) {
      const Paper& paper = landscape ? letter : a4;
      velq::print::JobSettings s;
      s.paper = paper.name;
      s.orientation = landscape ? "landscape" : "portrait";
      s.copies = 2;
      const std::vector<BYTE> dm = Devmode(model, s);
      ASSERT_FALSE(dm.empty());
      const std::string what = velq::plat::ToUtf8(model) + (landscape ? " landscape" : " portrait");

      HDC hdc = CreateDCW(u"winspool", model, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
      ASSERT_NE(hdc, nullptr) << what << ": " << GetLastError();
      // The PDEV took the DEVMODE: the device is the paper (within the core's rounding of points),
      // turned for landscape.
      EXPECT_NEAR(GetDeviceCaps(hdc, PHYSICALWIDTH), landscape ? paper.l600 : paper.w600, 1) << what;
      EXPECT_NEAR(GetDeviceCaps(hdc, PHYSICALHEIGHT), landscape ? paper.w600 : paper.l600, 1) << what;
      EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 600) << what;

      const std::string out = *scratch_ / (what + ".ps");
      const std::u16string wOut = FromUtf8(out);
      DOCINFOW di{};
      di.cbSize = sizeof di;
      di.lpszDocName = u"Road test";
      di.lpszOutput = wOut.c_str();
      ASSERT_GT(StartDocW(hdc, &di), 0) << what << ": " << GetLastError();
      for (int page = 0; page < 3; ++page) {
        ASSERT_GT(StartPage(hdc), 0) << what;
        ASSERT_GT(EndPage(hdc), 0) << what;
      }
      ASSERT_GT(EndDoc(hdc), 0) << what << ": " << GetLastError();
      ASSERT_TRUE(DeleteDC(hdc));

      JobExpectation e;
      e.pages = 3;
      e.widthPt = paper.w;
      e.lengthPt = paper.l;
      e.landscape = landscape;
      e.copies = 2;
      velq::test::ExpectJob(ReadFileBytes(out), e, what);
    }
  }
}

TEST_F(PrintJobTest, APrinterOfAnUnknownModelCannotMakeADc) {
  ASSERT_TRUE(Install(u"ACME LASER 9"));
  SetLastError(0);
  EXPECT_EQ(CreateDCW(u"winspool", u"ACME LASER 9", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  // A printer of another name still prints when its DEVMODE names the model.
  ASSERT_TRUE(Install(u"Office"));
  velq::print::JobSettings s;
  const std::vector<BYTE> dm = Devmode(u"TOVAR QN-450 PS", s);
  HDC hdc = CreateDCW(u"winspool", u"Office", nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(hdc, nullptr) << GetLastError();
  DeleteDC(hdc);
}

// GDI may enable the driver again while its blocks live on: the core's resource module stays
// usable, and the next job still carries its procedures.
TEST_F(PrintJobTest, ASecondEnableOfTheDriverKeepsTheCoresResources) {
  ASSERT_TRUE(Install(u"TOVAR QN-410 PS"));
  JobExpectation e;
  e.pages = 1;
  e.widthPt = 612;
  e.lengthPt = 792;
  velq::test::ExpectJob(PrintOnePage(u"TOVAR QN-410 PS", "first.ps"), e, "first");
  HMODULE dll = LoadLibraryW(FromUtf8(VELQ_DRIVER_DIR_A "/Velq2t.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  auto enable = reinterpret_cast<BOOL (*)(ULONG, ULONG, DRVENABLEDATA*)>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll, "DrvEnableDriver")));
  ASSERT_NE(enable, nullptr);
  for (int i = 0; i < 2; ++i) {
    DRVENABLEDATA ded{};
    ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded)) << GetLastError();
  }
  velq::test::ExpectJob(PrintOnePage(u"TOVAR QN-410 PS", "again.ps"), e, "again");
  FreeLibrary(dll);
}

TEST_F(PrintJobTest, AJobOnASpoolRootThatFillsUpLeavesNoJobFileAndNoFinishedJob) {
  const std::u16string model = u"TOVAR QN-410 PS";
  ASSERT_TRUE(Install(model));
  // One run to a file for the size of the whole job, then the same job into the spooler's own
  // file on a disk that fills up at half of it, and just before its end.
  auto print = [&](const std::string& output) {
    HDC hdc = CreateDCW(u"winspool", model.c_str(), nullptr, nullptr);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return SP_ERROR;
    const std::u16string wOut = FromUtf8(output);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Full disk";
    di.lpszOutput = output.empty() ? nullptr : wOut.c_str();
    int result = StartDocW(hdc, &di);
    for (int page = 0; result > 0 && page < 3; ++page) {
      StartPage(hdc);
      EndPage(hdc);
    }
    if (result > 0) result = EndDoc(hdc);
    const DWORD err = GetLastError();
    DeleteDC(hdc);
    SetLastError(err);
    return result;
  };
  const std::string whole = *scratch_ / "whole.ps";
  ASSERT_GT(print(whole), 0) << GetLastError();
  const size_t size = ReadFileBytes(whole).size();
  ASSERT_GT(size, 1000u);
  const std::string jobs = *scratch_ / "spool/printers/tovar qn-410 ps/jobs";
  for (size_t room : {size / 2, size - 10}) {
    SCOPED_TRACE(room);
    ASSERT_TRUE(VelqSpoolSetFailingSink(model.c_str(), static_cast<DWORD>(room), ERROR_DISK_FULL));
    EXPECT_EQ(print(""), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    VelqSpoolClearSink(model.c_str());
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(jobs, ec)) << "a partial job was kept";
    EXPECT_FALSE(ec) << ec.message();
  }
}

}  // namespace
