// Whole jobs through the real family-A PostScript core (Velq2t5.DLL) and language library
// (Velq2t1.DLL), loaded by file name from the driver directory and bound as the graphics DLL binds
// them: GetFuncTable with the core's own module handle, the model control block with the language
// library (no font library) and the graphics DLL's write callback. The job goes to a printer of
// the layer's spooler with a capture sink; the printer's options are its printer data.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/engine/ddi_objects.h"
#include "pscore/functable.h"
#include "tests/support/dsc_checker.h"
#include "tests/support/ghostscript.h"
#include "tests/support/mcb_builder.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

// The two modules, loaded once per process and kept.
struct CoreModules {
  HMODULE core = nullptr;
  HMODULE lang = nullptr;
  COREFUNCTABLE* table = nullptr;
  PFN_PDLWRITEDEV writeDev = nullptr;
  std::string problem;  // why they could not be bound
};
const CoreModules& Modules();

// A printer of the layer's spooler; every job it starts has a capture sink, or a failing one.
class SpoolPrinter {
 public:
  explicit SpoolPrinter(const std::string& name);
  ~SpoolPrinter();
  SpoolPrinter(const SpoolPrinter&) = delete;
  SpoolPrinter& operator=(const SpoolPrinter&) = delete;
  HANDLE handle() const { return handle_; }
  void StartJob();
  // From the next job on: each job lets cbAccepted bytes through, then fails with the error.
  void FailAfter(DWORD cbAccepted, DWORD error);
  // From the next job on: every job is captured whole.
  void CaptureAll();
  std::string Stream() const;

 private:
  std::u16string name_;
  velq::test::ScratchDir drivers_;
  HANDLE handle_ = nullptr;
  bool jobOpen_ = false;
  bool failing_ = false;
  DWORD accepted_ = 0, error_ = 0;
};

// Changes to settings: an image of the model's complete DEVMODE, edited in place.
using Edit = std::function<void(_CDEVMODE*)>;
// A 32-bit field by its layout name (any part), a text field by its layout name.
void SetField(_CDEVMODE* dm, const char* name, INT value);
void SetText(_CDEVMODE* dm, const char* name, const std::string& text);
INT GetField(const _CDEVMODE* dm, const char* name);

// What a page draws: a black square, 1 inch, an inch from the imageable area's top left corner.
extern const char kPageMark[];

struct JobSpec {
  int modelIndex = 0;
  int pages = 1;
  int documents = 1;  // documents printed one after the other on the same PDEV
  std::u16string title = u"Test Job";
  Edit settings;        // the application's DEVMODE (from the model's default)
  Edit printerOptions;  // the printer-sticky part stored as the printer's printer data
  // Extra PostScript written through pdlWriteDev on a page (0-based page index, PDEV).
  std::function<void(int, PDEVHEADER*)> draw;
};

struct JobResult {
  bool enabled = false;
  BOOL startDoc = TRUE, endDoc = TRUE;  // all the documents' answers together
  std::vector<BOOL> startPage, sendPage;
  DWORD lastError = 0;  // the last error after the last call that answered FALSE
  std::string stream;
};

class DocumentJobTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The block of a model (rebuilt when another model is asked for).
  _MCB* Block(int modelIndex);
  // Runs one job on a new PDEV; the PDEV is disabled afterwards.
  JobResult Run(const JobSpec& spec);

  // The slots 12-15 and 0-5 of the core's table.
  template <typename F>
  F Slot(int n) const {
    return reinterpret_cast<F>(Modules().table->apfnSlots[n]);
  }

  std::unique_ptr<SpoolPrinter> printer;
  velq::test::McbPtr mcb;
  int mcbModel = -1;
  // Inspection of the PDEV before it is disabled (after EndDoc).
  std::function<void(PDEVHEADER*)> inspect;
};

// Checks of the jobs.
std::string Join(const std::vector<std::string>& v);
// The keywords of a report's DSC comments ("Page", "EndSetup", ...), in order.
std::vector<std::string> Keywords(const velq::test::DscReport& r);
// Whether the PostScript holds these lines (without their CR) in this order, each one whole.
::testing::AssertionResult HasLinesInOrder(const std::string& postscript, const std::vector<std::string>& lines);
// Ghostscript at a fixed resolution, whatever resolution the job asks for.
velq::test::GsOptions GsArgs();

struct PageSize {
  int width, height;  // pixels at 36 dpi
};
constexpr PageSize kLetterAt36 = {306, 396};
constexpr PageSize kA4At36 = {298, 421};
// Ghostscript renders the job with exit 0 into `pages` pages of the size, each with the page mark
// when `marks` is set, and prints no error page; the job name the interpreter knows is `jobName`.
void ExpectRenders(const std::string& job, int pages, PageSize size, const std::string& jobName, bool marks = true);

}  // namespace velq::pscore::test
