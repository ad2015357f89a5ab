// Record 28: a blit of a recorded bitmap, a brush or neither, with its clip, its colour adjustment
// and its stretch mode. A 1-bit bitmap drawn at its own size goes through a monochrome device
// bitmap so that its two colours are the DC's text and background colours; every other bitmap is
// a StretchDIBits. A masked blit draws through the region of its mask's set pixels. The DC's state
// is that of the logical page again after the record, drawn or not.
#include <cstring>

#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "player/bitmaps.h"
#include "player/geometry.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr DWORD kTurned = 0x1;
constexpr unsigned kRopBlackness = 0x00, kRopPatCopy = 0xF0, kRopWhiteness = 0xFF, kRopSrcCopy = 0xCC,
                   kRopNothing = 0xAA;
constexpr unsigned kCallStretchBlt = 3;
constexpr int32_t kUnscaled = 1000;  // thousandths

COLORREF ColourOf(const RGBQUAD& q) {
  return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
         (static_cast<COLORREF>(q.rgbBlue) << 16);
}

// The record's state and what the clean-up gives back.
struct BlitState {
  PlayerDib dib{};
  uint8_t* image = nullptr;
  bool hasImage = false;
  bool brushSelected = false;
  bool adjusted = false;
  COLORADJUSTMENT oldAdjustment{};
  int oldStretchMode = 0;
  HDC memory = nullptr;
  HBITMAP mono = nullptr;
  HGDIOBJ oldMono = nullptr;
  uint8_t* rotated = nullptr;  // the turned image, drawn in place of image
  PlayerDib maskDib{};
  uint8_t* maskImage = nullptr;
  bool hasMask = false;
  HRGN maskRegion = nullptr;
  const uint8_t* bits() const { return rotated != nullptr ? rotated : image; }
};

// A 1 x n or n x 1 blit of a solid colour on a page scaled down: a one-unit line.
int32_t DrawHairline(PlayerGlobals* g, const RectXYWH& d, COLORREF colour, uint64_t pos) {
  POINT from{d.x, d.y}, to{d.x + d.width, d.y + d.height};
  if ((g->dwPageFlags & kTurned) != 0) {
    from = RotatePoint(g->iRotateExtent, g->dwPageFlags, from);
    to = RotatePoint(g->iRotateExtent, g->dwPageFlags, to);
  }
  if (SaveDC(g->hdc) == 0) return FailAt(g, 1, "blit.hairline: SaveDC failed", pos);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  BOOL ok = pen != nullptr && SelectObject(g->hdc, static_cast<HGDIOBJ>(pen)) != nullptr;
  ok = ok && MoveToEx(g->hdc, from.x, from.y, nullptr) && LineTo(g->hdc, to.x, to.y);
  RestoreDC(g->hdc, -1);
  if (pen != nullptr) DeleteObject(static_cast<HGDIOBJ>(pen));
  if (!ok) return FailAt(g, 1, "blit.hairline: the line cannot be drawn", pos);
  return g->iError;
}

// Step 9 for a 1-bit bitmap at its own size: its bits in a monochrome device bitmap, drawn with the
// text colour for bit 0 and the background colour for bit 1.
int32_t DrawMonochrome(PlayerGlobals* g, BlitState& s, const RectXYWH& d, const RectXYWH& src, DWORD rop,
                       uint64_t pos) {
  const COLORREF c0 = ColourOf(s.dib.bmiColors[0]), c1 = ColourOf(s.dib.bmiColors[1]);
  if (s.memory == nullptr) {  // made once: a masked blit draws it twice
    const RGBQUAD keep0 = s.dib.bmiColors[0], keep1 = s.dib.bmiColors[1];
    s.dib.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    s.dib.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    const LONG rows = s.dib.bmiHeader.biHeight < 0 ? -s.dib.bmiHeader.biHeight : s.dib.bmiHeader.biHeight;
    s.mono = CreateBitmap(s.dib.bmiHeader.biWidth, rows, 1, 1, nullptr);
    BOOL ok = s.mono != nullptr &&
              SetDIBits(g->hdc, s.mono, 0, static_cast<UINT>(rows), s.bits(), s.dib.info(), DIB_RGB_COLORS) == rows;
    s.dib.bmiColors[0] = keep0;
    s.dib.bmiColors[1] = keep1;
    if (ok) s.memory = CreateCompatibleDC(g->hdc);
    if (ok && s.memory != nullptr) s.oldMono = SelectObject(s.memory, static_cast<HGDIOBJ>(s.mono));
    if (!ok || s.memory == nullptr || s.oldMono == nullptr)
      return FailAt(g, 1, "blit.mono: the monochrome bitmap cannot be made", pos);
  }
  const COLORREF oldText = SetTextColor(g->hdc, c0), oldBk = SetBkColor(g->hdc, c1);
  const BOOL ok = BitBlt(g->hdc, d.x, d.y, d.width, d.height, s.memory, src.x, src.y, rop);
  SetTextColor(g->hdc, oldText);
  SetBkColor(g->hdc, oldBk);
  if (!ok) return FailAt(g, 1, "blit.bitblt: BitBlt failed", pos);
  return g->iError;
}

