/*
 * Prints the numbered test pages through the GDI calls an ordinary application makes. A printer is
 * installed first, then a DEVMODE may be built from job options, and RunTestApplication opens a DC
 * with both, draws the pages and ends or aborts the document. Each page is one background fill
 * with markers, text, line art and an image painted over it, so the order of drawing matters. The
 * drawing helpers select their own objects and put the DC's old ones back before they return.
 */
#include "tests/support/test_application.h"

#include <algorithm>

#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/engine/font_objects.h"
#include "platform/gdi/text.h"
#include "platform/spooler/spooler.h"
#include "tests/support/test_pages.h"

namespace velq::test {
namespace {

bool Fill(HDC hdc, COLORREF colour, int l, int t, int r, int b) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) return false;
  const RECT rc{l, t, r, b};
  const bool ok = FillRect(hdc, &rc, brush) != 0;
  DeleteObject(brush);
  return ok;
}

// A line of text in DejaVu Sans, its em a sixteenth of the shorter side, from the box's left.
bool Text(HDC hdc, int page, int x, int y, int em) {
  // A negative height asks for the em size itself, not the cell height with its internal leading.
  HFONT font = CreateFontW(-em, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"DejaVu Sans");
  if (font == nullptr) return false;
  const std::string s = "Page " + std::to_string(page);
  // The line is plain ASCII, so widening each char gives valid UTF-16.
  const std::u16string line(s.begin(), s.end());
  HGDIOBJ old = SelectObject(hdc, font);
  bool ok = old != nullptr && SetTextAlign(hdc, TA_LEFT | TA_BASELINE) != GDI_ERROR && SetBkMode(hdc, TRANSPARENT) &&
            SetTextColor(hdc, 0x000000) != CLR_INVALID &&
            ExtTextOutW(hdc, x, y, 0, nullptr, line.c_str(), static_cast<UINT>(line.size()), nullptr);
  // The old font goes back first, because an object must not be deleted while a DC has it
  // selected.
  if (old != nullptr) SelectObject(hdc, old);
  DeleteObject(font);
  return ok;
}

// An ellipse's outline and a zigzag in a black pen inside the box.
bool Art(HDC hdc, int l, int t, int r, int b, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, 0x000000);
  if (pen == nullptr) return false;
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  // The null brush leaves the ellipse unfilled, so the page colour shows through it.
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  bool ok = oldPen != nullptr && oldBrush != nullptr && Ellipse(hdc, l, t, r, (t + b) / 2);
  POINT zig[5];
  // Even points lie on the bottom edge, odd ones an eighth of the height below the middle, clear
  // of the ellipse. A box of 400 x 800 at the origin gives (0,800), (100,500), (200,800),
  // (300,500), (400,800).
  for (int i = 0; i < 5; ++i) zig[i] = POINT{l + (r - l) * i / 4, i % 2 == 0 ? b : (t + b) / 2 + (b - t) / 8};
  ok = ok && Polyline(hdc, zig, 5);
  if (oldBrush != nullptr) SelectObject(hdc, oldBrush);
  if (oldPen != nullptr) SelectObject(hdc, oldPen);
  DeleteObject(pen);
  return ok;
}

