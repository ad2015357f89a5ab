// The benchmark page: 500 small closed paths of a curve and a line, half filled, half stroked.
#include <cmath>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/paths.h"
#include "tools/print/page_content.h"

namespace velq::print {

// Sets up page coordinates and draws a fixed grid of small paths through GDI calls.
// SetTenthsOfAPoint maps 720 logical units to an inch, while DrawBenchmarkPage works in pixels and
// converts points itself, between a SaveDC and a RestoreDC.
bool SetTenthsOfAPoint(HDC hdc) {
  const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  // The mapping mode must be set first, since GDI ignores extents in MM_TEXT. At 600 dpi, 720
  // units cover 600 pixels.
  return dpiX > 0 && dpiY > 0 && SetMapMode(hdc, MM_ANISOTROPIC) && SetWindowExtEx(hdc, 720, 720, nullptr) &&
         SetViewportExtEx(hdc, dpiX, dpiY, nullptr) && SetWindowOrgEx(hdc, 0, 0, nullptr) &&
         SetViewportOrgEx(hdc, 0, 0, nullptr);
}

bool DrawBenchmarkPage(HDC hdc) {
  // In device units, so that a geometric pen's width needs no transform beside it.
  const double dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  if (dpiX <= 0 || dpiY <= 0 || !SaveDC(hdc)) return false;
  auto X = [&](double pt) { return static_cast<LONG>(std::lround(pt * dpiX / 72)); };
  auto Y = [&](double pt) { return static_cast<LONG>(std::lround(pt * dpiY / 72)); };
  bool ok = SetMapMode(hdc, MM_TEXT) && SetPolyFillMode(hdc, ALTERNATE) != 0;
  for (int i = 0; ok && i < 500; ++i) {
    // 25 columns by 20 rows, in points: the last path, i = 499, starts at x = 540, y = 701.
    const double x = 36 + (i % 25) * 21, y = 36 + (i / 25) * 35;
    const COLORREF colour = static_cast<COLORREF>((i % 7) * 255 / 7) | static_cast<COLORREF>((i % 5) * 255 / 5) << 8 |
                            static_cast<COLORREF>((i % 3) * 255 / 3) << 16;
    const bool fill = i % 2 == 1;
    HGDIOBJ obj;
    if (fill) {
      obj = CreateSolidBrush(colour);
      ok =
          obj != nullptr && SelectObject(hdc, obj) != nullptr && SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr;
    } else {
      const LOGBRUSH lb{BS_SOLID, colour, 0};
      // Only even i get here, so i % 4 is 0 or 2 and the pens are 0.5 or 2.5 points wide.
      const DWORD width = static_cast<DWORD>(X(0.5 + i % 4));
      obj = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, width, &lb, 0, nullptr);
      ok = obj != nullptr && SelectObject(hdc, obj) != nullptr;
    }
    const POINT curve[3] = {{X(x + 10), Y(y - 8)}, {X(x + 14), Y(y + 20)}, {X(x + 18), Y(y + 10)}};
    ok = ok && BeginPath(hdc) && MoveToEx(hdc, X(x), Y(y), nullptr) && PolyBezierTo(hdc, curve, 3) &&
         LineTo(hdc, X(x + 4), Y(y + 25)) && CloseFigure(hdc) && EndPath(hdc) &&
         (fill ? FillPath(hdc) : StrokePath(hdc));
    // A GDI object must not be deleted while selected, so stock objects take its place first,
    // after a failure too.
    SelectObject(hdc, GetStockObject(fill ? WHITE_BRUSH : BLACK_PEN));
    if (fill) SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (obj) DeleteObject(obj);
  }
  // RestoreDC stands first so that it runs even when drawing failed.
  return RestoreDC(hdc, -1) && ok;
}

}  // namespace velq::print
