// The sample document's vector art page: every pen kind, end cap and join, Beziers, fills of both
// modes with holes, the six hatches opaque and transparent, a clip by an elliptic path, a group
// turned by a world transform, and fills with a 1-bit and a four-colour pattern brush. Colours
// throughout; a grey job prints them as greys.
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/paths.h"
#include "platform/gdi/regions.h"
#include "tools/print/page_content.h"

namespace velq::print {

namespace {

// Selects an object for a scope and deletes it afterwards (stock objects put back).
class Selected {
 public:
  Selected(HDC hdc, HGDIOBJ obj, int stock) : hdc_(hdc), obj_(obj), stock_(stock) {
    ok_ = obj_ != nullptr && SelectObject(hdc_, obj_) != nullptr;
  }
  ~Selected() {
    SelectObject(hdc_, GetStockObject(stock_));
    if (obj_) DeleteObject(obj_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  bool ok() const { return ok_; }

 private:
  HDC hdc_;
  HGDIOBJ obj_;
  int stock_;
  bool ok_ = false;
};

HPEN Geometric(DWORD style, DWORD width, COLORREF colour, DWORD count = 0, const DWORD* entries = nullptr) {
  const LOGBRUSH lb{BS_SOLID, colour, 0};
  return ExtCreatePen(PS_GEOMETRIC | style, width, &lb, count, entries);
}

// Cosmetic styles, geometric caps and joins, a user style and an inside frame.
bool Pens(HDC hdc) {
  bool ok = true;
  const int cosmetic[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int k = 0; ok && k < 5; ++k) {
    Selected pen(hdc, CreatePen(cosmetic[k], 0, 0x000000), BLACK_PEN);
    ok = pen.ok() && MoveToEx(hdc, 500, 600 + k * 80, nullptr) && LineTo(hdc, 2500, 600 + k * 80);
  }
  if (ok) {
    const LOGBRUSH lb{BS_SOLID, 0x800000, 0};
    Selected pen(hdc, ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr), BLACK_PEN);
    ok = pen.ok() && MoveToEx(hdc, 500, 1000, nullptr) && LineTo(hdc, 2500, 1000);
  }
  const DWORD caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
  for (int k = 0; ok && k < 3; ++k) {
    Selected pen(hdc, Geometric(caps[k], 60, 0x0000C0), BLACK_PEN);
    ok = pen.ok() && MoveToEx(hdc, 3000, 600 + k * 150, nullptr) && LineTo(hdc, 5000, 600 + k * 150);
  }
  const DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
  for (int k = 0; ok && k < 3; ++k) {
    Selected pen(hdc, Geometric(joins[k] | PS_ENDCAP_FLAT, 60, 0x008000), BLACK_PEN);
    const int x = 500 + k * 800;
    const POINT zig[3] = {{x, 1500}, {x + 300, 1150}, {x + 600, 1500}};
    ok = pen.ok() && Polyline(hdc, zig, 3);
  }
  if (ok) {
    const DWORD dashes[4] = {100, 50, 20, 50};
    Selected pen(hdc, Geometric(PS_USERSTYLE | PS_ENDCAP_FLAT, 30, 0xC000C0, 4, dashes), BLACK_PEN);
    ok = pen.ok() && MoveToEx(hdc, 500, 1700, nullptr) && LineTo(hdc, 5000, 1700);
  }
  if (ok) {
    Selected pen(hdc, CreatePen(PS_INSIDEFRAME, 80, 0x808000), BLACK_PEN);
    Selected brush(hdc, GetStockObject(NULL_BRUSH), WHITE_BRUSH);
    ok = pen.ok() && Rectangle(hdc, 3000, 1100, 5000, 1550);
  }
  return ok;
}

// A closed path of two squares, the inner one drawn the other way round when `reversed`.
bool SquareWithHole(HDC hdc, int x, int y, bool reversed) {
  const POINT outer[4] = {{x, y}, {x + 800, y}, {x + 800, y + 800}, {x, y + 800}};
  POINT in[4] = {{x + 250, y + 250}, {x + 550, y + 250}, {x + 550, y + 550}, {x + 250, y + 550}};
  if (reversed) std::swap(in[1], in[3]);
  return BeginPath(hdc) && Polygon(hdc, outer, 4) && Polygon(hdc, in, 4) && EndPath(hdc) && FillPath(hdc);
}

// Beziers, and fills of both modes with holes.
bool CurvesAndFills(HDC hdc) {
  bool ok;
  {
    Selected pen(hdc, Geometric(PS_ENDCAP_ROUND, 20, 0xC00000), BLACK_PEN);
    const POINT bez[7] = {{500, 2400}, {750, 1900}, {1000, 2900}, {1250, 2400},
                          {1500, 1900}, {1750, 2900}, {2000, 2400}};
    ok = pen.ok() && PolyBezier(hdc, bez, 7);
  }
  Selected brush(hdc, CreateSolidBrush(0x00A0FF), WHITE_BRUSH);
  ok = ok && brush.ok() && SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr;
  // Alternate: a hole whichever way the inner square runs; winding: a hole as it runs back.
  ok = ok && SetPolyFillMode(hdc, ALTERNATE) && SquareWithHole(hdc, 2300, 2000, false);
  ok = ok && SetPolyFillMode(hdc, WINDING) && SquareWithHole(hdc, 3250, 2000, true);
  // A five-pointed star: a hole in the middle under the alternate rule, none under winding.
  for (int k = 0; ok && k < 2; ++k) {
    POINT star[5];
    const double cx = 4550 + k * 800, cy = 2400;
    for (int j = 0; j < 5; ++j) {
      const double a = -M_PI / 2 + j * 4 * M_PI / 5;
      star[j] = POINT{static_cast<LONG>(std::lround(cx + 380 * std::cos(a))),
                      static_cast<LONG>(std::lround(cy + 380 * std::sin(a)))};
    }
    ok = SetPolyFillMode(hdc, k ? WINDING : ALTERNATE) && Polygon(hdc, star, 5);
  }
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SetPolyFillMode(hdc, ALTERNATE);
  return ok;
}

// The six hatches, opaque over a light background colour and transparent over a grey band.
bool Hatches(HDC hdc) {
  bool ok = true;
  {
    Selected band(hdc, CreateSolidBrush(0xC0C0C0), WHITE_BRUSH);
    ok = band.ok() && SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr && Rectangle(hdc, 400, 4150, 5500, 4650);
  }
  for (int row = 0; ok && row < 2; ++row) {
    ok = SetBkMode(hdc, row == 0 ? OPAQUE : TRANSPARENT) && SetBkColor(hdc, 0xC0FFFF) != CLR_INVALID;
    for (int h = 0; ok && h < 6; ++h) {
      Selected brush(hdc, CreateHatchBrush(h, 0x0000A0 + static_cast<COLORREF>(h) * 0x200000), WHITE_BRUSH);
      const int x = 500 + h * 850, y = 3500 + row * 700;
      ok = brush.ok() && Rectangle(hdc, x, y, x + 700, y + 600);
    }
  }
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, 0xFFFFFF);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  return ok;
}

// Bars of two colours seen through an elliptic clip path (one path per colour, so that the clip
// is written twice), with the ellipse's outline over them.
bool EllipticClip(HDC hdc) {
  if (!SaveDC(hdc)) return false;
  bool ok = BeginPath(hdc) && Ellipse(hdc, 500, 5000, 2900, 6500) && EndPath(hdc) && SelectClipPath(hdc, RGN_AND) &&
            SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr;
  for (int colour = 0; ok && colour < 2; ++colour) {
    Selected brush(hdc, CreateSolidBrush(colour ? 0x2040E0 : 0x20C040), WHITE_BRUSH);
    ok = brush.ok() && BeginPath(hdc);
    for (int k = colour; ok && k < 14; k += 2) ok = Rectangle(hdc, 300 + k * 200, 4800, 500 + k * 200, 6700);
    ok = ok && EndPath(hdc) && FillPath(hdc);
  }
  ok = RestoreDC(hdc, -1) && ok;
  Selected brush(hdc, GetStockObject(NULL_BRUSH), WHITE_BRUSH);
  return ok && Ellipse(hdc, 500, 5000, 2900, 6500);
}

// A group of shapes turned by 30 degrees about its centre.
bool TurnedGroup(HDC hdc) {
  if (!SaveDC(hdc)) return false;
  const double a = M_PI / 6, cx = 4300, cy = 5750;
  const XFORM turn{static_cast<FLOAT>(std::cos(a)), static_cast<FLOAT>(std::sin(a)), static_cast<FLOAT>(-std::sin(a)),
                   static_cast<FLOAT>(std::cos(a)), static_cast<FLOAT>(cx - cx * std::cos(a) + cy * std::sin(a)),
                   static_cast<FLOAT>(cy - cx * std::sin(a) - cy * std::cos(a))};
  bool ok = SetGraphicsMode(hdc, GM_ADVANCED) && SetWorldTransform(hdc, &turn);
  {
    Selected pen(hdc, Geometric(PS_JOIN_MITER, 40, 0x600060), BLACK_PEN);
    Selected brush(hdc, CreateSolidBrush(0xA0E0A0), WHITE_BRUSH);
    const POINT tri[3] = {{4300, 5100}, {4900, 6100}, {3700, 6100}};
    ok = ok && pen.ok() && brush.ok() && Rectangle(hdc, 3500, 5150, 5100, 6350) && Polygon(hdc, tri, 3) &&
         Ellipse(hdc, 4100, 5600, 4500, 6000);
  }
  return RestoreDC(hdc, -1) && ok;
}

// The pattern brushes' bitmaps, in device pixels: a 1-bit checker of 16-pixel squares (0 bits in
// the text colour, 1 bits in the background colour) and 48 x 48 pixels in four colours, a
// quarter each.
constexpr int kCheckerSize = 32, kQuartersSize = 48;
constexpr COLORREF kQuarterColours[4] = {0x0000E0, 0x00B000, 0xE00000, 0x0090FF};  // red, green, blue, orange

HBITMAP CheckerBitmap() {
  BYTE bits[kCheckerSize * kCheckerSize / 8];
  for (int y = 0; y < kCheckerSize; ++y)
    for (int b = 0; b < kCheckerSize / 8; ++b) bits[y * kCheckerSize / 8 + b] = ((y < 16) == (b < 2)) ? 0x00 : 0xFF;
  return CreateBitmap(kCheckerSize, kCheckerSize, 1, 1, bits);
}

HBITMAP QuartersBitmap(HDC hdc) {
  HBITMAP bm = CreateCompatibleBitmap(hdc, kQuartersSize, kQuartersSize);
  if (bm == nullptr) return nullptr;
  std::vector<ULONG> px(static_cast<size_t>(kQuartersSize) * kQuartersSize);
  for (int y = 0; y < kQuartersSize; ++y)
    for (int x = 0; x < kQuartersSize; ++x) {
      const COLORREF c = kQuarterColours[(y >= kQuartersSize / 2) * 2 + (x >= kQuartersSize / 2)];
      // Blue first in the DIB's pixels.
      px[static_cast<size_t>(y) * kQuartersSize + static_cast<size_t>(x)] =
          ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kQuartersSize, -kQuartersSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  if (SetDIBits(hdc, bm, 0, kQuartersSize, px.data(), &bi, DIB_RGB_COLORS) != kQuartersSize) {
    DeleteObject(bm);
    return nullptr;
  }
  return bm;
}

// Two rectangles filled with pattern brushes: the 1-bit checker in dark blue and yellow, and the
// four-colour pattern.
bool Patterns(HDC hdc) {
  HBITMAP checker = CheckerBitmap();
  HBITMAP quarters = QuartersBitmap(hdc);
  bool ok = checker != nullptr && quarters != nullptr && SetTextColor(hdc, 0x800000) != CLR_INVALID &&
            SetBkColor(hdc, 0x00E0FF) != CLR_INVALID && SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr;
  if (ok) {
    Selected brush(hdc, CreatePatternBrush(checker), WHITE_BRUSH);
    ok = brush.ok() && Rectangle(hdc, 500, 6900, 2600, 7500);
  }
  if (ok) {
    Selected brush(hdc, CreatePatternBrush(quarters), WHITE_BRUSH);
    ok = brush.ok() && Rectangle(hdc, 3000, 6900, 5100, 7500);
  }
  SetTextColor(hdc, 0x000000);
  SetBkColor(hdc, 0xFFFFFF);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  if (checker) DeleteObject(checker);
  if (quarters) DeleteObject(quarters);
  return ok;
}

}  // namespace

bool DrawSamplePage(HDC hdc, int page) {
  if (page % 2 == 0) return DrawSampleTextPage(hdc);
  if (!SaveDC(hdc)) return false;
  const bool ok = SetTenthsOfAPoint(hdc) && Pens(hdc) && CurvesAndFills(hdc) && Hatches(hdc) && EllipticClip(hdc) &&
                  TurnedGroup(hdc) && Patterns(hdc);
  return RestoreDC(hdc, -1) && ok;
}

}  // namespace velq::print
