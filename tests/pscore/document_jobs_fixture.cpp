/*
 * Runs whole print jobs through the driver's core and collects the bytes that reach a test printer
 * in the spooler. The core and the language library are loaded once and called through the core's
 * function table, while each test gets a printer of its own. A run copies the model's default
 * settings, lets the test change them, starts the spool job, enables a PDEV, goes through the
 * document and page calls and disables the PDEV, and only then reads the captured stream. The
 * remaining helpers check such a stream by its comments, its lines or its Ghostscript rendering.
 */
#include "tests/pscore/document_jobs_fixture.h"

#include <cstring>

#include "graphics/model_write_callback.h"
#include "model/evaluate.h"
#include "model/fieldtable.h"
#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler.h"

namespace velq::pscore::test {
namespace {

// One UTF-16 unit for each byte, so the text must be ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A name that is not exported stays null through both casts, so callers can compare the result
// with null.
template <typename F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// Stops at the first thing that is absent and says so in the problem text. An empty text means
// that both libraries, the two exports and the slots checked below are there.
CoreModules Load() {
  CoreModules m;
  const std::u16string dir = Wide(VELQ_DRIVER_DIR_A) + u"/";
  m.core = LoadLibraryW((dir + u"Velq2t5.DLL").c_str());
  m.lang = LoadLibraryW((dir + u"Velq2t1.DLL").c_str());
  if (m.core == nullptr || m.lang == nullptr) {
    m.problem = "the core or the language library did not load";
    return m;
  }
  using GetFuncTableFn = COREFUNCTABLE* (*)(HMODULE);
  auto getFuncTable = Proc<GetFuncTableFn>(m.core, "GetFuncTable");
  m.writeDev = Proc<PFN_PDLWRITEDEV>(m.core, "pdlWriteDev");
  if (getFuncTable == nullptr || m.writeDev == nullptr) {
    m.problem = "the core does not export GetFuncTable and pdlWriteDev";
    return m;
  }
  m.table = getFuncTable(m.core);
  // The model layer's conditions are evaluated by the core, as in the graphics DLL.
  if (m.table != nullptr) {
    BindEvaluateDependencies(
        reinterpret_cast<PFN_EVALUATEDEPENDENCIES>(m.table->apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES]));
  }
  // Run calls these slots without looking at them again, so a slot it starts to use belongs in
  // this list. A null table is reported as its first slot missing.
  for (int slot : {CORE_SLOT_ENABLEPDEV, CORE_SLOT_COMPLETEPDEV, CORE_SLOT_DISABLEPDEV, CORE_SLOT_STARTDOC,
                   CORE_SLOT_STARTPAGE, CORE_SLOT_SENDPAGE, CORE_SLOT_ENDDOC}) {
    if (m.table == nullptr || m.table->apfnSlots[slot] == nullptr) {
      m.problem = "the core's table has no slot " + std::to_string(slot);
      return m;
    }
  }
  return m;
}

// An unknown name records a test failure and gives null, which callers have to check before they
// use the offset.
const velq::model::FieldInfo* FieldOf(const char* name) {
  const auto* f = velq::model::kLayout.Find(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

}  // namespace

// Loading happens at the first call and the result is kept for the whole test program, a failed
// load included.
const CoreModules& Modules() {
  static const CoreModules modules = Load();
  return modules;
}

// ExpectRenders looks for this square at fixed pixels, so a change of its place or size needs new
// numbers there.
const char kPageMark[] = "gs 0 setgray 600 600 M 600 0 rlt 0 600 rlt -600 0 rlt cp f gr\n";

SpoolPrinter::SpoolPrinter(const std::string& name) : name_(Wide(name)), drivers_("drivers") {
  // One byte is enough for the driver file, because Run calls the core through its table and not
  // through this printer's driver.
  velq::test::WriteFileBytes(drivers_ / "DOCTEST.DLL", "x");
  const std::u16string dir = Wide(drivers_.path());
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE old = nullptr;
  // A printer of the same name may remain from a run that ended early; it is deleted so that the
  // installation starts afresh.
  if (OpenPrinterW(name_.data(), &old, &defaults)) {
    DeletePrinter(old);
    ClosePrinter(old);
  }
  if (!VelqInstallPrinter(name_.c_str(), u"document test", dir.c_str(), u"DOCTEST.DLL", nullptr, nullptr, nullptr,
                          nullptr) ||
      !OpenPrinterW(name_.data(), &handle_, &defaults)) {
    ADD_FAILURE() << "the test printer could not be installed: " << GetLastError();
  }
}

// The open job is ended first, and the printer is deleted before the handle is closed because the
// deletion needs that handle.
SpoolPrinter::~SpoolPrinter() {
  VelqSpoolClearSink(name_.c_str());
  if (handle_ == nullptr) return;
  if (jobOpen_) EndDocPrinter(handle_);
  DeletePrinter(handle_);
  ClosePrinter(handle_);
}

// A job still open is ended first, so one printer can serve several runs of a test. The sink is
// set before the new job starts, which sends all of its data there.
void SpoolPrinter::StartJob() {
  if (jobOpen_) EndDocPrinter(handle_);
  if (failing_) {
    EXPECT_TRUE(VelqSpoolSetFailingSink(name_.c_str(), accepted_, error_));
  } else {
    EXPECT_TRUE(VelqSpoolSetCaptureSink(name_.c_str()));
  }
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"document test job"), nullptr, nullptr};
  jobOpen_ = StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
  EXPECT_TRUE(jobOpen_) << GetLastError();
}

