// Recorded journals read back. A drawing is printed once on the twin trace printer, whose driver
// declares the hooks and capabilities of a recording PDEV, and once recorded through the road.
// The journal is then handed to the player's library in this process, record by record, with a
// trace printer of the road printer's name in a spool root of its own as the player's printer, so
// that the driver calls the player makes can be set beside those the application made.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "player/player.h"
#include "tests/road/road_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/job_devmode.h"

namespace velq::test {

inline constexpr char16_t kReadbackTwin[] = u"Readback Twin";

// A drawing on a DC: the whole document from StartDoc to EndDoc.
using Drawing = std::function<void(HDC)>;

// Trace lines of drawing calls (paths, blits, text), without their PDEV's number.
inline std::vector<std::string> DrawingCalls(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    bool drawing = false;
    for (const char* p : {"ddi StrokePath ", "ddi FillPath ", "ddi StrokeAndFillPath ", "ddi BitBlt ",
                          "ddi CopyBits ", "ddi StretchBlt ", "ddi TextOut "})
      drawing = drawing || line.rfind(p, 0) == 0;
    if (!drawing) continue;
    const size_t at = line.find(" pdev=");
    if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
    out.push_back(line);
  }
  return out;
}

// StartDocW with a document name and, when one is given, the application's output file.
inline int StartJob(HDC hdc, const std::string& output = "", const char16_t* doc = u"Readback") {
  const std::u16string out = plat::FromUtf8(output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = doc;
  di.lpszOutput = output.empty() ? nullptr : out.c_str();
  return StartDocW(hdc, &di);
}

// A portrait page with a line, then `page` drawn on a page reset to the DEVMODE `landscape`: played
// 2-up, the player scales that page into its cell and turns it.
inline Drawing OnATurnedPage(std::vector<BYTE> landscape, std::function<void(HDC)> page) {
  return [landscape, page](HDC hdc) {
    ASSERT_GT(StartJob(hdc), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_TRUE(MoveToEx(hdc, 100, 100, nullptr));
    EXPECT_TRUE(LineTo(hdc, 900, 700));
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(landscape.data())), hdc) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    page(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  };
}

class ReadbackTest : public RoadTest {
 public:
  static std::vector<uint8_t> JournalBytes(const std::string& path) { return Bytes(path); }

 protected:
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    InstallTraceTwin(kReadbackTwin);
    spoolRoot_ = *scratch_ / "spool";
    playRoot_ = *scratch_ / "playspool";
    setenv("VELQ_GDI_SCRIPT", "drv.pixels=1", 1);
  }

  // The job's DEVMODE with the document options in the orientation ("portrait" or "landscape").
  static std::vector<BYTE> OrientedDevmode(const std::vector<print::Assignment>& options,
                                           const std::string& orientation) {
    print::JobSettings s;
    s.document = options;
    s.orientation = orientation;
    return ModelJobDevmode(kRoadModel, s);
  }

  // The trace lines of the drawing printed on the twin with the road's default settings.
  std::vector<std::string> OnTwin(const Drawing& draw) {
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(Devmode({}), kReadbackTwin)};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc != nullptr) draw(dc.hdc);
    }
    std::vector<std::string> lines = Lines();
    unlink(tracePath_.c_str());
    return lines;
  }

  // The drawing recorded on the road's printer with the document options; the handed journal,
  // which the strict lint passes ("" when none was handed over).
  std::string Record(const Drawing& draw, const std::vector<print::Assignment>& options) {
    return RecordWith(draw, Devmode(options));
  }
  std::string RecordWith(const Drawing& draw, const std::vector<BYTE>& devmode) {
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(devmode)};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc != nullptr) draw(dc.hdc);
    }
    const std::string path = HandedJournal();
    EXPECT_FALSE(path.empty()) << "no journal handed over";
    if (!path.empty()) {
      EXPECT_EQ(JournalLint(Bytes(path), true), "");
    }
    unlink(tracePath_.c_str());
    return path;
  }

  // Plays the journal through the player's library on this thread, as the program's two threads
  // do (open, trailer check, loading, the record loop one record at a time, report, clean-up), on
  // a trace printer that carries the road printer's name in a spool root of its own. The trace
  // lines of the play; the player's error code in *error. afterRecord, when given, is called after
  // each record played.
  std::vector<std::string> PlayInProcess(const std::string& journal, int32_t* error,
                                         const std::function<void(player::PlayerGlobals&)>& afterRecord = {}) {
    setenv("VELQ_SPOOL_ROOT", playRoot_.c_str(), 1);
    if (!playInstalled_) {
      const std::string dir = *scratch_ / "playdriver";
      mkdir(dir.c_str(), 0700);
      std::error_code ec;
      std::filesystem::copy_file(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", dir + "/TraceDrv.DLL", ec);
      EXPECT_FALSE(ec) << ec.message();
      playInstalled_ = VelqInstallPrinter(kRoadModel, u"Trace Model", plat::FromUtf8(dir).c_str(), u"TraceDrv.DLL",
                                          nullptr, nullptr, nullptr, nullptr);
      EXPECT_TRUE(playInstalled_) << GetLastError();
    }
    unlink(tracePath_.c_str());
    player::PlayerGlobals g;
    {
      DebugCapture capture;
      g.lpszJournal = journal.c_str();
      g.hJournal = player::jfOpenFile(&g, journal.c_str(), FALSE);
      if (g.iError == 0) player::CheckJournalTrailer(&g);
      if (g.iError == 0) player::LoadJournal(&g);
      while (g.iError == 0 && player::PlayerDone(&g) == 0) {
        player::PlayTheNextRecord(&g);
        if (afterRecord) afterRecord(g);
      }
      if (g.iError != 0) player::jfReportError(&g, g.iError);
      player::CleanUp(&g);
      playDebug_ = capture.text();
    }
    *error = g.iError;
    setenv("VELQ_SPOOL_ROOT", spoolRoot_.c_str(), 1);
    std::vector<std::string> lines = Lines();
    unlink(tracePath_.c_str());
    return lines;
  }

  // The player program started on the journal as the printer interface DLL starts it: the
  // driver directory directly followed by the program's name, "-j" with the journal, "-l" with the
  // language library and, when asked, "-d"; waited for up to timeoutMs, then ended. The exit
  // code, or -1 when it did not start or did not end in time (*timedOut then set).
  long RunPlayerProgram(const std::string& journal, bool deleteJournal, bool* timedOut = nullptr,
                        DWORD timeoutMs = 120000) {
    if (timedOut != nullptr) *timedOut = false;
    std::u16string line = plat::FromUtf8(driverDir_ + "/Velq2tQ.EXE -j" + journal + " -lVelq2t1.DLL" +
                                         (deleteJournal ? " -d" : ""));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    long code = -1;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 10000);
      if (timedOut != nullptr) *timedOut = true;
    } else {
      DWORD exit = 0;
      if (GetExitCodeProcess(pi.hProcess, &exit)) code = static_cast<long>(exit);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  std::string spoolRoot_, playRoot_, playDebug_;
  bool playInstalled_ = false;
};

}  // namespace velq::test
