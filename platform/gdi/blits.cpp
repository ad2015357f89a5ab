// The blit calls: BitBlt and StretchBlt from a memory DC (or without a source), StretchDIBits and
// SetDIBitsToDevice from a DIB.
#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/dib.h"
#include "platform/gdi/internal/draw.h"

namespace velq::plat::gdi {

namespace {

bool ExtentOk(int64_t v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; }

// A blit from a DC: a memory DC's bitmap (a printer DC cannot be read back), the source rectangle
// through the source DC's coordinate spaces.
BOOL BlitFromDC(DeviceContext& dc, const RECTL& dst, HDC hdcSrc, int64_t xs, int64_t ys, int64_t ws, int64_t hs,
                ULONG rop3) {
  if (!raster::Rop3UsesSource(rop3 & 0xFFu)) return DoBlit(dc, dst, nullptr, rop3);
  if (!hdcSrc) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  auto sdc = FindDC(hdcSrc);
  if (!sdc) return FALSE;
  std::unique_lock<std::recursive_mutex> lock(sdc->mu, std::defer_lock);
  if (sdc.get() != &dc) lock.lock();
  if (sdc->deleting) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  if (!sdc->memory) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  RECTL sr;
  if (!MapCorners(*sdc, xs, ys, ws, hs, &sr)) return FALSE;
  RECTL d = dst;
  // A mirrored source mirrors the destination instead.
  if (sr.left > sr.right) {
    std::swap(sr.left, sr.right);
    std::swap(d.left, d.right);
  }
  if (sr.top > sr.bottom) {
    std::swap(sr.top, sr.bottom);
    std::swap(d.top, d.bottom);
  }
  auto* bm = sdc->bitmap.as<BitmapObject>();
  BlitSource src;
  src.pso = bm->bm->surface();
  src.view = &bm->bm->view();
  src.colors = &bm->bm->colors();
  src.rect = sr;
  return DoBlit(dc, d, &src, rop3);
}

// A blit from a DIB's surface: the source rectangle in DIB rows (counted from the bottom row for
// a bottom-up DIB); bandStart is the DIB row (counted the same way) of the band the surface holds.
BOOL BlitFromDib(DeviceContext& dc, RECTL dst, DibSource& dib, int64_t xs, int64_t ys, int64_t ws, int64_t hs,
                 int64_t bandStart, ULONG rop3) {
  if (ws < 0) {
    xs += ws;
    ws = -ws;
    std::swap(dst.left, dst.right);
  }
  if (hs < 0) {
    ys += hs;
    hs = -hs;
    std::swap(dst.top, dst.bottom);
  }
  // Surface rows from the top: a bottom-up DIB's rows count from its bottom row.
  const int64_t top = dib.bottomUp() ? (bandStart + dib.height()) - (ys + hs) : ys - bandStart;
  const int64_t right = xs + ws, bottom = top + hs;
  if (xs < 0 || top < 0 || right > dib.width() || bottom > dib.height()) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  BlitSource src;
  src.pso = dib.surface();
  src.view = &dib.view();
  src.colors = &dib.colors();
  src.dib = true;
  if (!dc.memory && !(src.deviceXlate = dib.DeviceXlate())) return FALSE;
  src.rect = RECTL{static_cast<LONG>(xs), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return DoBlit(dc, dst, &src, rop3);
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    if (!ExtentOk(int64_t{x} + cx) || !ExtentOk(int64_t{y} + cy)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    RECTL d;
    if (!MapCorners(dc, x, y, cx, cy, &d)) return FALSE;
    const ULONG rop3 = (rop >> 16) & 0xFFu;
    // The source's extent is the destination's, in the source's own units.
    return BlitFromDC(dc, d, hdcSrc, x1, y1, cx, cy, rop3);
  });
}

PLATFORM_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                             int wSrc, int hSrc, DWORD rop) {
  return WithDC<BOOL>(hdcDest, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    if (!ExtentOk(int64_t{xDest} + wDest) || !ExtentOk(int64_t{yDest} + hDest) || !ExtentOk(int64_t{xSrc} + wSrc) ||
        !ExtentOk(int64_t{ySrc} + hSrc))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    RECTL d;
    if (!MapCorners(dc, xDest, yDest, wDest, hDest, &d)) return FALSE;
    return BlitFromDC(dc, d, hdcSrc, xSrc, ySrc, wSrc, hSrc, (rop >> 16) & 0xFFu);
  });
}

PLATFORM_API int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                               int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                               DWORD rop) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    if (!CanDraw(dc)) return 0;
    if (!ExtentOk(int64_t{xDest} + DestWidth) || !ExtentOk(int64_t{yDest} + DestHeight))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    const ULONG rop3 = (rop >> 16) & 0xFFu;
    RECTL d;
    if (!MapCorners(dc, xDest, yDest, DestWidth, DestHeight, &d)) return 0;
    if (!raster::Rop3UsesSource(rop3)) return DoBlit(dc, d, nullptr, rop3) ? std::abs(SrcHeight) : 0;
    DibSource dib;
    if (!dib.Open(lpbmi, iUsage, lpBits)) return 0;
    if (!BlitFromDib(dc, d, dib, xSrc, ySrc, SrcWidth, SrcHeight, 0, rop3)) return 0;
    return std::abs(SrcHeight);
  });
}

PLATFORM_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                                   UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    if (!CanDraw(dc)) return 0;
    if (w > static_cast<DWORD>(kMaxDeviceCoord) || h > static_cast<DWORD>(kMaxDeviceCoord) || cLines == 0 ||
        !ExtentOk(int64_t{xDest} + w) || !ExtentOk(int64_t{yDest} + h))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    if (lpbmi && (lpbmi->bmiHeader.biCompression == BI_RLE8 || lpbmi->bmiHeader.biCompression == BI_RLE4))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);  // bands of RLE data have no row boundaries to cut at
    if (!lpbmi || uint64_t{StartScan} + cLines > static_cast<uint64_t>(std::abs(int64_t{lpbmi->bmiHeader.biHeight})))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    DibSource dib;
    if (!dib.Open(lpbmi, ColorUse, lpvBits, cLines)) return 0;
    // The rows of the rectangle that this band holds.
    int64_t ys = ySrc, hs = h;
    const int64_t lo = std::max<int64_t>(ys, StartScan), hi = std::min<int64_t>(ys + hs, int64_t{StartScan} + cLines);
    if (lo >= hi || w == 0) return static_cast<int>(cLines);
    // Rows lo .. hi of the DIB land at the destination rows they have in the whole rectangle.
    const int64_t skipTop = dib.bottomUp() ? (ys + hs) - hi : lo - ys;
    RECTL d;
    if (!MapCorners(dc, xDest, int64_t{yDest} + skipTop, w, hi - lo, &d)) return 0;
    if (!BlitFromDib(dc, d, dib, xSrc, lo, w, hi - lo, StartScan, 0xCCu)) return 0;
    return static_cast<int>(cLines);
  });
}
