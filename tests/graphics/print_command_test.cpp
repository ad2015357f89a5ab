// velq-print, run as a program: the main job. Its command line and exit codes, the printer it
// installs on first use, the options it stores with the printer and refuses, and the stream and
// PNG pages of a job.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "model/devmode.h"
#include "model/printerdata.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/graphics/job_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"


namespace {

using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

using Result = velq::test::ProgramResult;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class PrintCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("velqprint");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELQ_REGISTRY_ROOT");
    unsetenv("VELQ_SPOOL_ROOT");
  }

  // The program in the scratch folder as its working directory.
  Result Run(const std::vector<std::string>& args) {
    return velq::test::RunProgram(VELQ_BINARY_DIR "/bin/velq-print", args, scratch_->path());
  }

  // The printer-sticky part the printer keeps.
  std::vector<BYTE> PrinterPart(const std::u16string& printer) {
    std::u16string name = printer;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return {};
    std::vector<BYTE> part(CDM_A_OFFSET_SS - CDM_A_OFFSET_PS);
    DWORD size = 0;
    const BOOL ok = GetPrinterDataFromRegistry(h, &size, part.data(), static_cast<DWORD>(part.size()));
    ClosePrinter(h);
    return ok ? part : std::vector<BYTE>{};
  }

  std::unique_ptr<ScratchDir> scratch_;
};

