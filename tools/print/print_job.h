// The print command's work: a printer of the chosen model (installed on first use under the
// model's device name, with the family's driver folder and its printer interface DLL), the job's
// settings built with the model layer, the job printed through the GDI client as an application
// prints it (a job the job-finishing core records is followed to the end of its replay by the
// journal player), and, when asked, its pages rendered to PNG by Ghostscript.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/print/job_settings.h"
#include "tools/print/page_content.h"

namespace velq::print {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitReplayFailed = 3;  // the player refused the recorded job's journal or aborted its replay
constexpr int kExitWaitTimedOut = 4;  // the replay did not end within the wait

constexpr char kDefaultModel[] = "TOVAR QN-410 PS";

struct PrintRequest {
  std::string model;    // a device name, or a part of one that only one model has; empty: the
                        // printer's model, or kDefaultModel for a new printer
  std::string printer;  // empty: the model's device name
  std::string driverDir;              // empty: the family folder beside the program
  std::string output = "velq-job.ps";
  std::string document = "Velq print job";
  std::string pngPrefix;  // empty: no PNG pages
  int dpi = 72;
  int pages = 1;
  Content content = Content::Sample;
  int textSize = kTextPageSize;  // with Content::Text: the lines' size in points
  std::string imageFile;  // with Content::Image: a PNG in place of the generated photo
  JobSettings settings;
  int waitSeconds = 60;  // how long a recorded job's replay is waited for
};

// The driver folder of family A that a build puts beside the program (<bin>/../drivers/Velq2t).
std::string DefaultDriverDir();

// Prints the job; what was done goes to out, complaints to err. kExitOk, kExitFailure, kExitUsage,
// or for a recorded job kExitReplayFailed and kExitWaitTimedOut.
int RunPrint(const PrintRequest& request, std::ostream& out, std::ostream& err);

}  // namespace velq::print
