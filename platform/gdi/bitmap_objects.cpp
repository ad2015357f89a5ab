// Bitmap objects: CreateBitmap, CreateCompatibleBitmap, CreateDIBitmap, SetDIBits, GetDIBits and
// their GetObjectW record.
#include <cstring>

#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/dib.h"

namespace velq::plat::gdi {

namespace {

// Creates bitmap objects and moves pixels between them and DIBs. The creating calls check sizes,
// describe the layout, let MakeBitmap allocate the pixels and insert the object into the handle
// table last, so a failure before that leaves no handle behind. Incoming DIBs are opened as a
// DibSource, placed by FirstRow and converted by ConvertInto; GetDIBits has its own loop for the
// way out. Surface rows run from the top, while the scan lines of a bottom-up DIB are counted from
// the bottom, and most of the row arithmetic bridges the two.
ULONG FormatOfBits(UINT bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// Takes 64 bits so that a caller's int or LONG arrives unchanged; zero and negative sides are
// refused along with oversized ones.
bool SideOk(int64_t v) { return v > 0 && v <= kMaxDibSide; }

// The layout of the bitmaps a DC makes: a printer's are red-first 24-bit, a memory DC's are like
// its bitmap.
raster::BitmapDesc CompatibleDesc(const DeviceContext& dc, LONG cx, LONG cy) {
  raster::BitmapDesc d;
  d.cx = cx;
  d.cy = cy;
  if (dc.memory && dc.bitmap.get()) {
    const raster::Bitmap& bm = *dc.bitmap.as<BitmapObject>()->bm;
    const raster::PixelColors& c = bm.colors();
    d.format = bm.format();
    d.redFirst = c.kind == PAL_RGB;
    // Only an indexed bitmap hands on its palette and only a bit-field one its masks; for the
    // other kinds the format and redFirst describe the layout.
    if (c.kind == PAL_INDEXED) d.palette = c.colors;
    if (c.kind == PAL_BITFIELDS) std::memcpy(d.masks, c.masks, sizeof d.masks);
  } else {
    d.format = BMF_24BPP;
    d.redFirst = true;
  }
  return d;
}

// Rows of a DIB into a bitmap: DIB surface row r is bitmap row firstRow + r; colours through the
// bitmap's colours, into a 1-bit bitmap the nearer of black and white.
void ConvertInto(const DibSource& src, raster::Bitmap& dst, LONG firstRow) {
  const raster::PixelView& sv = src.view();
  const raster::PixelView& dv = dst.view();
  const raster::PixelColors& sc = src.colors();
  const raster::PixelColors& dc = dst.colors();
  const bool mono = dst.format() == BMF_1BPP;
  auto target = [&](ULONG color) { return mono ? NearerOfBlackAndWhite(color) : dc.FromColor(color); };
  std::vector<ULONG> table;
  // One entry for each value the depth can hold, not for each palette colour, so that a pixel of a
  // 4-bit source finds its slot among 16 even when the DIB has fewer colours.
  if (sc.kind == PAL_INDEXED)
    for (ULONG i = 0; i < (1u << raster::BitsPerPixel(sv.format)); ++i) table.push_back(target(sc.ToColor(i)));
  // A narrower DIB leaves the bitmap's remaining columns as they were, and a wider one is cut at
  // the right edge.
  const LONG w = std::min(sv.cx, dv.cx);
  for (LONG r = 0; r < sv.cy; ++r) {
    const LONG y = firstRow + r;
    // firstRow may be negative or place the DIB partly below the bitmap; such rows are skipped one
    // by one.
    if (y < 0 || y >= dv.cy) continue;
    // Without a table the last converted colour is remembered, so a run of equal pixels is
    // converted once. The pair starts as pixel value 0 with its real conversion, which keeps the
    // comparison valid from the first pixel on.
    ULONG lastIn = 0, lastOut = table.empty() ? target(sc.ToColor(0)) : table[0];
    for (LONG x = 0; x < w; ++x) {
      const ULONG p = sv.Get(x, r);
      if (!table.empty()) {
        dv.Set(x, y, table[p]);
        continue;
      }
      if (p != lastIn) {
        lastIn = p;
        lastOut = target(sc.ToColor(p));
      }
      dv.Set(x, y, lastOut);
    }
  }
}

// The bitmap row of a DIB's first surface row, for a band starting at DIB row `start` (counted
// from the bottom for bottom-up DIBs).
LONG FirstRow(const DibSource& src, LONG bitmapHeight, uint64_t start) {
  // For a bitmap of 100 rows, a 10-row band starting at DIB row 20 begins at 100 - 20 - 10 = 70:
  // its top row lands on bitmap row 70 and DIB row 20 itself on row 79.
  if (src.bottomUp()) return bitmapHeight - static_cast<LONG>(start) - src.height();
  return static_cast<LONG>(start);
}

}  // namespace

std::shared_ptr<BitmapObject> MakeBitmap(const raster::BitmapDesc& desc) {
  auto obj = std::make_shared<BitmapObject>();
  obj->bm = raster::Bitmap::Create(desc);
  // A BitmapObject without pixels never leaves here; callers pass the null on as their own
  // failure.
  if (!obj->bm) return nullptr;
  return obj;
}

std::shared_ptr<BitmapObject> FindBitmap(HBITMAP hbm) {
  auto obj = FindObject(reinterpret_cast<HGDIOBJ>(hbm));
  if (!obj) return nullptr;
  // The type must be checked before the static cast below, which does no check of its own.
  if (obj->type != OBJ_BITMAP) return Fail<std::shared_ptr<BitmapObject>>(nullptr, ERROR_INVALID_HANDLE);
  return std::static_pointer_cast<BitmapObject>(obj);
}

BITMAP BitmapRecord(const BitmapObject& b) {
  const ULONG bpp = raster::BitsPerPixel(b.bm->format());
  BITMAP r{};
  r.bmType = 0;
  r.bmWidth = b.bm->width();
  r.bmHeight = b.bm->height();
  // Rows are counted in whole 16-bit words: 3 pixels at 24 bits are 72 bits, so (72 + 15) / 16 * 2
  // = 10 bytes. The product is taken in 64 bits.
  r.bmWidthBytes = static_cast<LONG>((static_cast<uint64_t>(r.bmWidth) * bpp + 15) / 16 * 2);
  r.bmPlanes = 1;
  r.bmBitsPixel = static_cast<WORD>(bpp);
  // The record describes the bitmap but gives no access to its pixels.
  r.bmBits = nullptr;
  return r;
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    const ULONG format = FormatOfBits(nBitCount);
    if (nPlanes != 1 || !format || !SideOk(nWidth) || !SideOk(nHeight))
      return Fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    // Rows of the bits given are padded to 2 bytes, top row first.
    const uint64_t stride = (static_cast<uint64_t>(nWidth) * nBitCount + 15) / 16 * 2;
    // Sides within the limit can still multiply to far more than 32 bits hold: 2^20 by 2^20 at 32
    // bits is 2^42 bytes. The product is therefore formed and compared in 64 bits before anything
    // is allocated.
    if (stride * static_cast<uint64_t>(nHeight) > kMaxDibBytes) return Fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    raster::BitmapDesc d;
    d.cx = nWidth;
    d.cy = nHeight;
    d.format = format;
    auto obj = MakeBitmap(d);
    if (!obj) return nullptr;
    if (lpBits) {
      const raster::PixelView& v = obj->bm->view();
      // Only the bytes that carry pixels are copied, since the padding of the caller's rows need
      // not match the bitmap's. For 3 pixels at 24 bits that is 9 bytes out of a stride of 10.
      const size_t row = static_cast<size_t>((static_cast<uint64_t>(nWidth) * nBitCount + 7) / 8);
      for (LONG y = 0; y < v.cy; ++y)
        std::memcpy(v.Row(y), static_cast<const BYTE*>(lpBits) + stride * static_cast<uint64_t>(y), row);
    }
    return reinterpret_cast<HBITMAP>(InsertObject(obj));
  });
}

PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  return WithDC<HBITMAP>(hdc, nullptr, [&](DeviceContext& dc) -> HBITMAP {
    if (!SideOk(cx) || !SideOk(cy)) return Fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    auto obj = MakeBitmap(CompatibleDesc(dc, cx, cy));
    return obj ? reinterpret_cast<HBITMAP>(InsertObject(obj)) : nullptr;
  });
}

PLATFORM_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                    const BITMAPINFO* pbmi, UINT iUsage) {
  return WithDC<HBITMAP>(hdc, nullptr, [&](DeviceContext& dc) -> HBITMAP {
    // INT32_MIN has no positive counterpart, so it is refused before the height is negated below.
    if (!pbmih || pbmih->biHeight == INT32_MIN || (flInit & ~CBM_INIT)) return Fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    const LONG cx = pbmih->biWidth, cy = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    if (!SideOk(cx) || !SideOk(cy)) return Fail<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    DibSource src;
    // The bits and their own header matter only with CBM_INIT. The bitmap's size comes from pbmih,
    // so the DIB in pbmi may have a different one.
    if ((flInit & CBM_INIT) && !src.Open(pbmi, iUsage, pjBits)) return nullptr;
    auto obj = MakeBitmap(CompatibleDesc(dc, cx, cy));
    if (!obj) return nullptr;
    // A bottom-up DIB lines up with the bitmap's bottom edge: 80 rows in a 100-row bitmap start at
    // row 20 and leave the rows above untouched.
    if (flInit & CBM_INIT) ConvertInto(src, *obj->bm, FirstRow(src, cy, 0));
    return reinterpret_cast<HBITMAP>(InsertObject(obj));
  });
}

