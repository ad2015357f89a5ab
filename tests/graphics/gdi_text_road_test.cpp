// Text through the whole road: ExtTextOutW on a printer DC of the real family-A driver at 600 dpi
// (GDI client, graphics DLL, PostScript core), the page rendered by Ghostscript, each string's ink
// against FreeType's bitmaps of the same glyphs as the GDI client hands them out, drawn by the
// same calls on a memory DC. DejaVu Sans at 9, 10 and 24 points, a subset face of fewer than 256
// glyphs, Droid Sans Fallback CJK text over several base fonts, text turned by 90 and 45 degrees,
// and a face added at run time from DejaVu Sans's glyphs printing as the registry's file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

#include "graphics/driver_state.h"
#include "platform/base/internal/text.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text.h"
#include "platform/spooler/spooler.h"
#include "tests/pscore/text/ink_match.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/truetype_writer.h"

namespace {

using velq::plat::FromUtf8;
using velq::pscore::test::Ink;
using velq::pscore::test::InkMatch;
using velq::pscore::test::InkOf;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

constexpr LONG kRegionW = 3000, kRegionH = 5000;  // the device pixels the strings lie in
constexpr char kDejaVuSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Line {
  const char16_t* face;
  double points;
  LONG escapement;
  LONG x, y;
  std::u16string text;
  RECT box;  // the device pixels its ink lies in
};

// The CJK text: 300 different ideographs, 25 a line.
std::vector<Line> CjkLines() {
  std::vector<Line> out;
  for (int row = 0; row < 12; ++row) {
    std::u16string s;
    for (int i = 0; i < 25; ++i) s.push_back(static_cast<char16_t>(0x4E00 + (row * 25 + i) * 7));
    const LONG y = 1320 + row * 110;
    out.push_back(Line{u"Droid Sans Fallback", 12, 0, 100, y, s, RECT{0, 1220, kRegionW, 2600}});
  }
  return out;
}

class TextRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("textroad");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    ASSERT_TRUE(velq::graphics::SetDriverDirectory(FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
  }
  void TearDown() override {
    for (const std::u16string& f : added_) RemoveFontResourceW(f.c_str());
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }

  // Adds a face to the process from the bytes of a TrueType file.
  void AddFace(const std::string& name, const std::string& bytes) {
    const std::string file = *scratch_ / name;
    {
      std::ofstream out(file, std::ios::binary);
      out << bytes;
    }
    added_.push_back(FromUtf8(file));
    ASSERT_EQ(AddFontResourceW(added_.back().c_str()), 1);
  }

  // Draws the lines in device units in black on a transparent background, a font for each run
  // of lines of the same face, size and escapement.
  static void DrawLines(HDC hdc, const std::vector<Line>& lines, double dpi) {
    SetMapMode(hdc, MM_TEXT);
    SetTextAlign(hdc, TA_LEFT | TA_BASELINE);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, 0x000000);
    HGDIOBJ old = nullptr;
    HFONT f = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      const Line* prev = i ? &lines[i - 1] : nullptr;
      if (!prev || std::u16string(prev->face) != l.face || prev->points != l.points ||
          prev->escapement != l.escapement) {
        HFONT next = CreateFontW(-static_cast<int>(std::lround(l.points * dpi / 72)), 0, l.escapement, l.escapement,
                                 FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, l.face);
        ASSERT_NE(next, nullptr);
        HGDIOBJ was = SelectObject(hdc, next);
        if (!old) old = was;
        if (f) DeleteObject(f);
        f = next;
      }
      EXPECT_TRUE(ExtTextOutW(hdc, l.x, l.y, 0, nullptr, l.text.c_str(), static_cast<UINT>(l.text.size()), nullptr))
          << velq::plat::ToUtf8(l.face) << " " << GetLastError();
    }
    if (old) SelectObject(hdc, old);
    if (f) DeleteObject(f);
  }

  // The lines on a memory DC: the ink of the region.
  static Ink MemoryInk(HDC printer, const std::vector<Line>& lines) {
    HDC mem = CreateCompatibleDC(printer);
    HBITMAP canvas = CreateBitmap(kRegionW, kRegionH, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, canvas);
    PatBlt(mem, 0, 0, kRegionW, kRegionH, WHITENESS);
    DrawLines(mem, lines, GetDeviceCaps(printer, LOGPIXELSY));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kRegionW;
    bi.bmiHeader.biHeight = -kRegionH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<ULONG> raw(static_cast<size_t>(kRegionW) * kRegionH);
    EXPECT_EQ(GetDIBits(mem, canvas, 0, kRegionH, raw.data(), &bi, DIB_RGB_COLORS), kRegionH);
    SelectObject(mem, old);
    DeleteObject(canvas);
    DeleteDC(mem);
    Ink ink{kRegionW, kRegionH, std::vector<unsigned char>(raw.size())};
    for (size_t i = 0; i < raw.size(); ++i) ink.on[i] = (raw[i] & 0xFFFFFF) == 0 ? 1 : 0;
    return ink;
  }

  // One page of the lines printed; the page's ink of the region (the device's pixel (0, 0) where
  // the printable area starts, pinned against the reference within a few pixels, as the core rounds
  // the margins to points), and the reference drawn on a memory DC.
  void Print(const std::vector<Line>& lines, Ink* page, Ink* reference, const std::string& name) {
    HDC hdc = CreateDCW(u"winspool", kModel, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr) << GetLastError();
    ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 600);
    const LONG offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    *reference = MemoryInk(hdc, lines);
    const std::string out = *scratch_ / (name + ".ps");
    const std::u16string wOut = FromUtf8(out);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Text road";
    di.lpszOutput = wOut.c_str();
    ASSERT_GT(StartDocW(hdc, &di), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    DrawLines(hdc, lines, 600);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
    DeleteDC(hdc);
    stream_ = ReadFileBytes(out);

    const velq::test::RenderResult r = velq::test::RenderPostScript(stream_, 600);
    ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
    ASSERT_EQ(r.pages.size(), 1u);
    const Ink whole = InkOf(r.pages[0]);
    double best = -1;
    for (LONG dy = -6; dy <= 6; ++dy)
      for (LONG dx = -6; dx <= 6; ++dx) {
        // Matched on a coarse sample of the region: every fourth row.
        long both = 0, either = 0;
        for (LONG y = 0; y < kRegionH; y += 4)
          for (LONG x = 0; x < kRegionW; ++x) {
            const bool a = whole.At(offX + dx + x, offY + dy + y), b = reference->At(x, y);
            both += a && b;
            either += a || b;
          }
        const double m = either ? double(both) / double(either) : 0;
        if (m > best) {
          best = m;
          shiftX_ = dx;
          shiftY_ = dy;
        }
      }
    *page = Ink{kRegionW, kRegionH, std::vector<unsigned char>(static_cast<size_t>(kRegionW) * kRegionH)};
    for (LONG y = 0; y < kRegionH; ++y)
      for (LONG x = 0; x < kRegionW; ++x)
        page->on[static_cast<size_t>(y) * kRegionW + x] = whole.At(offX + shiftX_ + x, offY + shiftY_ + y) ? 1 : 0;
  }

  static Ink Cut(const Ink& ink, const RECT& box) {
    Ink out{box.right - box.left, box.bottom - box.top, {}};
    out.on.resize(static_cast<size_t>(out.width) * out.height);
    for (LONG y = 0; y < out.height; ++y)
      for (LONG x = 0; x < out.width; ++x) out.on[static_cast<size_t>(y) * out.width + x] = ink.At(box.left + x, box.top + y);
    return out;
  }
  struct Box {
    LONG x0 = kRegionW, y0 = kRegionH, x1 = 0, y1 = 0;
  };
  static Box BoxOf(const Ink& ink, const RECT& r) {
    Box b;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        if (ink.At(x, y)) {
          b.x0 = std::min(b.x0, x);
          b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1);
          b.y1 = std::max(b.y1, y + 1);
        }
    return b;
  }

  static constexpr const char16_t* kModel = u"TOVAR QN-410 PS";
  std::unique_ptr<ScratchDir> scratch_;
  std::vector<std::u16string> added_;
  std::string stream_;
  LONG shiftX_ = 0, shiftY_ = 0;
};

