/*
 * Drives whole print jobs through the core's function table, with the PDEV replaced between pages,
 * and reads back what the plug-in logged. A test sets the plug-in's name in the printer data and
 * picks a model naming the same module, then RunWithResets enables, resets, draws and ends the
 * job. SetUp passes the log's path through an environment variable, so it must run before a job
 * whose calls are to be read. Calls parses that log; the write payloads joined by PlugInBytes go
 * through ParseRecords and PostScriptOf to give the PostScript again.
 */
#include "tests/pscore/plugin/spl_fixture.h"

#include <stdlib.h>

#include <cstring>
#include <map>
#include <memory>

#include "platform/base/errors.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::pscore::test {
namespace {

// Keeps the storage that md points into: lpModules refers to modules, and one entry's file name to
// name. It has to stay at one address once linked, because moving a short string can move its
// characters.
struct NamedModel {
  MODELDATA md{};
  std::vector<MODULEENTRY> modules;
  std::u16string name;
};

// Reads four bytes, low byte first, whatever the host's order: D1 AD 00 00 gives 0xADD1. The
// caller checks that four bytes remain at the offset.
DWORD Dword(const std::string& s, size_t at) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

// Builds one model per name and framing pair and caches it for the life of the process, so the
// returned pointer outlives the test and a repeated request gets the same one.
const MODELDATA* PlugInModel(const std::u16string& name, bool framing) {
  static std::map<std::pair<std::u16string, bool>, std::unique_ptr<NamedModel>> models;
  auto& slot = models[{name, framing}];
  if (slot == nullptr) {
    const MODELDATA* base = DeviceNameTable[0].lpModelData;
    auto m = std::make_unique<NamedModel>();
    m->md = *base;
    m->name = name;
    // The module table is copied before its entry changes, so the base model that other tests may
    // use keeps its own file name.
    m->modules.assign(base->lpModules, base->lpModules + base->iNumModules);
    m->modules.at(14).pszFileName = m->name.c_str();
    m->md.lpModules = m->modules.data();
    m->md.iReserved66 = framing ? 0 : 1;
    slot = std::move(m);
  }
  return &slot->md;
}

::testing::AssertionResult ParseRecords(const std::string& stream, std::vector<FramedRecord>* records) {
  records->clear();
  size_t at = 0;
  while (at < stream.size()) {
    // A record starts with three DWORDs: type, length and magic. The size check comes first
    // because Dword does not check bounds.
    if (stream.size() - at < 12) return ::testing::AssertionFailure() << "a part header at byte " << at;
    FramedRecord r;
    r.type = Dword(stream, at);
    r.length = Dword(stream, at + 4);
    if (Dword(stream, at + 8) != 0xADD1) return ::testing::AssertionFailure() << "no magic at byte " << at + 8;
    at += 12;
    const bool payload = r.type == 14 || r.type == 0 || r.type == 5 || r.type == 17;
    // For the other types the length is kept in the record but no bytes follow it, so the next
    // header starts directly after this one.
    if (payload) {
      // Comparing with the bytes left, not adding length to the offset, cannot wrap on a huge
      // length.
      if (stream.size() - at < r.length) return ::testing::AssertionFailure() << "a short record at byte " << at;
      r.payload = stream.substr(at, r.length);
      at += r.length;
    }
    records->push_back(r);
  }
  return ::testing::AssertionSuccess();
}

std::string PostScriptOf(const std::vector<FramedRecord>& records) {
  std::string s;
  for (const FramedRecord& r : records) {
    if (r.type == 14) s += r.payload;
  }
  return s;
}

void SplJobTest::SetUp() {
  DocumentJobTest::SetUp();
  logDir = std::make_unique<velq::test::ScratchDir>("spllog");
  logPath = *logDir / "plugin.log";
  setenv("VELQ_SPL_TEST_LOG", logPath.c_str(), 1);
}

void SplJobTest::TearDown() {
  unsetenv("VELQ_SPL_TEST_LOG");
  DocumentJobTest::TearDown();
}

void SplJobTest::SetPlugInValue(const std::string& bytes) {
  ASSERT_EQ(SetPrinterDataW(printer->handle(), const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                            static_cast<DWORD>(bytes.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
}

void SplJobTest::SetPlugInName(const std::u16string& name) {
  // The size counts bytes and includes the terminator: a 15-character name is stored as 32 bytes.
  std::string bytes(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * sizeof(char16_t));
  SetPlugInValue(bytes);
}

// A log entry is a text line of name, handle and optional number. After a Write line come that
// many raw bytes and one closing byte. A malformed entry fails the test and ends the parse,
// returning the calls read before it.
std::vector<PlugInCall> SplJobTest::Calls() const {
  std::vector<PlugInCall> calls;
  const std::string log = velq::test::ReadFileBytes(logPath);
  size_t at = 0;
  while (at < log.size()) {
    const size_t nl = log.find('\n', at);
    if (nl == std::string::npos) {
      ADD_FAILURE() << "a cut line in the plug-in's log";
      break;
    }
    const std::string line = log.substr(at, nl - at);
    at = nl + 1;
    PlugInCall c;
    char name[32] = {};
    unsigned long long handle = 0;
    unsigned long arg = 0;
    const int n = sscanf(line.c_str(), "%31s %llu %lu", name, &handle, &arg);
    if (n < 2) {
      ADD_FAILURE() << "an unreadable line in the plug-in's log: " << line;
      break;
    }
    c.call = name;
    c.handle = handle;
    c.arg = n == 3 ? arg : 0;
    if (c.call == "Write") {
      if (log.size() - at < arg + 1) {
        ADD_FAILURE() << "a cut write in the plug-in's log";
        break;
      }
      // The payload is taken by length, since it may hold newlines itself; "Write 7 5" moves on by
      // 6 bytes.
      c.bytes = log.substr(at, arg);
      at += arg + 1;
    }
    calls.push_back(c);
  }
  return calls;
}

std::string SplJobTest::PlugInBytes() const {
  std::string s;
  for (const PlugInCall& c : Calls()) {
    if (c.call == "Write") s += c.bytes;
  }
  return s;
}

// Writes are left out, so the sequence does not depend on how the output was split into buffers.
// StartDoc also shows its job number.
std::vector<std::string> SplJobTest::CallNames() const {
  std::vector<std::string> names;
  for (const PlugInCall& c : Calls()) {
    if (c.call == "Write") continue;
    const std::string jobId = c.call == "StartDoc" ? " " + std::to_string(c.arg) : "";
    names.push_back(c.call + " " + std::to_string(c.handle) + jobId);
  }
  return names;
}

ResetJobResult SplJobTest::RunWithResets(const ResetJobSpec& spec) {
  ResetJobResult result;
  _MCB* block = Block(0, spec.modelData);
  if (block == nullptr) {
    ADD_FAILURE() << "no control block";
    return result;
  }
  const BYTE* d = reinterpret_cast<const BYTE*>(block->lpDefaultDM);
  std::vector<BYTE> image(d, d + block->iCompleteDevmodeSize);
  if (spec.settings) spec.settings(reinterpret_cast<_CDEVMODE*>(image.data()));
  DeletePrinterDataW(printer->handle(), const_cast<LPWSTR>(u"PrinterDataSize"));
  printer->StartJob();

  auto enable = [&](std::vector<BYTE>& settings) {
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV p = Slot<PFN_PDLENABLEPDEV>(CORE_SLOT_ENABLEPDEV)(
        block, reinterpret_cast<DEVMODEW*>(settings.data()), nullptr, 0, nullptr, sizeof gdi,
        reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr, nullptr, printer->handle());
    EXPECT_NE(p, nullptr) << GetLastError();
    if (p != nullptr) Slot<PFN_PDLCOMPLETEPDEV>(CORE_SLOT_COMPLETEPDEV)(p, nullptr);
    return p;
  };
  using DocFn = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
  using PageFn = BOOL (*)(SURFOBJ*);
  using EndFn = BOOL (*)(SURFOBJ*, FLONG);
  std::u16string title = u"Test Job";
  DHPDEV current = enable(image);
  if (current == nullptr) return result;
  SURFOBJ so{};
  so.dhpdev = current;

  // As ResetDC does it: a new PDEV, the hand-over, the old one disabled, StartDoc on the new one
  // when a document is open.
  auto reset = [&](const PageReset& r, bool inDocument) {
    // Settings build on the last accepted reset: Landscape followed by Simplex leaves both in
    // force. A refused reset does not change image.
    std::vector<BYTE> changed = image;
    if (r.settings) r.settings(reinterpret_cast<_CDEVMODE*>(changed.data()));
    DHPDEV fresh = enable(changed);
    if (fresh == nullptr) return;
    if (r.newJobFinishType != -1) reinterpret_cast<PDEVHEADER*>(fresh)->iJobFinishType = r.newJobFinishType;
    // Cleared first so that an error recorded for a refusal is not left over from enabling the new
    // PDEV.
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = Slot<PFN_PDLRESETPDEV>(CORE_SLOT_RESETPDEV)(current, fresh);
    result.resets.push_back(ok);
    result.resetErrors.push_back(ok ? 0 : GetLastError());
    // After a refusal the new PDEV is dropped, while current and the surface still name the old
    // one, so the job can continue on it.
    if (!ok) {
      Slot<PFN_PDLDISABLEPDEV>(CORE_SLOT_DISABLEPDEV)(fresh);
      return;
    }
    image = changed;
    // Runs after the hand-over but before StartDoc on the new PDEV, so the callback sees the state
    // exactly as the reset left it.
    if (r.afterReset) r.afterReset(reinterpret_cast<PDEVHEADER*>(fresh));
    Slot<PFN_PDLDISABLEPDEV>(CORE_SLOT_DISABLEPDEV)(current);
    current = fresh;
    // The surface must name the new PDEV before the next slot call, as the old one is already
    // disabled.
    so.dhpdev = current;
    if (inDocument) {
      EXPECT_TRUE(Slot<DocFn>(CORE_SLOT_STARTDOC)(&so, title.data(), 7)) << GetLastError();
    }
  };

  for (const PageReset& r : spec.resets) {
    if (r.beforeStartDoc) reset(r, false);
  }
  EXPECT_TRUE(Slot<DocFn>(CORE_SLOT_STARTDOC)(&so, title.data(), 7)) << GetLastError();
  for (int page = 0; page < spec.pages; ++page) {
    for (const PageReset& r : spec.resets) {
      // Pages count from 0, so beforePage 1 resets after the first page is sent and before the
      // second starts. A value of spec.pages or more never takes effect.
      if (!r.beforeStartDoc && r.beforePage == page) reset(r, true);
    }
    EXPECT_TRUE(Slot<PageFn>(CORE_SLOT_STARTPAGE)(&so));
    // Fetched anew for each page because a reset may have replaced current.
    auto* header = reinterpret_cast<PDEVHEADER*>(current);
    Modules().writeDev(header, 0, kPageMark, static_cast<DWORD>(std::strlen(kPageMark)));
    if (spec.draw) spec.draw(page, header);
    EXPECT_TRUE(Slot<PageFn>(CORE_SLOT_SENDPAGE)(&so));
  }
  result.endDoc = Slot<EndFn>(CORE_SLOT_ENDDOC)(&so, spec.endDocFlags);
  Slot<PFN_PDLDISABLEPDEV>(CORE_SLOT_DISABLEPDEV)(current);
  // Read after EndDoc and the disable, so that output from either is included.
  result.stream = printer->Stream();
  return result;
}

}  // namespace velq::pscore::test
