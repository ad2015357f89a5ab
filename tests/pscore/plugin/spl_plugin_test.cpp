// The spool plug-in through the family-A core: a model that names the test plug-in gets its job
// through the plug-in (framed records when the model frames, plain PostScript otherwise), each
// plug-in call once and in order; the next document on the PDEV goes to the spooler; hostile
// printer values and plug-ins that cannot serve load nothing, and the job prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "pscore/escapes/escapes.h"
#include "pscore/pdev/functable.h"
#include "tests/pscore/plugin/spl_fixture.h"

namespace velq::pscore::test {
namespace {

const std::u16string kPlugIn = u"VelqSplTest.DLL";

std::vector<std::string> Sequence(std::initializer_list<std::string> names) { return names; }

std::string Job(unsigned long long h) { return std::to_string(h); }

// The call sequence of a document of `pages` pages on printer handle p with the plug-in's job.
std::vector<std::string> DocumentCalls(unsigned long long printer, int pages, const char* end) {
  std::vector<std::string> v = {"StartDoc " + std::to_string(printer) + " 7"};
  for (int i = 0; i < pages; ++i) {
    v.push_back("StartPage " + Job(kPlugInJob));
    v.push_back("EndPage " + Job(kPlugInJob));
  }
  v.push_back(std::string(end) + " " + Job(kPlugInJob));
  v.push_back("Close " + Job(kPlugInJob));
  return v;
}

unsigned long long PrinterNumber(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

TEST_F(SplJobTest, AFramedJobReachesThePlugInWholeAndRenders) {
  SetPlugInName(u"velqspltest.dll");  // the model's name, in another case
  JobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, true);
  spec.pages = 2;
  const JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  EXPECT_TRUE(job.startDoc && job.endDoc);
  EXPECT_TRUE(job.stream.empty()) << "the spooler got bytes of a plug-in's job";
  EXPECT_EQ(CallNames(), DocumentCalls(PrinterNumber(printer->handle()), 2, "EndDoc"));
  for (const PlugInCall& c : Calls()) {
    if (c.call == "Write") {
      EXPECT_EQ(c.handle, kPlugInJob);
    }
  }
  std::vector<FramedRecord> records;
  ASSERT_TRUE(ParseRecords(PlugInBytes(), &records));
  ASSERT_FALSE(records.empty());
  for (const FramedRecord& r : records) EXPECT_EQ(r.type, 14u) << "a job without job-structure records";
  const std::string postscript = PostScriptOf(records);
  EXPECT_TRUE(HasLinesInOrder(postscript, {"%%Page:1 1", "%%Page:2 2", "%%EOF"}));
  ExpectRenders(postscript, 2, kLetterAt36, "Test Job");
  EXPECT_EQ(GetModuleHandleW(kPlugIn.c_str()), nullptr) << "the plug-in stays loaded after EndDoc";
}

TEST_F(SplJobTest, WithoutItsFramingConditionThePlugInGetsPlainPostScript) {
  SetPlugInName(kPlugIn);
  JobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, false);
  const JobResult job = Run(spec);
  EXPECT_TRUE(job.stream.empty());
  EXPECT_EQ(CallNames(), DocumentCalls(PrinterNumber(printer->handle()), 1, "EndDoc"));
  const std::string bytes = PlugInBytes();
  std::vector<FramedRecord> records;
  EXPECT_FALSE(ParseRecords(bytes, &records)) << "plain PostScript parsed as records";
  ExpectRenders(bytes, 1, kLetterAt36, "Test Job");
}

// A page the core writes nothing at the end of (here: EPS printing turned on during page 1) still
// ends for the plug-in, so its page calls stay paired.
TEST_F(SplJobTest, APageWithoutItsEndWrittenStillEndsForThePlugIn) {
  SetPlugInName(kPlugIn);
  JobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, false);
  spec.pages = 2;
  spec.draw = [this](int page, PDEVHEADER* h) {
    if (page != 0) return;
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(h);
    WORD on = 1;
    using EscFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    EXPECT_EQ(Slot<EscFn>(CORE_SLOT_ESCAPE)(&so, esc::kEpsPrinting, sizeof on, &on, 0, nullptr), 1u);
  };
  const JobResult job = Run(spec);
  EXPECT_TRUE(job.startDoc && job.endDoc);
  EXPECT_EQ(CallNames(), DocumentCalls(PrinterNumber(printer->handle()), 2, "EndDoc"));
}