PLATFORM_API int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                           UINT ColorUse) {
  return Guarded<int>(0, [&]() -> int {
    auto obj = FindBitmap(hbm);
    if (!obj) return 0;
    if (!lpbmi || cLines == 0) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    // A run-length stream has no fixed row stride at which a band could begin, so start and cLines
    // do not select rows here and the DIB is placed from its row 0.
    const bool rle = lpbmi->bmiHeader.biCompression == BI_RLE8 || lpbmi->bmiHeader.biCompression == BI_RLE4;
    DibSource src;
    // Both sides are 64-bit: start + cLines cannot wrap round to a small number, and the absolute
    // value exists even for INT32_MIN.
    if (!rle && uint64_t{start} + cLines > static_cast<uint64_t>(std::abs(int64_t{lpbmi->bmiHeader.biHeight})))
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    if (!src.Open(lpbmi, ColorUse, lpBits, rle ? 0 : cLines)) return 0;
    const raster::Bitmap& bm = *obj->bm;
    // The DIB's rows sit in the bitmap as they sit in a bitmap of the DIB's own height.
    const LONG offset = src.bottomUp() ? bm.height() - src.fullHeight() : 0;
    // With a 100-row bitmap, an 80-row bottom-up DIB and 20 lines from row 10, the offset is 20
    // and FirstRow gives 80 - 10 - 20 = 50, so the band begins at bitmap row 70.
    ConvertInto(src, *obj->bm, offset + FirstRow(src, src.fullHeight(), rle ? 0 : start));
    // Counts the rows of the DIB band, including any that fell outside the bitmap.
    return src.height();
  });
}