TEST_F(PrintCommandTest, HelpAndCommandLineMistakes) {
  Result r = Run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("usage: velq-print"), std::string::npos);
  EXPECT_NE(r.out.find("--content sample|vector|text"), std::string::npos);
  EXPECT_NE(r.out.find("--text-size POINTS"), std::string::npos);
  const std::vector<std::vector<std::string>> bad = {
      {"--pages", "0"},    {"--pages", "two"},          {"--pages"},          {"--bogus", "1"},
      {"stray"},           {"--orientation", "upside"}, {"--duplex", "both"}, {"--set", "iMultiImage"},
      {"--dpi", "100000"}, {"--printer-option", "=1"}, {"--content", "photo"},
      {"--text-size", "0"}, {"--text-size", "721"}, {"--text-size", "9.5"},
      {"--text-size", "24", "--content", "vector"},
  };
  for (const auto& args : bad) {
    r = Run(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.err.find("Try 'velq-print --help'"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << args[0];
  }
}

TEST_F(PrintCommandTest, RefusalsSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
    int code;  // 2: a name or value of the command line that does not exist; 1: the job failed
  } cases[] = {
      {{"--model", "ACME"}, "no model \"ACME\"", 2},
      {{"--model", "QN-4"}, "more than one model", 2},
      {{"--paper", "Tabloid 9"}, "no paper \"Tabloid 9\" (papers: Letter", 2},
      {{"--set", "1023=x"}, "takes a number", 2},
      {{"--set", "iDuplexUnit=1"}, "use --printer-option", 2},
      {{"--set", "noSuchField=1"}, "no setting named \"noSuchField\"", 2},
      {{"--printer-option", "iJobFinishType=1"}, "the driver's state", 2},
      {{"--printer-option", "3106=1"}, "the driver's state", 2},
      {{"--printer-option", "iMultiImage=1"}, "use --set", 2},
      {{"--driver-dir", *scratch_ / "no-drivers"}, "has no Velq2t.DLL", 1},
      {{"--output", "out/x.ps"}, "cannot write out/x.ps: no such folder", 1},
      {{"--output", "."}, "cannot write .: not a file", 1},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(Exists(*scratch_ / "velq-job.ps")) << "nothing was printed";
}

// Settings outside their ranges reach the driver as given (the command notes them); the driver
// holds them to their ranges, and every such job renders.
TEST_F(PrintCommandTest, SettingsOutsideTheirRangesStillPrint) {
  struct Case {
    std::vector<std::string> args;
    int pages;
  } cases[] = {
      {{"--set", "iColourAtDriver=1", "--set", "iRedLevel=2147483647"}, 2},
      {{"--set", "iContrast=-2147483648", "--set", "iBright=999"}, 2},
      {{"--set", "iScale=0"}, 2},
      {{"--set", "DSScreenFrequency=1", "--set", "fPerPage=1"}, 2},
      {{"--set", "DSScreenAngle=-7", "--set", "DSScreenFrequency=1200"}, 2},
      {{"--printer-option", "iGammaLevel=-5"}, 2},
      {{"--printer-option", "iSpotFunction=-44", "--set", "DSScreenFrequency=1200"}, 2},
      {{"--set", "iMultiImage=99"}, 2},
      {{"--set", "fDownloadingFont=1"}, 0},  // a font-download job: the PJL job alone
      {{"--set", "fDownloadingFont=2"}, 0},
      {{"--set", "fDownloadingFont=7"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--pages", "2", "--output", "job.ps"});
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << c.args[1] << ": " << r.err;
    const std::string job = ReadFileBytes(*scratch_ / "job.ps");
    const velq::test::RenderResult render = velq::test::RenderPostScript(job, 20);
    EXPECT_TRUE(render.run.ok()) << c.args[1] << ": " << render.run.Transcript();
    EXPECT_EQ(render.run.Transcript().find("Error"), std::string::npos) << c.args[1] << ": " << render.run.Transcript();
    EXPECT_EQ(static_cast<int>(render.pages.size()), c.pages) << c.args[1];
    if (c.pages == 0) {
      EXPECT_NE(job.find("@PJL EOJ"), std::string::npos) << "the PJL job ends";
    }
  }
  const Result noted = Run({"--set", "iMultiImage=99", "--output", "noted.ps"});
  EXPECT_NE(noted.out.find("note: iMultiImage (1023) takes 0 to 6, not 99"), std::string::npos) << noted.out;
}

// A driver folder with the graphics DLL but without the PostScript core names the missing file.
TEST_F(PrintCommandTest, ADriverFolderWithoutTheCoreNamesIt) {
  const std::string dir = *scratch_ / "drivers";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(velq::test::WriteFileBytes(dir + "/Velq2t.DLL", ReadFileBytes(VELQ_DRIVER_DIR_A "/Velq2t.DLL")));
  const Result r = Run({"--driver-dir", dir});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("has no Velq2t5.DLL"), std::string::npos) << r.err;
}

// A job that fails part-way (the output cannot grow past 8 KB) leaves no partial output and says so.
TEST_F(PrintCommandTest, AJobThatFailsPartWayLeavesNoOutput) {
  const Result r = velq::test::RunProgram(
      "/bin/bash",
      {"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" --pages 3 --output big.ps", VELQ_BINARY_DIR "/bin/velq-print"},
      scratch_->path());
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("no partial output is left at big.ps"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(*scratch_ / "big.ps"));
}

// A printer of a name of its own keeps the model it was installed with: another program's DC of it
// without a DEVMODE prints that model's job, and the print command refuses another model for it.
TEST_F(PrintCommandTest, APrinterOfItsOwnNameKeepsItsModel) {
  Result r = Run({"--printer", "My Printer", "--model", "QN-450", "--pages", "1", "--output", "first.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::u16string name = u"My Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  ASSERT_NE(p2->pDevMode, nullptr) << "installed with the model's default settings";
  EXPECT_EQ(std::u16string(p2->pDevMode->dmDeviceName), u"TOVAR QN-450 PS");
  ClosePrinter(h);

  ASSERT_TRUE(velq::test::PrintEmptyPages(u"My Printer", nullptr, *scratch_ / "program.ps", 1));
  velq::test::JobExpectation e;
  e.pages = 1;
  e.widthPt = 612;
  e.lengthPt = 792;
  velq::test::ExpectJob(ReadFileBytes(*scratch_ / "program.ps"), e, "a program's job");

  r = Run({"--printer", "My Printer", "--model", "QN-410", "--output", "second.ps"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("has the model TOVAR QN-450 PS"), std::string::npos) << r.err;
  r = Run({"--printer", "My Printer", "--output", "third.ps"});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(PrintCommandTest, PrintsAJobOfEveryModelToAFileAndPngPages) {
  struct Case {
    const char* model;
    const char* orientation;
    const char* paper;
    double w, l;
    const char* summary;
    bool duplex;
  };
  const Case cases[] = {
      {"TOVAR QN-410 PS", "portrait", "A4", 595, 842, "2 pages, A4 (210 x 297 mm), portrait, 3 copies, simplex", false},
      {"QN-410", "landscape", "Letter", 612, 792,
       "2 pages, Letter (215 x 279 mm), landscape, 3 copies, duplex long edge", true},
      {"QN-450", "portrait", "Letter", 612, 792, "2 pages, Letter (215 x 279 mm), portrait, 3 copies, duplex long edge",
       true},
      {"QN-450", "landscape", "A4", 595, 842, "2 pages, A4 (210 x 297 mm), landscape, 3 copies, simplex", false},
      {"qn-490", "portrait", "A4", 595, 842, "2 pages, A4 (210 x 297 mm), portrait, 3 copies, simplex", false},
      {"QN-490", "landscape", "Letter", 612, 792, "2 pages, Letter (215 x 279 mm), landscape, 3 copies, simplex",
       false},
  };
  const int pngs = velq::test::CoreRunsDocuments() ? 2 * 3 : 0;  // two pages, three copies each
  for (const Case& c : cases) {
    const std::string what = std::string(c.model) + " " + c.orientation;
    std::vector<std::string> args = {"--model",       c.model,       "--pages",  "2", "--paper",  c.paper,
                                     "--orientation", c.orientation, "--copies", "3", "--output", "job.ps",
                                     "--png",         "page",        "--dpi",    "20"};
    if (c.duplex) args.insert(args.end(), {"--printer-option", "iDuplexUnit=1", "--duplex", "long"});
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << what << ": " << r.err;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote " + *scratch_ / "job.ps"), std::string::npos) << r.out;
    velq::test::JobExpectation e;
    e.pages = 2;
    e.widthPt = c.w;
    e.lengthPt = c.l;
    e.landscape = std::string(c.orientation) == "landscape";
    e.copies = 3;
    e.duplex = c.duplex;
    velq::test::ExpectJob(ReadFileBytes(*scratch_ / "job.ps"), e, what);
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(Exists(*scratch_ / ("page-" + std::to_string(n) + ".png")), n <= pngs) << what;
    EXPECT_NE(r.out.find("rendered " + std::to_string(pngs)), std::string::npos) << r.out;
  }
  // Each printer was installed once, under its model's device name.
  const Result again = Run({"--model", "QN-450", "--output", "again.ps"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find("installed"), std::string::npos) << again.out;
  for (const char16_t* printer : {u"TOVAR QN-410 PS", u"TOVAR QN-450 PS", u"TOVAR QN-490 PS"}) {
    std::u16string name = printer;
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    if (h != nullptr) ClosePrinter(h);
  }
}

TEST_F(PrintCommandTest, PrinterOptionsAreStoredWithThePrinterAndDocumentOptionsGoIntoTheJob) {
  Result r = Run({"--printer-option", "iDuplexUnit=1", "--printer-option", "2052=0", "--set", "1019=1", "--set",
                  "iBright=10", "--duplex", "long"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("printer options stored"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("iBright ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fMirror (1019) = 1"), std::string::npos) << r.out;
  const std::vector<BYTE> part = PrinterPart(u"TOVAR QN-410 PS");
  ASSERT_FALSE(part.empty());
  INT duplexUnit = -1, usePrinterFonts = -1;
  std::memcpy(&duplexUnit, part.data() + (offsetof(_CDEVMODE, iDuplexUnit) - CDM_A_OFFSET_PS), sizeof duplexUnit);
  std::memcpy(&usePrinterFonts, part.data() + (offsetof(_CDEVMODE, fUsePrinterFonts) - CDM_A_OFFSET_PS),
              sizeof usePrinterFonts);
  EXPECT_EQ(duplexUnit, 1);
  EXPECT_EQ(usePrinterFonts, 0);
  // The job's own choices reach its public fields.
  EXPECT_NE(r.out.find("duplex long edge"), std::string::npos) << r.out;
}

// A job whose settings ask for job finishing is recorded and printed by the journal player's second
// pass: four pages a sheet come out as one; a job of the same settings without finishing prints
// directly.
TEST_F(PrintCommandTest, AJobThatAsksForFinishingPrintsThroughTheSecondPass) {
  for (const char* setting : {"iMultiImage=2", "1023=2"}) {
    SCOPED_TRACE(setting);
    const Result r = Run({"--set", setting, "--pages", "4", "--output", "job.ps"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("the journal player printed it as job"), std::string::npos) << r.out;
    const velq::test::RenderResult sheet = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "job.ps"));
    ASSERT_TRUE(sheet.run.ok()) << sheet.run.Transcript();
    EXPECT_EQ(sheet.pages.size(), 1u);
  }
  const Result plain = Run({"--set", "iMultiImage=0", "--pages", "2", "--paper", "9", "--output", "plain.ps"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("journal"), std::string::npos) << plain.out;
  velq::test::JobExpectation e;
  e.pages = 2;
  velq::test::ExpectJob(ReadFileBytes(*scratch_ / "plain.ps"), e, "iMultiImage=0");
}

TEST_F(PrintCommandTest, ADamagedLanguageLibraryFailsToLoadAndTheJobPrintsWithoutIt) {
  // A driver folder of the test's own whose language library is cut short or has a damaged
  // header: the library is refused as a bad module and the job prints as without it.
  const std::string drivers = *scratch_ / "drivers";
  ASSERT_EQ(mkdir(drivers.c_str(), 0700), 0);
  for (const char* file : {"Velq2t.DLL", "Velq2t5.DLL"})
    ASSERT_TRUE(velq::test::WriteFileBytes(drivers + "/" + file, ReadFileBytes(std::string(VELQ_DRIVER_DIR_A) + "/" + file)));
  const std::string library = ReadFileBytes(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL");
  ASSERT_GT(library.size(), 8192u);
  struct Damage {
    std::string what;
    std::string bytes;
  };
  std::vector<Damage> damages;
  for (size_t cut : {size_t{64}, size_t{1024}, size_t{4096}, size_t{8192}, library.size() / 2, library.size() - 64})
    damages.push_back({"cut at " + std::to_string(cut), library.substr(0, cut)});
  std::string phoff = library;
  std::memset(phoff.data() + 32, 0xFF, 8);  // e_phoff beyond the file
  damages.push_back({"program headers outside the file", phoff});
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(velq::test::WriteFileBytes(drivers + "/Velq2t1.DLL", d.bytes));
    Result r = Run({"--driver-dir", drivers, "--pages", "2", "--paper", "9", "--output", "job.ps"});
    ASSERT_EQ(r.code, 0) << r.err;
    velq::test::JobExpectation e;
    e.pages = 2;
    velq::test::ExpectJob(ReadFileBytes(*scratch_ / "job.ps"), e, d.what);
  }
}

}  // namespace

namespace {

// A booklet duplex on a standard paper becomes simplex, and so do the sheets the job asks for.
TEST_F(PrintCommandTest, ABookletDuplexOnAStandardPaperPrintsSimplex) {
  Result r = Run({"--set", "iDuplex=3", "--output", "job.ps"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = ReadFileBytes(*scratch_ / "job.ps");
  EXPECT_NE(text.find("<</Duplex false /Tumble false>> setpagedevice"), std::string::npos);
  EXPECT_EQ(text.find("<</Duplex true"), std::string::npos);
}

}  // namespace
