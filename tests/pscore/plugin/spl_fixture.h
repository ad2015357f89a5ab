// Jobs through the family-A core loaded from a test driver folder that holds the test spool
// plug-ins beside it: model records that name a plug-in, the printer value that names its file,
// the plug-in's record of calls and bytes parsed back, the framed records parsed back, and jobs
// whose settings change between pages by a reset of the PDEV (as ResetDC does it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/modeldata.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

// Model 0's record with its module table naming a spool plug-in in row 14; with framing false
// the model's framing word is set, so that the plug-in gets plain PostScript. Lives for the program.
const MODELDATA* PlugInModel(const std::u16string& name, bool framing);

struct PlugInCall {
  std::string call;          // StartDoc, StartPage, EndPage, Write, EndDoc, Abort, Close
  unsigned long long handle = 0;  // the job handle (StartDoc: the printer handle)
  unsigned long arg = 0;     // StartDoc: the job id; Write: the length
  std::string bytes;         // Write: the bytes
};

struct FramedRecord {
  DWORD type = 0;
  DWORD length = 0;
  std::string payload;
};
// Parses a whole stream of framed records; a failure says where the stream stops being records.
::testing::AssertionResult ParseRecords(const std::string& stream, std::vector<FramedRecord>* records);
// The PostScript of the type-14 records, joined.
std::string PostScriptOf(const std::vector<FramedRecord>& records);

// A settings change before a page: the new PDEV gets the settings of the job changed by it.
struct PageReset {
  int beforePage = 1;  // 0-based page index; 0 with beforeStartDoc: the reset precedes StartDoc
  Edit settings;
  bool beforeStartDoc = false;
  INT newJobFinishType = -1;  // when not -1, the new PDEV's header says this job mode
  // Sees the new PDEV after a hand-over that succeeded.
  std::function<void(PDEVHEADER*)> afterReset;
};

struct ResetJobSpec {
  const MODELDATA* modelData = nullptr;
  int pages = 1;
  Edit settings;
  std::vector<PageReset> resets;
  std::function<void(int, PDEVHEADER*)> draw;
  FLONG endDocFlags = 0;
};

struct ResetJobResult {
  std::vector<BOOL> resets;
  std::vector<DWORD> resetErrors;
  BOOL endDoc = FALSE;
  std::string stream;
};

class SplJobTest : public DocumentJobTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The printer data value "SPLUserModePrinterDriver" (REG_SZ), as raw bytes.
  void SetPlugInValue(const std::string& bytes);
  void SetPlugInName(const std::u16string& name);
  std::vector<PlugInCall> Calls() const;
  // The bytes of every Write call, joined.
  std::string PlugInBytes() const;
  // The calls other than Write, as "Name handle" lines ("StartDoc printer job" for StartDoc).
  std::vector<std::string> CallNames() const;

  // One document whose PDEV is replaced by resets between pages.
  ResetJobResult RunWithResets(const ResetJobSpec& spec);

  std::unique_ptr<velq::test::ScratchDir> logDir;
  std::string logPath;
};

constexpr unsigned long long kPlugInJob = 0x5EED;

}  // namespace velq::pscore::test