// Step 9 under the DC's clip as it stands: the source, or the brush alone, with one operation.
int32_t DrawWith(PlayerGlobals* g, BlitState& s, const RectXYWH& d, const RectXYWH& src, DWORD rop, uint64_t pos) {
  if (!s.hasImage) {
    if (!BitBlt(g->hdc, d.x, d.y, d.width, d.height, nullptr, 0, 0, rop))
      return FailAt(g, 1, "blit.bitblt: BitBlt failed", pos);
    return g->iError;
  }
  const BITMAPINFOHEADER& h = s.dib.bmiHeader;
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biBitCount == 1 && h.biCompression == BI_RGB && src.width == d.width && src.height == d.height)
    return DrawMonochrome(g, s, d, src, rop, pos);
  // The recorded source counts from the bitmap's top row; a bottom-up DIB's from its bottom row.
  const int64_t ySrc = h.biHeight > 0 ? int64_t{rows} - src.y - src.height : int64_t{src.y};
  if (ySrc < INT32_MIN || ySrc > INT32_MAX) return FailAt(g, 1, "blit.source: the source rectangle", pos);
  if (StretchDIBits(g->hdc, d.x, d.y, d.width, d.height, src.x, static_cast<int>(ySrc), src.width, src.height,
                    s.bits(), s.dib.info(), DIB_RGB_COLORS, rop) == 0)
    return FailAt(g, 1, "blit.stretch: StretchDIBits failed", pos);
  return g->iError;
}

// A masked blit, drawn here rather than handed on with its mask: a StretchBlt draws its source
// inside the mask's region; a BitBlt applies its low byte's operation inside the region and its
// high byte's outside it, within the destination. Both keep within the record's clip; an
// operation that leaves the destination as it is (0xAA) draws nothing.
int32_t DrawMasked(PlayerGlobals* g, const Record& r, BlitState& s, const RectXYWH& d, const RectXYWH& src) {
  const Blit& b = r.blit;
  const bool stretch = (b.flags & 0x3u) == kCallStretchBlt;
  const unsigned inside = stretch ? kRopSrcCopy : b.rop & 0xFFu, outside = stretch ? kRopNothing : b.rop >> 8;
  for (const bool in : {true, false}) {
    const unsigned index = in ? inside : outside;
    if (index == kRopNothing) continue;
    // Outside: the destination's device rectangle less the mask's region.
    HRGN area = in ? s.maskRegion : nullptr;
    if (!in) {
      POINT corners[2] = {{d.x, d.y}, {Clamp32(int64_t{d.x} + d.width), Clamp32(int64_t{d.y} + d.height)}};
      area = LPtoDP(g->hdc, corners, 2) ? CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y)
                                        : nullptr;
      if (area == nullptr || CombineRgn(area, area, s.maskRegion, RGN_DIFF) == ERROR) {
        if (area != nullptr) DeleteObject(static_cast<HGDIOBJ>(area));
        return FailAt(g, 1, "blit.mask: the region outside the mask cannot be made", r.pos);
      }
    }
    const bool saved = SaveDC(g->hdc) != 0;
    const int kind = saved ? ExtSelectClipRgn(g->hdc, area, RGN_AND) : ERROR;
    if (kind == ERROR)
      FailAt(g, 1, "blit.mask: the mask's region cannot be selected", r.pos);
    else if (kind != NULLREGION)
      DrawWith(g, s, d, src, CompleteROP3(index), r.pos);
    if (saved) RestoreDC(g->hdc, -1);
    if (!in) DeleteObject(static_cast<HGDIOBJ>(area));
    if (g->iError != 0) return g->iError;
  }
  return g->iError;
}