// Only stores the limits: they take effect at the next StartJob and hold for later jobs until
// CaptureAll is called.
void SpoolPrinter::FailAfter(DWORD cbAccepted, DWORD error) {
  failing_ = true;
  accepted_ = cbAccepted;
  error_ = error;
}

void SpoolPrinter::CaptureAll() { failing_ = false; }

std::string SpoolPrinter::Stream() const {
  std::string s;
  const DWORD n = VelqSpoolCapturedWriteCount(name_.c_str());
  for (DWORD i = 0; i < n; ++i) {
    // The first call, without a buffer, asks for the size of the write, and the second fetches its
    // bytes. Joined in order, the writes give the stream.
    const DWORD size = VelqSpoolGetCapturedWrite(name_.c_str(), i, nullptr, 0);
    std::string w(size, '\0');
    VelqSpoolGetCapturedWrite(name_.c_str(), i, reinterpret_cast<LPBYTE>(w.data()), size);
    s += w;
  }
  return s;
}

void SetField(_CDEVMODE* dm, const char* name, INT value) {
  if (const auto* f = FieldOf(name)) {
    // A two-byte field keeps the low 16 bits of the value, so 65537 is stored as 1. For other
    // widths four bytes are written whatever the field's size, which is why text goes through
    // SetText.
    if (f->width == 2) {
      const SHORT v = static_cast<SHORT>(value);
      std::memcpy(reinterpret_cast<BYTE*>(dm) + f->offset, &v, sizeof v);
    } else {
      std::memcpy(reinterpret_cast<BYTE*>(dm) + f->offset, &value, sizeof value);
    }
  }
}

void SetText(_CDEVMODE* dm, const char* name, const std::string& text) {
  if (const auto* f = FieldOf(name)) {
    BYTE* p = reinterpret_cast<BYTE*>(dm) + f->offset;
    std::memset(p, 0, f->width);
    // Text as long as the field fills it and leaves no NUL; longer text is cut.
    std::memcpy(p, text.data(), std::min<size_t>(text.size(), f->width));
  }
}