TEST_F(TextRoadTest, StringsPrintAsFreeTypeDrawsThem) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  AddFace("subset.ttf", velq::test::TrueTypeFont::Parse(ReadFileBytes(kDejaVuSansFile))
                            .Subset(u"Hamburgefonstiv", u"Velq Road Subset")
                            .Write());
  const std::u16string pangram = u"Sphinx of black quartz, judge my vow.";
  std::vector<Line> lines = {
      {u"DejaVu Sans", 9, 0, 100, 200, pangram, RECT{0, 100, kRegionW, 260}},
      {u"DejaVu Sans", 10, 0, 100, 400, pangram, RECT{0, 300, kRegionW, 460}},
      {u"DejaVu Sans", 24, 0, 100, 750, u"Hamburgefonstiv 0123", RECT{0, 500, kRegionW, 850}},
      {u"Velq Road Subset", 24, 0, 100, 1100, u"Hamburgefonstiv", RECT{0, 880, kRegionW, 1180}},
      {u"DejaVu Sans", 24, 900, 300, 4900, u"Turned ninety", RECT{0, 2650, 600, kRegionH}},
      {u"DejaVu Sans", 24, 450, 800, 4900, u"Turned by 45", RECT{650, 2650, kRegionW, kRegionH}},
  };
  for (const Line& l : CjkLines()) lines.push_back(l);
  Ink page, reference;
  ASSERT_NO_FATAL_FAILURE(Print(lines, &page, &reference, "strings"));
  EXPECT_LE(std::abs(shiftX_) + std::abs(shiftY_), 8);

  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (i >= 6) break;  // the CJK lines share one box
    SCOPED_TRACE(velq::plat::ToUtf8(l.face) + " " + std::to_string(l.points) + " pt, escapement " +
                 std::to_string(l.escapement));
    const Ink want = Cut(reference, l.box), got = Cut(page, l.box);
    EXPECT_GT(want.Count(), 500);
    EXPECT_GE(InkMatch(got, want), 0.9);
    // In its place and running its way, from the origin.
    const Box b = BoxOf(page, l.box);
    const LONG w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (l.escapement == 0) {
      EXPECT_GT(w, 4 * h);
      EXPECT_NEAR(b.x0, l.x, 30);
      EXPECT_LT(b.y0, l.y);
      EXPECT_GT(b.y1, l.y - 10);
    } else if (l.escapement == 900) {
      EXPECT_GT(h, 4 * w);
      EXPECT_NEAR(b.y1, l.y, 30);   // from the origin up the page
      EXPECT_LT(b.x0, l.x);         // the glyphs' tops to the left of the baseline
      EXPECT_GT(b.y1 - b.y0, 1200);
    } else {
      EXPECT_NEAR(w, h, w / 4);
      EXPECT_NEAR(b.x0, l.x, 200);  // the first letter at the lower left
      EXPECT_NEAR(b.y1, l.y, 200);
    }
  }
  // The 300 ideographs need two base fonts of the composite font.
  EXPECT_GE(InkMatch(Cut(page, CjkLines()[0].box), Cut(reference, CjkLines()[0].box)), 0.9);
  const size_t droid = stream_.find("/Droid_Sans_Fallback");
  ASSERT_NE(droid, std::string::npos);
  // The second base font is defined, whichever format the core chose for the face (a Type 3
  // definition names it before its definefont, a Type 1 header in its /FontName).
  EXPECT_TRUE(stream_.find("_001 exch definefont pop", droid) != std::string::npos ||
              stream_.find("_001 def", droid) != std::string::npos);
}