TEST_F(SplJobTest, AnAbortedDocumentAbortsThePlugInsJobAndTheNextDocumentGoesToTheSpooler) {
  SetPlugInName(kPlugIn);
  JobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, true);
  spec.documents = 2;
  spec.endDocFlags = ED_ABORTDOC;
  const JobResult job = Run(spec);
  // The probe happens once per PDEV: the second document is the spooler's, as plain PostScript.
  EXPECT_EQ(CallNames(), DocumentCalls(PrinterNumber(printer->handle()), 1, "Abort"));
  std::vector<FramedRecord> records;
  ASSERT_TRUE(ParseRecords(PlugInBytes(), &records));
  EXPECT_FALSE(ParseRecords(job.stream, &records));
  ExpectRenders(job.stream, 1, kLetterAt36, "Test Job");
}

// A printer value, or a plug-in, that the core must not use: nothing stays loaded, the plug-in
// writes nothing, and the job prints through the spooler as plain PostScript.
struct RefusedCase {
  const char* name;
  std::u16string model;  // the model's row-14 name
  std::string value;     // the printer value's bytes
  bool startDocCalled;   // the plug-in was loaded and asked for a job
};

std::string Utf16(const std::u16string& s, bool terminated = true) {
  return std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + (terminated ? 1 : 0)) * 2);
}

TEST_F(SplJobTest, RefusedValuesAndUnusablePlugInsLoadNothingAndTheJobPrints) {
  const std::string core = VELQ_CORE_DIR;
  const std::u16string dir(core.begin(), core.end());
  const RefusedCase cases[] = {
      {"a parent folder", kPlugIn, Utf16(u"../" + kPlugIn), false},
      {"an absolute path", kPlugIn, Utf16(dir + u"/" + kPlugIn), false},
      {"a sub-folder", kPlugIn, Utf16(u"x/" + kPlugIn), false},
      {"a backslash", kPlugIn, Utf16(u"x\\" + kPlugIn), false},
      {"a drive", kPlugIn, Utf16(u"C:" + kPlugIn), false},
      {"another module than the model's", kPlugIn, Utf16(u"VelqSplNoWrite.DLL"), false},
      {"520 bytes without a terminator", kPlugIn, Utf16(std::u16string(260, u'A'), false), false},
      {"the name filling the value without its terminator", kPlugIn,
       Utf16(kPlugIn + std::u16string(260 - kPlugIn.size(), u'x'), false), false},
      {"an empty value", kPlugIn, Utf16(u""), false},
      {"a value longer than 520 bytes", kPlugIn, Utf16(kPlugIn + std::u16string(300, u' ')), false},
      {"a module that is not there", u"VelqSplMissing.DLL", Utf16(u"VelqSplMissing.DLL"), false},
      {"a plug-in without DrvSplWritePrinter", u"VelqSplNoWrite.DLL", Utf16(u"VelqSplNoWrite.DLL"), false},
      {"a plug-in that answers no job", u"VelqSplZeroJob.DLL", Utf16(u"VelqSplZeroJob.DLL"), true},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    velq::test::WriteFileBytes(logPath, "");
    SetPlugInValue(c.value);
    JobSpec spec;
    spec.modelData = PlugInModel(c.model, true);
    const JobResult job = Run(spec);
    ASSERT_TRUE(job.enabled);
    EXPECT_TRUE(job.startDoc && job.endDoc) << job.lastError;
    const std::vector<std::string> calls = CallNames();
    if (c.startDocCalled) {
      EXPECT_EQ(calls, Sequence({"StartDoc " + std::to_string(PrinterNumber(printer->handle())) + " 7"}));
    } else {
      EXPECT_TRUE(calls.empty()) << calls.front();
    }
    EXPECT_TRUE(PlugInBytes().empty());
    for (const char16_t* m : {u"VelqSplTest.DLL", u"VelqSplNoWrite.DLL", u"VelqSplZeroJob.DLL"}) {
      EXPECT_EQ(GetModuleHandleW(m), nullptr) << "a refused plug-in stays loaded";
    }
    std::vector<FramedRecord> records;
    EXPECT_FALSE(ParseRecords(job.stream, &records)) << "records went to the spooler";
    ExpectRenders(job.stream, 1, kLetterAt36, "Test Job");
  }
}

}  // namespace
}  // namespace velq::pscore::test