// A checkerboard of 8 x 8 black and white squares, 24 bits a pixel, stretched over the box.
bool Image(HDC hdc, int l, int t, int r, int b) {
  constexpr int kSide = 8;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSide;
  // A negative height makes the bitmap top-down, so row 0 of bits is the top row.
  info.bmiHeader.biHeight = -kSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // A row is 8 * 3 = 24 bytes, already a multiple of four, so the rows need no padding.
  std::vector<BYTE> bits(static_cast<size_t>(kSide) * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      std::fill_n(bits.begin() + (y * kSide + x) * 3, 3, static_cast<BYTE>((x + y) % 2 == 0 ? 0 : 255));
  return StretchDIBits(hdc, l, t, r - l, b - t, 0, 0, kSide, kSide, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

}  // namespace

bool InstallTestAppPrinter(const std::u16string& printer, const std::string& driverDir) {
  // The converted folder name is a temporary that lives to the end of this full expression, so its
  // pointer holds during the call.
  return VelqInstallPrinter(printer.c_str(), kTestAppModel, plat::FromUtf8(driverDir).c_str(), u"Velq2t.DLL",
                            u"Velq2t4.DLL", nullptr, nullptr, nullptr);
}

std::vector<BYTE> TestAppDevmode(const std::vector<print::Assignment>& options, const std::string& paper,
                                 std::string* error) {
  _MCB* mcb = graphics::GetModelDataControlBlock(kTestAppModel, nullptr, nullptr);
  if (mcb == nullptr) {
    *error = "no control block of the model";
    return {};
  }
  // Works on a copy of the complete default record, so that building the job's settings cannot
  // change the control block's own default.
  std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                          reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
  print::JobSettings s;
  s.document = options;
  s.paper = paper;
  print::SettingsReport report;
  std::vector<BYTE> dm;
  if (!print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report, error)) return {};
  return dm;
}

bool DrawTestAppPage(HDC hdc, int page) {
  const int w = GetDeviceCaps(hdc, HORZRES), h = GetDeviceCaps(hdc, VERTRES);
  if (w <= 0 || h <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The small marker a third of the large one, which the probe tells apart surely at low resolutions.
  const int big = std::min(w, h) / 8, small = big / 3;
  // On an area of 4800 x 6400, big is 600, small 200 and unit 300. The text's baseline is then at
  // y 1900, the art spans (1200,2200) to (2400,4800) and the image is a 900-unit square at
  // (2700,3200).
  const int unit = std::max(1, std::min(w, h) / 16);
  return Fill(hdc, TestPageColour(page), 0, 0, w, h) && Fill(hdc, 0, 0, 0, big, big) &&
         Fill(hdc, 0, w - small, 0, w, small) && Text(hdc, page, w / 4, h / 4 + unit, unit) &&
         Art(hdc, w / 4, h / 4 + 2 * unit, w / 2, 3 * h / 4, std::max(1, unit / 8)) &&
         Image(hdc, w / 2 + unit, h / 2, 3 * w / 4, h / 2 + (3 * w / 4 - w / 2 - unit));
}

TestAppResult RunTestApplication(const TestAppJob& job) {
  TestAppResult result;
  HDC hdc = CreateDCW(u"winspool", job.printer.c_str(), nullptr,
                      job.devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(job.devmode.data()));
  if (hdc == nullptr) return result;
  // Named variables, because di keeps bare pointers into both strings until StartDocW has run.
  const std::u16string doc = plat::FromUtf8(job.document), out = plat::FromUtf8(job.output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = doc.c_str();
  di.lpszOutput = out.c_str();
  result.job = StartDocW(hdc, &di);
  if (result.job <= 0) {
    DeleteDC(hdc);
    return result;
  }
  result.drawn = true;
  const int pages = job.abortAfter > 0 ? std::min(job.abortAfter, job.pages) : job.pages;
  // The earlier result is tested last, so the remaining pages are still tried after a failure
  // while drawn stays false.
  for (int page = 1; page <= pages; ++page)
    result.drawn = StartPage(hdc) > 0 && DrawTestAppPage(hdc, page) && EndPage(hdc) > 0 && result.drawn;
  if (job.abortAfter > 0) {
    result.ended = AbortDoc(hdc);
  } else {
    result.ended = EndDoc(hdc);
    // Read before DeleteDC, which may change the last error.
    if (result.ended <= 0) result.endError = GetLastError();
  }
  DeleteDC(hdc);
  // An aborted or failed job has no replay to wait for, so pass then keeps its defaults.
  if (job.abortAfter == 0 && result.ended > 0)
    result.pass = print::FollowJob(job.printer, static_cast<DWORD>(result.job), job.document, job.output,
                                   job.waitSeconds);
  return result;
}

}  // namespace velq::test