PLATFORM_API int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  return Guarded<int>(0, [&]() -> int {
    auto obj = FindBitmap(hbm);
    if (!obj) return 0;
    if (!lpbmi || lpbmi->bmiHeader.biSize != sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
      return Fail<int>(0, ERROR_INVALID_PARAMETER);
    const raster::Bitmap& bm = *obj->bm;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // A zero bit count asks for the layout alone and returns before any colour table is written,
    // so a bare header is enough room.
    if (h.biBitCount == 0) {
      // The header query: the bitmap's own layout.
      if (lpvBits) return Fail<int>(0, ERROR_INVALID_PARAMETER);
      h.biWidth = bm.width();
      h.biHeight = bm.height();
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(raster::BitsPerPixel(bm.format()));
      h.biCompression = BI_RGB;
      h.biSizeImage = static_cast<DWORD>(raster::RowBytes(bm.format(), bm.width()) * static_cast<uint64_t>(bm.height()));
      h.biClrUsed = 0;
      h.biClrImportant = 0;
      return bm.height();
    }
    const ULONG format = FormatOfBits(h.biBitCount);
    if (!format || h.biCompression != BI_RGB || h.biHeight == INT32_MIN) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    h.biWidth = bm.width();
    if (h.biHeight == 0) h.biHeight = bm.height();
    const bool bottomUp = h.biHeight > 0;
    // Of the caller's height only the sign survives: -50 for a 100-row bitmap becomes -100, and
    // zero was turned into bottom-up above.
    h.biHeight = bottomUp ? bm.height() : -bm.height();
    h.biPlanes = 1;
    h.biSizeImage = static_cast<DWORD>(raster::RowBytes(format, bm.width()) * static_cast<uint64_t>(bm.height()));
    // The table: black and white for 1 bit, the bitmap's own palette or a grey ramp for 4 and 8.
    raster::PixelColors out;
    if (h.biBitCount <= 8) {
      out.kind = PAL_INDEXED;
      const size_t n = size_t{1} << h.biBitCount;
      // The bitmap's palette is reused only at the same depth and with a full table, since exactly
      // n entries are written below.
      if (bm.colors().kind == PAL_INDEXED && bm.format() == format && bm.colors().colors.size() == n) {
        out.colors = bm.colors().colors;
      } else {
        for (size_t i = 0; i < n; ++i) {
          // The ramp reaches both ends: at 4 bits the step is 255 / 15 = 17, and at 1 bit the two
          // entries are 0 and 255.
          const ULONG g = static_cast<ULONG>(i * 255 / (n - 1));
          out.colors.push_back(g | (g << 8) | (g << 16));
        }
      }
      for (size_t i = 0; i < n; ++i) {
        const ULONG c = out.colors[i];
        // Colours are 0x00BBGGRR while RGBQUAD starts with blue, hence the highest of the three
        // bytes goes first.
        RGBQUAD q{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
        // bmiColors is declared with one element, so the entries are addressed by bytes. The
        // caller must have room for all n, which is 1024 bytes at 8 bits.
        std::memcpy(reinterpret_cast<BYTE*>(lpbmi->bmiColors) + i * sizeof q, &q, sizeof q);
      }
      h.biClrUsed = 0;
    } else if (h.biBitCount == 16) {
      // A 16-bit BI_RGB DIB has five bits per channel with red on top, expressed here as masks.
      out.kind = PAL_BITFIELDS;
      out.masks[0] = 0x7C00u;
      out.masks[1] = 0x03E0u;
      out.masks[2] = 0x001Fu;
    } else {
      out.kind = PAL_BGR;
    }
    // By now the header and table are complete, so a call without a buffer still gets both.
    if (!lpvBits) return bm.height();
    // A start past the last row yields no lines and no error, and it keeps the subtraction below
    // from wrapping.
    if (start >= static_cast<UINT>(bm.height())) return 0;
    const LONG lines = static_cast<LONG>(std::min<uint64_t>(cLines, static_cast<uint64_t>(bm.height()) - start));
    // The caller's buffer holds `lines` rows from DIB row `start` on.
    const uint64_t stride = raster::RowBytes(format, bm.width());
    SURFOBJ so{};
    so.sizlBitmap = SIZEL{bm.width(), lines};
    so.cjBits = static_cast<ULONG>(stride * static_cast<uint64_t>(lines));
    so.pvBits = lpvBits;
    // Surface row 0 must be the top of the band, which a bottom-up buffer stores last. For 10
    // lines of 4 bytes the scan starts at byte 36 and steps by -4.
    so.pvScan0 = bottomUp ? static_cast<BYTE*>(lpvBits) + stride * static_cast<uint64_t>(lines - 1) : lpvBits;
    so.lDelta = bottomUp ? -static_cast<LONG>(stride) : static_cast<LONG>(stride);
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    raster::PixelView dv;
    if (!raster::PixelView::From(&so, &dv)) return Fail<int>(0, ERROR_INVALID_PARAMETER);
    const LONG first = bottomUp ? bm.height() - static_cast<LONG>(start) - lines : static_cast<LONG>(start);
    // Between two 1-bit formats the pixel values are copied as they are, without a trip through
    // colours.
    const bool monoCopy = bm.format() == BMF_1BPP && format == BMF_1BPP;
    for (LONG r = 0; r < lines; ++r) {
      for (LONG x = 0; x < bm.width(); ++x) {
        const ULONG p = bm.view().Get(x, first + r);
        if (monoCopy) {
          dv.Set(x, r, p);
          continue;
        }
        const ULONG c = bm.colors().ToColor(p);
        dv.Set(x, r, format == BMF_1BPP ? NearerOfBlackAndWhite(c) : out.FromColor(c));
      }
    }
    return lines;
  });
}