// Steps 6 to 9.
int32_t DrawBlit(PlayerGlobals* g, const Record& r, BlitState& s, bool solid, COLORREF brushColour) {
  const Blit& b = r.blit;
  const unsigned index = b.rop & 0xFFu;
  const DWORD rop = CompleteROP3(index);
  const unsigned mode = (b.flags >> 5) & 0x7u;
  s.oldStretchMode = SetStretchBltMode(g->hdc, mode >= 1 && mode <= 4 ? static_cast<int>(mode) : COLORONCOLOR);

  RectXYWH d{b.dst[0], b.dst[1], b.dst[2], b.dst[3]};
  RectXYWH src{b.src[0], b.src[1], b.src[2], b.src[3]};
  const bool scaledDown = g->iScaleX < kUnscaled || g->iScaleY < kUnscaled;
  if (scaledDown && !s.hasMask && (d.width == 1 || d.height == 1)) {
    if (index == kRopPatCopy && solid) return DrawHairline(g, d, brushColour, r.pos);
    if (index == kRopBlackness) return DrawHairline(g, d, 0x000000u, r.pos);
    if (index == kRopWhiteness) return DrawHairline(g, d, 0xFFFFFFu, r.pos);
  }
  if ((g->dwPageFlags & kTurned) != 0) {
    d = RotateRectC_XYWH(g, d);
    if (s.hasImage) {
      // The bitmap and its source rectangle turn together.
      const int direction = RotateDirection(g, s.dib.bmiHeader);
      const RECT t = TurnSourceRect(s.dib.bmiHeader, direction,
                                    RECT{src.x, src.y, src.x + src.width, src.y + src.height});
      BITMAPINFOHEADER turned{};
      s.rotated = RotateDIB(g, s.image, s.dib.bmiHeader, &turned);
      if (s.rotated == nullptr) return g->iError;
      s.dib.bmiHeader = turned;
      src = RectXYWH{t.left, t.top, t.right - t.left, t.bottom - t.top};
    }
  }
  if (s.hasMask) return DrawMasked(g, r, s, d, src);
  return DrawWith(g, s, d, src, rop, r.pos);
}

}  // namespace

int32_t StretchDIBRecord(PlayerGlobals* g, const Record& r) {
  const Blit& b = r.blit;
  if (g->hdc == nullptr) return g->iError;
  BlitState s;
  bool solid = false, skip = false;
  COLORREF brushColour = 0;
  // 1. and 2. The clip, then the brush; a brush this player does not draw skips the record.
  if (jfReadClippingList(g, b.clip) == 0 && b.brush != 0) {
    const int32_t selected = jfSelectBrush(g, b.brush);
    s.brushSelected = selected == 0;
    skip = selected == kNotDrawn;
    if (s.brushSelected) {
      const BrushObject* o = jfGetBrush(g, b.brush);
      solid = o != nullptr && o->lb.lbStyle == BS_SOLID;
      if (solid) brushColour = o->lb.lbColor;
    }
  }
  // 3. The colour adjustment.
  if (g->iError == 0 && !skip && (b.flags & layout::kBlitColorAdjust) != 0) {
    COLORADJUSTMENT ca{};
    static_assert(sizeof(ca) == layout::kColorAdjustmentSize);
    std::memcpy(&ca, b.colorAdjust.data(), sizeof(ca));
    if (!GetColorAdjustment(g->hdc, &s.oldAdjustment) || !SetColorAdjustment(g->hdc, &ca))
      FailAt(g, 1, "blit.coloradjust: the colour adjustment is refused", r.pos);
    else
      s.adjusted = true;
  }
  // 4. The source bitmap.
  RECT whole{};
  if (g->iError == 0 && !skip && b.hasSource) s.hasImage = jfGetDIB(g, b.source, &s.dib, &s.image, &whole) == 0;
  // 5. The mask, and the region of its set pixels.
  if (g->iError == 0 && !skip && b.hasMask) {
    RECT maskArea{};
    s.hasMask = jfGetDIB(g, b.maskBitmap, &s.maskDib, &s.maskImage, &maskArea) == 0;
    if (s.hasMask) s.maskRegion = MaskRegion(g, b, s.maskDib, s.maskImage);
  }
  // 6. to 9.
  if (g->iError == 0 && !skip) DrawBlit(g, r, s, solid, brushColour);
  // 10. Clean-up, whatever happened above.
  SelectClipRgn(g->hdc, static_cast<HRGN>(g->hrgnClip));
  if (s.oldStretchMode != 0) SetStretchBltMode(g->hdc, s.oldStretchMode);
  if (s.adjusted) SetColorAdjustment(g->hdc, &s.oldAdjustment);
  if (s.memory != nullptr) {
    if (s.oldMono != nullptr) SelectObject(s.memory, s.oldMono);
    DeleteDC(s.memory);
  }
  if (s.mono != nullptr) DeleteObject(static_cast<HGDIOBJ>(s.mono));
  FreeBitmapInfo(s.rotated);
  jfFreeDIB(&s.dib, s.image);
  jfFreeDIB(&s.maskDib, s.maskImage);
  if (s.maskRegion != nullptr) DeleteObject(static_cast<HGDIOBJ>(s.maskRegion));
  if (s.brushSelected) jfUnSelectBrush(g, b.brush);
  return g->iError;
}

}  // namespace velq::player
