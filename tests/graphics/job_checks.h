// Checks of a whole job's print stream, with Ghostscript as the judge. The stream must always
// render without error. Once the PostScript core runs the document (it fills the StartDoc slot),
// the checks tighten: the page count (each page comes out once per copy, as the stream sets
// #copies), the media size of every page (portrait media, also for a landscape job, which the
// core turns), and the job's settings in the PJL header, the setpagedevice requests, the copy
// count and the DSC page count.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "pscore/pdev/functable.h"
#include "tests/support/ghostscript.h"

namespace velq::test {

// Whether the family-A PostScript core in the build's driver folder runs documents yet.
inline bool CoreRunsDocuments() {
  const std::u16string path = plat::FromUtf8(VELQ_DRIVER_DIR_A "/Velq2t5.DLL");
  HMODULE core = LoadLibraryW(path.c_str());
  if (core == nullptr) return false;
  auto get =
      reinterpret_cast<COREFUNCTABLE* (*)(HMODULE)>(reinterpret_cast<void (*)()>(GetProcAddress(core, "GetFuncTable")));
  const bool runs = get != nullptr && get(core)->apfnSlots[CORE_SLOT_STARTDOC] != nullptr;
  FreeLibrary(core);
  return runs;
}

// A job of empty pages printed as an application prints it: a DC of the printer with the DEVMODE
// (NULL: the printer's own), StartDocW into the file, the pages, EndDoc. False, with a test
// failure, when a call fails.
inline bool PrintEmptyPages(const std::u16string& printer, const DEVMODEW* dm, const std::string& file, int pages) {
  HDC hdc = CreateDCW(u"winspool", printer.c_str(), nullptr, dm);
  EXPECT_NE(hdc, nullptr) << GetLastError();
  if (hdc == nullptr) return false;
  const std::u16string out = plat::FromUtf8(file);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Road test";
  di.lpszOutput = out.c_str();
  bool ok = StartDocW(hdc, &di) > 0;
  EXPECT_TRUE(ok) << GetLastError();
  for (int page = 0; ok && page < pages; ++page) {
    ok = StartPage(hdc) > 0 && EndPage(hdc) > 0;
    EXPECT_TRUE(ok) << "page " << page + 1;
  }
  if (ok) {
    ok = EndDoc(hdc) > 0;
    EXPECT_TRUE(ok) << GetLastError();
  }
  DeleteDC(hdc);
  return ok;
}

struct JobExpectation {
  int pages = 1;
  double widthPt = 595, lengthPt = 842;  // the portrait media
  bool landscape = false;
  int copies = 1;
  bool duplex = false;
};

inline void ExpectJob(const std::string& stream, const JobExpectation& e, const std::string& what) {
  SCOPED_TRACE(what);
  constexpr int kDpi = 36;
  const RenderResult r = RenderPostScript(stream, kDpi);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_EQ(r.run.err.find("Error:"), std::string::npos) << r.run.Transcript();
  if (!CoreRunsDocuments()) {
    // The core writes no document yet: an empty stream, which prints nothing.
    EXPECT_TRUE(r.pages.empty());
    return;
  }
  ASSERT_EQ(static_cast<int>(r.pages.size()), e.pages * e.copies);
  for (const Raster& page : r.pages) {
    EXPECT_NEAR(page.width, e.widthPt * kDpi / 72, 1.0);
    EXPECT_NEAR(page.height, e.lengthPt * kDpi / 72, 1.0);
  }
  const auto has = [&](const std::string& text) { return stream.find(text) != std::string::npos; };
  EXPECT_TRUE(has(e.landscape ? "@PJL SET ORIENTATION = LANDSCAPE" : "@PJL SET ORIENTATION = PORTRAIT"));
  const std::string size = "/PageSize [" + std::to_string(static_cast<int>(e.widthPt)) + " " +
                           std::to_string(static_cast<int>(e.lengthPt)) + "]";
  EXPECT_TRUE(has(size)) << size;
  EXPECT_TRUE(has(e.duplex ? "<</Duplex true" : "<</Duplex false"));
  EXPECT_TRUE(has("\n" + std::to_string(e.copies) + " #C")) << e.copies << " #C";
  EXPECT_TRUE(has("%%Pages: " + std::to_string(e.pages) + "\n"));
}

}  // namespace velq::test
