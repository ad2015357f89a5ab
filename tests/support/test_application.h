// The test application: a program's print job of the test pages through the GDI client. Each
// page fills the printable area with the colour of its number and carries its two corner markers
// (see test_pages.h), and between them a line of text in a TrueType face, vector art and a small
// image, all in black and white so that the probe still tells the pages apart. The job goes to a
// family-A printer installed with the printer interface DLL, with the job's finishing options in
// its DEVMODE built as the print command builds it; a job the job-finishing core records is
// followed through the printer's job list to the end of its replay.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "tools/print/job_settings.h"
#include "tools/print/second_pass.h"

namespace velq::test {

inline constexpr char16_t kTestAppModel[] = u"TOVAR QN-410 PS";

// Installs printer `printer` of the model with the graphics DLL and the printer interface DLL of
// driver folder `driverDir` in the current spool root. False with the last error.
bool InstallTestAppPrinter(const std::u16string& printer, const std::string& driverDir);

// The job's DEVMODE for the model from the options (setting ids or field names) and paper (a
// paper name or code; empty: the default), as the print command builds it; empty with *error.
std::vector<BYTE> TestAppDevmode(const std::vector<print::Assignment>& options, const std::string& paper,
                                 std::string* error);

// Draws test page `page` (from 1) on the DC's current page. False with the last error.
bool DrawTestAppPage(HDC hdc, int page);

struct TestAppJob {
  std::u16string printer;
  std::vector<BYTE> devmode;  // empty: the printer's default
  std::string output;         // the application's output file (a native path)
  std::string document = "Test pages";
  int pages = 4;
  int abortAfter = 0;  // from 1: AbortDoc after that many pages instead of EndDoc
  int waitSeconds = 60;
};

struct TestAppResult {
  int job = 0;          // StartDocW's job id (0: it failed)
  int ended = 0;        // EndDoc's (or AbortDoc's) result
  DWORD endError = 0;   // the last error after a failed EndDoc
  bool drawn = false;   // every page call and drawing succeeded
  print::PassResult pass;  // the second pass, followed through the job list (after EndDoc only)
};

// Runs the job: the pages drawn, the document ended, and a successful EndDoc followed to the
// end of its replay.
TestAppResult RunTestApplication(const TestAppJob& job);

}  // namespace velq::test
