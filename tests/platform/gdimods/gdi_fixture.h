// A spool root with printers whose graphics DLL and printer interface DLL are the recording test
// modules, and the trace they write.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/support/scratch_dir.h"

namespace velq::test {

// SetUp copies the modules into the driver directory under these same names, spelled out there as
// literals, so the two places must agree.
inline constexpr char16_t kTraceDriver[] = u"TraceDrv.DLL";
inline constexpr char16_t kTraceUi[] = u"TraceUi.DLL";

// The test steers the modules through environment variables. The trace helpers read them anew at
// each call, so a new script or a cleared trace takes effect from the next driver call.
class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("gdi");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    driverDir_ = *scratch_ / "driver";
    ASSERT_EQ(mkdir(driverDir_.c_str(), 0700), 0);
    Copy(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", "TraceDrv.DLL");
    Copy(VELQ_TEST_MODULE_DIR "/GdiTraceUi.DLL", "TraceUi.DLL");
    tracePath_ = *scratch_ / "trace.txt";
    setenv("VELQ_GDI_TRACE", tracePath_.c_str(), 1);
    // A script inherited from the surrounding environment would change the modules' answers, so
    // the test starts with none.
    unsetenv("VELQ_GDI_SCRIPT");
  }
  void TearDown() override {
    for (const char* v : {"VELQ_SPOOL_ROOT", "VELQ_REGISTRY_ROOT", "VELQ_GDI_TRACE", "VELQ_GDI_SCRIPT"}) unsetenv(v);
  }

  void Copy(const std::string& from, const std::string& name) {
    // The error_code overload reports a failure instead of throwing. The ASSERT returns from Copy
    // alone, so SetUp goes on, but Google Test then skips the test body.
    std::error_code ec;
    std::filesystem::copy_file(from, driverDir_ + "/" + name, ec);
    ASSERT_FALSE(ec) << "copy " << from << ": " << ec.message();
  }

  // A printer of the test modules; ui names its printer interface DLL (nullptr: none).
  BOOL Install(const std::u16string& name, const char16_t* ui = kTraceUi, const DEVMODEW* dm = nullptr) {
    const std::u16string dir = plat::FromUtf8(driverDir_);
    return VelqInstallPrinter(name.c_str(), u"Trace Model", dir.c_str(), kTraceDriver, ui, nullptr, nullptr, dm);
  }

  // Replaces the whole script: keys missing from s lose their earlier values.
  static void Script(const std::string& s) { setenv("VELQ_GDI_SCRIPT", s.c_str(), 1); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFileBytes(tracePath_));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Removing the file is enough, because Trace opens it with O_CREAT for each line and closes it
  // again.
  void ClearTrace() const { unlink(tracePath_.c_str()); }

  // The calls of the trace without their arguments: "ev STARTDOC", "ddi SendPage"...
  std::vector<std::string> Sequence() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      std::istringstream words(line);
      std::string kind, name;
      words >> kind >> name;
      out.push_back(kind + " " + name);
    }
    return out;
  }
  // The lines that begin with prefix.
  std::vector<std::string> LinesOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // The prefix is plain text, not a call name: "ddi Stroke" matches StrokePath and
  // StrokeAndFillPath alike, while "ddi StrokePath " with its blank matches one call.
  bool Has(const std::string& prefix) const { return !LinesOf(prefix).empty(); }

  std::string Path(const std::string& name) const { return *scratch_ / name; }

  static DEVMODEW Devmode(const char16_t* tag, bool landscape = false) {
    DEVMODEW dm{};
    // The copy takes the terminating zero along and checks no length, so the tag with its zero
    // must fit in dmDeviceName.
    std::memcpy(dm.dmDeviceName, tag, (std::char_traits<char16_t>::length(tag) + 1) * sizeof(char16_t));
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return dm;
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::string driverDir_, tracePath_;
};

// A DOCINFOW naming an output file.
struct DocInfo {
  // di points into these two strings, so the object must outlive its use and stay uncopied: a
  // copy's di would still point at the original's strings.
  std::u16string doc, output;
  DOCINFOW di{};
  DocInfo(const std::u16string& d, const std::string& out, int cbSize = DOCINFOW_SIZE_COMPAT)
      : doc(d), output(plat::FromUtf8(out)) {
    di.cbSize = cbSize;
    di.lpszDocName = doc.c_str();
    di.lpszOutput = output.c_str();
    di.lpszDatatype = u"Raw";
  }
  const DOCINFOW* get() const { return &di; }
};

// Deletes a DC at the end of a scope.
struct DcDeleter {
  // The deleter owns this handle, so the DC must not be deleted elsewhere as well.
  HDC hdc;
  ~DcDeleter() {
    if (hdc) DeleteDC(hdc);
  }
};

}  // namespace velq::test
