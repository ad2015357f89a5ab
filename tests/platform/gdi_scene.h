// One scene of the GDI client's drawing calls, for the memory DC and the devices that draw it:
// the pens, a polygon with a hole, the six hatches, both kinds of pattern brush, a fill seen
// through a clip of two rectangles and three blits of a DIB (SRCCOPY, SRCAND, SRCINVERT), all on
// white, in logical units equal to device pixels from an origin.
#pragma once

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/regions.h"
#include "tests/platform/dib_fixture.h"

namespace velq::test::scene {

constexpr LONG kW = 260, kH = 140;
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00C000, kBack = 0xE0E0E0;
inline const BYTE kMonoBits[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};

inline bool HatchBit(int style, LONG x, LONG y) {
  const LONG u = x % 8, v = y % 8;
  switch (style) {
    case HS_HORIZONTAL: return v == 0;
    case HS_VERTICAL: return u == 0;
    case HS_FDIAGONAL: return u == v;
    case HS_BDIAGONAL: return u == 7 - v;
    case HS_CROSS: return u == 0 || v == 0;
    default: return u == v || u == 7 - v;
  }
}

constexpr LONG kDibX = 225;
constexpr LONG kDibY[3] = {10, 50, 90};

// The clip of two rectangles and the red fill drawn through it (logical units).
constexpr RECT kClipRects[2] = {{110, 85, 140, 130}, {160, 95, 200, 120}};
constexpr RECT kClipFill = {100, 80, 212, 136};

// The clip of two rectangles, made from regions in device units: the first selected, the second
// added to it.
inline bool SelectTwoRectClip(HDC hdc) {
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    POINT c[2] = {{kClipRects[i].left, kClipRects[i].top}, {kClipRects[i].right, kClipRects[i].bottom}};
    ok = LPtoDP(hdc, c, 2);
    HRGN rgn = ok ? CreateRectRgn(c[0].x, c[0].y, c[1].x, c[1].y) : nullptr;
    ok = rgn != nullptr && (i == 0 ? SelectClipRgn(hdc, rgn) : ExtSelectClipRgn(hdc, rgn, RGN_OR)) != ERROR;
    if (rgn) DeleteObject(rgn);
  }
  return ok;
}

// The DIB of the scene, and its 2 x 2 colour pattern (red, green / blue, white) made on a DC.
inline TestDib SceneDib() { return MakeDib(8, BI_RLE8, false, 0, 23, 17); }
inline const ULONG kPatternColours[2][2] = {{kRed, kGreen}, {kBlue, 0xFFFFFF}};
inline HBITMAP ScenePattern(HDC hdc) {
  HBITMAP colourPattern = CreateCompatibleBitmap(hdc, 2, 2);
  struct {
    BITMAPINFOHEADER h;
  } bi{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
  const BYTE px[16] = {0, 0, 255, 0, 192, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  SetDIBits(hdc, colourPattern, 0, 2, px, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  return colourPattern;
}

// The scene, in logical units equal to device pixels.
inline void DrawScene(HDC hdc, HBITMAP colourPattern, const TestDib& dib) {
  SetBkColor(hdc, kBack);
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // Pens: solid, the four dashes, and a geometric one 5 wide.
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 5; ++i) {
    HPEN pen = CreatePen(styles[i], 1, kRed);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 10, 100 + 4 * i, nullptr);
    LineTo(hdc, 90, 100 + 4 * i);
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
  HPEN wide = CreatePen(PS_SOLID, 5, 0);
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  MoveToEx(hdc, 10, 128, nullptr);
  LineTo(hdc, 90, 128);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  DeleteObject(wide);

  // A polygon with a hole (alternate fill: the inner square is crossed twice).
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(hdc, blue);
  const POINT ring[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}, {25, 25}, {25, 45}, {45, 45}, {45, 25}, {25, 25}};
  Polygon(hdc, ring, 10);

  // The six hatches.
  for (int s = HS_HORIZONTAL; s <= static_cast<int>(HS_DIAGCROSS); ++s) {
    HBRUSH h = CreateHatchBrush(s, kGreen);
    SelectObject(hdc, h);
    Rectangle(hdc, 70 + 24 * s, 10, 70 + 24 * s + 20, 40);
    SelectObject(hdc, blue);
    DeleteObject(h);
  }
  // Both kinds of pattern brush.
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, kMonoBits);
  HBRUSH monoBrush = CreatePatternBrush(mono);
  HBRUSH colourBrush = CreatePatternBrush(colourPattern);
  SetTextColor(hdc, kRed);
  SelectObject(hdc, monoBrush);
  PatBlt(hdc, 100, 50, 32, 24, PATCOPY);
  SelectObject(hdc, colourBrush);
  PatBlt(hdc, 140, 50, 32, 24, PATCOPY);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SelectObject(hdc, oldPen);
  DeleteObject(monoBrush);
  DeleteObject(colourBrush);
  DeleteObject(mono);
  DeleteObject(blue);
  // A red fill through the clip of two rectangles, the clip removed afterwards.
  const int saved = SaveDC(hdc);
  if (saved != 0 && SelectTwoRectClip(hdc)) {
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(hdc, GetStockObject(NULL_PEN));
    HGDIOBJ before = SelectObject(hdc, red);
    Rectangle(hdc, kClipFill.left, kClipFill.top, kClipFill.right, kClipFill.bottom);
    SelectObject(hdc, before);
    SelectObject(hdc, oldPen);
    DeleteObject(red);
  }
  if (saved != 0) RestoreDC(hdc, saved);
  // A DIB, copied, ANDed and XORed onto white.
  const DWORD rops[3] = {SRCCOPY, SRCAND, SRCINVERT};
  for (int i = 0; i < 3; ++i)
    StretchDIBits(hdc, kDibX, kDibY[i], dib.w, dib.h, 0, 0, dib.w, dib.h, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS,
                  rops[i]);
}

}  // namespace velq::test::scene
