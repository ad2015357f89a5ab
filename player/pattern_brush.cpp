// A pattern brush's bitmap: read like a blit's source and made a device bitmap of the printer DC.
// A 1-bit pattern takes its colours from its palette: entry 1 the foreground, entry 0 the
// background.
#include "player/bitmaps.h"
#include "player/objects.h"

namespace velq::player {

int32_t MakePatternBrush(PlayerGlobals* g, BrushObject* o, const journal::Bitmap& bm) {
  PlayerDib dib{};
  uint8_t* image = nullptr;
  RECT whole{};
  if (jfGetDIB(g, bm, &dib, &image, &whole) != 0) return g->iError;
  HBITMAP hbm = CreateDIBitmap(g->hdc, &dib.bmiHeader, CBM_INIT, image, dib.info(), DIB_RGB_COLORS);
  if (hbm == nullptr) {
    jfFreeDIB(&dib, image);
    return FailAt(g, 1, "brush.pattern: the pattern's bitmap cannot be made", bm.pos);
  }
  o->hbmPattern = hbm;
  o->lb.lbStyle = BS_PATTERN;
  o->lb.lbHatch = reinterpret_cast<ULONG_PTR>(hbm);
  if (dib.bmiHeader.biBitCount == 1) {
    const RGBQUAD& fg = dib.bmiColors[1];
    const RGBQUAD& bg = dib.bmiColors[0];
    o->crForeground = fg.rgbRed | (DWORD{fg.rgbGreen} << 8) | (DWORD{fg.rgbBlue} << 16);
    o->crBackground = bg.rgbRed | (DWORD{bg.rgbGreen} << 8) | (DWORD{bg.rgbBlue} << 16);
    o->fMonoPattern = 1;
  }
  jfFreeDIB(&dib, image);
  return g->iError;
}

}  // namespace velq::player