TEST_F(TextRoadTest, AFaceAddedAtRunTimePrintsAsTheRegistrysFile) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const std::u16string text = u"Embedded fonts print";
  // DejaVu Sans's own tables under another family name, so that the mapper cannot take the
  // registry's file for it.
  AddFace("copy.ttf", velq::test::TrueTypeFont::Parse(ReadFileBytes(kDejaVuSansFile)).Subset(text, u"Velq Copy").Write());
  std::vector<Ink> pages;
  for (const char16_t* face : {u"DejaVu Sans", u"Velq Copy"}) {
    Ink page, reference;
    ASSERT_NO_FATAL_FAILURE(Print({{face, 14, 0, 100, 300, text, RECT{0, 0, kRegionW, 500}}}, &page, &reference,
                                  velq::plat::ToUtf8(face)));
    EXPECT_NE(stream_.find(face[0] == u'V' ? "Velq" : "DejaVu"), std::string::npos);
    pages.push_back(Cut(page, RECT{0, 0, kRegionW, 500}));
  }
  EXPECT_GT(pages[0].Count(), 1000);
  EXPECT_EQ(pages[0].on, pages[1].on);
}

// A font of the same LOGFONTW made again for every page, and fonts taking turns on a page, keep
// their FONTOBJ: the core sends each font once and the later pages reuse it.
TEST_F(TextRoadTest, TheSameFontMadeAgainIsSentOnce) {
  HDC hdc = CreateDCW(u"winspool", kModel, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr) << GetLastError();
  const std::string out = *scratch_ / "again.ps";
  const std::u16string wOut = FromUtf8(out);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Fonts again";
  di.lpszOutput = wOut.c_str();
  ASSERT_GT(StartDocW(hdc, &di), 0) << GetLastError();
  for (int page = 0; page < 3; ++page) {
    ASSERT_GT(StartPage(hdc), 0);
    DrawLines(hdc,
              {{u"DejaVu Sans", 10, 0, 100, 200, u"Sans first", {}},
               {u"DejaVu Sans Mono", 10, 0, 100, 400, u"Mono between", {}},
               {u"DejaVu Sans", 10, 0, 100, 600, u"Sans again", {}}},
              600);
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
  DeleteDC(hdc);
  const std::string stream = ReadFileBytes(out);
  size_t sans = 0, mono = 0;
  for (size_t at = stream.find("exch definefont pop"); at != std::string::npos;
       at = stream.find("exch definefont pop", at + 1)) {
    const size_t line = stream.rfind('\n', at) + 1;
    const std::string name = stream.substr(line, at - line);
    sans += name.rfind("/DejaVu_Sans0", 0) == 0;
    mono += name.rfind("/DejaVu_Sans_Mono", 0) == 0;
  }
  EXPECT_EQ(sans, 1u);
  EXPECT_EQ(mono, 1u);
}

}  // namespace