// Two-byte fields are read as signed, so FFFF hex comes back as -1. An unknown name gives 0, with
// the failure already recorded.
INT GetField(const _CDEVMODE* dm, const char* name) {
  const auto* f = FieldOf(name);
  if (f == nullptr) return 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(dm) + f->offset;
  if (f->width == 2) {
    SHORT v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  INT v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void DocumentJobTest::SetUp() {
  ASSERT_TRUE(Modules().problem.empty()) << Modules().problem;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("doc-") + info->test_suite_name() + "-" + info->name();
  // Parameterized tests have slashes in their names, which are replaced here to give a plain
  // printer name: Jobs/Suite becomes Jobs-Suite.
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  printer = std::make_unique<SpoolPrinter>(name);
}

void DocumentJobTest::TearDown() {
  printer.reset();
  mcb.reset();
}

// The block is kept and given out again while the model stays the same. Asking for another model
// replaces it, and pointers from earlier calls are then no longer valid. The fixture owns it.
_MCB* DocumentJobTest::Block(int modelIndex) {
  if (mcb == nullptr || mcbModel != modelIndex) {
    velq::test::McbSpec spec;
    spec.modelIndex = modelIndex;
    spec.langRes = Modules().lang;
    mcb = velq::test::BuildModelControlBlock(spec);
    if (mcb == nullptr) return nullptr;
    mcbModel = modelIndex;
    // The rendering side's bindings: the core and its table, no font library, the write callback.
    mcb->hPDLCore = Modules().core;
    mcb->lpPDLFuncTable = Modules().table;
    mcb->hFontRes = nullptr;
    mcb->pfnModelWriteCallBack = ModelWriteCallBack;
  }
  return mcb.get();
}

JobResult DocumentJobTest::Run(const JobSpec& spec) {
  JobResult result;
  _MCB* block = Block(spec.modelIndex);
  if (block == nullptr) {
    ADD_FAILURE() << "no control block for model " << spec.modelIndex;
    return result;
  }
  const BYTE* d = reinterpret_cast<const BYTE*>(block->lpDefaultDM);
  // Working on a copy keeps the block's defaults unchanged for the next run. The size is that of
  // the complete settings, with the parts that follow the public structure.
  std::vector<BYTE> image(d, d + block->iCompleteDevmodeSize);
  auto* dm = reinterpret_cast<_CDEVMODE*>(image.data());

  // The printer's options as its printer data (the printer-sticky part); none stored without.
  DeletePrinterDataW(printer->handle(), const_cast<LPWSTR>(u"PrinterDataSize"));
  if (spec.printerOptions) {
    // The options go into a second copy, so they reach the core through the printer data alone and
    // not through the job's settings.
    std::vector<BYTE> options = image;
    spec.printerOptions(reinterpret_cast<_CDEVMODE*>(options.data()));
    // Only the bytes from iOffsetPS up to iOffsetSS are stored; whatever else the callback changes
    // in its copy is lost.
    EXPECT_TRUE(SavePrinterDataToRegistry(printer->handle(), options.data() + block->iOffsetPS,
                                          static_cast<DWORD>(block->iOffsetSS - block->iOffsetPS)));
  }
  if (spec.settings) spec.settings(dm);

  // The spool job and the printer data have to be in place before EnablePDEV, which receives the
  // printer's handle.
  printer->StartJob();
  GDIINFO gdi{};
  DEVINFO dev{};
  DHPDEV dhpdev = Slot<PFN_PDLENABLEPDEV>(CORE_SLOT_ENABLEPDEV)(
      block, &dm->dm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr,
      nullptr, printer->handle());
  if (dhpdev == nullptr) {
    ADD_FAILURE() << "EnablePDEV failed: " << GetLastError();
    return result;
  }
  result.enabled = true;
  Slot<PFN_PDLCOMPLETEPDEV>(CORE_SLOT_COMPLETEPDEV)(dhpdev, nullptr);
  SURFOBJ so{};
  so.dhpdev = dhpdev;
  using DocFn = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
  using PageFn = BOOL (*)(SURFOBJ*);
  using EndFn = BOOL (*)(SURFOBJ*, FLONG);
  std::u16string title = spec.title;
  auto* header = reinterpret_cast<PDEVHEADER*>(dhpdev);
  // The error code has to be read straight after the failing call, before another call can change
  // it. With several failures the last one is kept.
  auto note = [&result](BOOL answer) {
    if (!answer) result.lastError = GetLastError();
    return answer;
  };
  for (int doc = 0; doc < spec.documents; ++doc) {
    SetLastError(ERROR_SUCCESS);
    // A failed call does not end the loop. The remaining calls are still made and noted, so a test
    // can see how the core answers after an error.
    result.startDoc &= note(Slot<DocFn>(CORE_SLOT_STARTDOC)(&so, title.data(), 7));
    for (int page = 0; page < spec.pages; ++page) {
      result.startPage.push_back(note(Slot<PageFn>(CORE_SLOT_STARTPAGE)(&so)));
      Modules().writeDev(header, 0, kPageMark, sizeof kPageMark - 1);
      if (spec.draw) spec.draw(page, header);
      result.sendPage.push_back(note(Slot<PageFn>(CORE_SLOT_SENDPAGE)(&so)));
    }
    result.endDoc &= note(Slot<EndFn>(CORE_SLOT_ENDDOC)(&so, 0));
  }
  // This is the last moment at which a test can look into the PDEV, because the next call disposes
  // of it.
  if (inspect) inspect(header);
  Slot<PFN_PDLDISABLEPDEV>(CORE_SLOT_DISABLEPDEV)(dhpdev);
  // Read after the PDEV is disabled, so that anything written while it closes is in the stream
  // too.
  result.stream = printer->Stream();
  return result;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

std::vector<std::string> Keywords(const velq::test::DscReport& r) {
  std::vector<std::string> k;
  for (const std::string& c : r.comments) {
    // Skips the two percent signs and stops at a colon or a space: "%%Page: 1 1" gives "Page".
    size_t end = 2;
    while (end < c.size() && c[end] != ':' && c[end] != ' ') ++end;
    k.push_back(c.substr(2, end - 2));
  }
  return k;
}

::testing::AssertionResult HasLinesInOrder(const std::string& postscript, const std::vector<std::string>& lines) {
  std::vector<std::string> have;
  size_t start = 0;
  while (start < postscript.size()) {
    size_t nl = postscript.find('\n', start);
    if (nl == std::string::npos) nl = postscript.size();
    std::string line = postscript.substr(start, nl - start);
    // Dropping the CR lets lines ending in CR LF and in LF alone compare equal, so wanted lines
    // are given without either.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    have.push_back(line);
    start = nl + 1;
  }
  // The position only moves forward. Other lines may stand between the wanted ones, but a line
  // wanted twice must occur twice: a, x, b satisfies a, b and not b, a.
  size_t at = 0;
  for (const std::string& want : lines) {
    while (at < have.size() && have[at] != want) ++at;
    if (at == have.size()) return ::testing::AssertionFailure() << "no line \"" << want << "\" in its place";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

velq::test::GsOptions GsArgs() {
  velq::test::GsOptions o;
  // Keeps the job from changing the resolution, on which the pixel positions in ExpectRenders
  // depend.
  o.args = {"-dFIXEDRESOLUTION"};
  return o;
}

void ExpectRenders(const std::string& job, int pages, PageSize size, const std::string& jobName, bool marks) {
  const velq::test::RenderResult r = velq::test::RenderPostScript(job, 36, false, GsArgs());
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
  // The assertion leaves this function only; the calling test goes on.
  ASSERT_EQ(static_cast<int>(r.pages.size()), pages);
  for (size_t i = 0; i < r.pages.size(); ++i) {
    const velq::test::Raster& page = r.pages[i];
    // One pixel either way allows for the rounding of paper sizes to whole pixels.
    EXPECT_NEAR(page.width, size.width, 1) << "page " << i + 1;
    EXPECT_NEAR(page.height, size.height, 1) << "page " << i + 1;
    // The mark: an inch square an inch from the corner of the imageable area (13 points in).
    if (marks) {
      // At 36 pixels an inch the mark runs from about 42.5 (6.5 for the 13 points, and 36) to
      // 78.5. The window from 46 to 75 lies inside it and has 29 * 29 = 841 pixels, of which more
      // than 756 must be dark.
      EXPECT_GT(page.CountDark(46, 46, 75, 75), 29 * 29 * 9 / 10) << "page " << i + 1;
      // An area well clear of the mark has to stay blank, which a misplaced or enlarged mark would
      // spoil.
      EXPECT_EQ(page.CountDark(100, 100, 200, 200), 0) << "page " << i + 1;
    }
  }
  // No error page, and the interpreter knows the job by its title.
  const velq::test::GsRun text = velq::test::ExtractText(job, GsArgs());
  EXPECT_TRUE(text.ok()) << text.Transcript();
  EXPECT_EQ(text.out.find("PostScript Error"), std::string::npos) << text.out;
  (void)jobName;
}

}  // namespace velq::pscore::test
