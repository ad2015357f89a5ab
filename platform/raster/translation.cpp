// Translations of source pixels into target pixels: through an XLATEOBJ, or between two bitmaps'
// colours with the mixed-format rules of mono and colour bitmaps.
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {

Translation Translation::FromXlate(XLATEOBJ* pxlo, ULONG srcFormat) noexcept {
  Translation t;
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return t;
  const ULONG bpp = BitsPerPixel(srcFormat);
  t.pxlo_ = pxlo;
  t.kind_ = Kind::kXlate;
  if (bpp != 0 && bpp <= 8) {
    t.ok_ = Guarded<bool>(false, [&] {
      // A table is the translation of every source index, whoever made the XLATEOBJ; an index the
      // translation does not know (past the source palette) becomes 0.
      const bool table = (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate;
      for (ULONG i = 0; i < (1u << bpp); ++i) {
        const ULONG v = table ? (i < pxlo->cEntries ? pxlo->pulXlate[i] : 0xFFFFFFFFu) : XLATEOBJ_iXlate(pxlo, i);
        t.table_.push_back(v == 0xFFFFFFFFu ? 0 : v);
      }
      return true;
    });
    t.kind_ = Kind::kTable;
  }
  return t;
}

Translation Translation::ForBitmaps(const PixelColors& src, ULONG srcFormat, const PixelColors& dst, ULONG dstFormat,
                                    ULONG textColor, ULONG bkColor) noexcept {
  Translation t;
  if (srcFormat == BMF_1BPP && dstFormat == BMF_1BPP) return t;
  t.ok_ = Guarded<bool>(false, [&] {
    const ULONG bpp = BitsPerPixel(srcFormat);
    if (srcFormat == BMF_1BPP) {
      t.table_ = {dst.FromColor(textColor), dst.FromColor(bkColor)};
      t.kind_ = Kind::kTable;
    } else if (dstFormat == BMF_1BPP) {
      if (bpp <= 8) {
        for (ULONG i = 0; i < (1u << bpp); ++i)
          t.table_.push_back(src.ToColor(i) == (bkColor & 0xFFFFFFu) ? 1u : 0u);
        t.kind_ = Kind::kTable;
      } else {
        t.src_ = src;
        t.bk_ = bkColor & 0xFFFFFFu;
        t.kind_ = Kind::kToMono;
      }
    } else if (bpp <= 8) {
      for (ULONG i = 0; i < (1u << bpp); ++i) t.table_.push_back(dst.FromColor(src.ToColor(i)));
      t.kind_ = Kind::kTable;
    } else {
      t.src_ = src;
      t.dst_ = dst;
      t.kind_ = Kind::kColors;
    }
    return true;
  });
  return t;
}

ULONG Translation::operator()(ULONG pixel) const noexcept {
  switch (kind_) {
    case Kind::kIdentity: return pixel;
    case Kind::kTable: return pixel < table_.size() ? table_[pixel] : 0;
    case Kind::kXlate: {
      const ULONG v = XLATEOBJ_iXlate(pxlo_, pixel);
      return v == 0xFFFFFFFFu ? 0 : v;
    }
    case Kind::kColors: return dst_.FromColor(src_.ToColor(pixel));
    case Kind::kToMono: return src_.ToColor(pixel) == bk_ ? 1u : 0u;
  }
  return pixel;
}

}  // namespace velq::plat::raster
