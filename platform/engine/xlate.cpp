// Engine colour translations between two palettes: a table for indexed sources, a conversion per
// colour for RGB, BGR and bit-field sources.
#include <algorithm>
#include <bit>
#include <new>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {
namespace {

// Translates colours between two palettes, with 0x00BBGGRR as the common form in the middle.
// CreateXlateObject copies both palettes into one object and, for an indexed source, converts each
// entry into a table up front. XLATEOBJ_iXlate then answers from that table, returns a trivial
// colour masked, or runs ToRgb followed by FromRgb. Callers hold a pointer to the XLATEOBJ
// embedded in the larger object, so the entry points that take one go through XlateOf first, and
// DeleteXlateObject ends its life.
struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  std::array<ULONG, 3> masks{};
};

struct EngineXlate;
using XlateHeader = ObjectHeader<XLATEOBJ, EngineXlate>;

// The public pulXlate points into the storage of table, so table must not grow or be replaced once
// the object has been handed out.
struct EngineXlate {
  XlateHeader hdr{};
  Palette src;
  Palette dst;
  std::vector<ULONG> table;

  EngineXlate() {
    hdr.magic = kXlateMagic;
    // The header points back at its own object, so an EngineXlate must stay at one address; a copy
    // would still name the first object as owner.
    hdr.owner = this;
  }
};

EngineXlate* XlateOf(XLATEOBJ* pxlo) { return OwnerOf<EngineXlate>(pxlo, kXlateMagic); }

// The swap is its own inverse, so it serves both to and from BGR. The top byte is dropped:
// 0xFF112233 gives 0x00332211.
ULONG SwapRedBlue(ULONG c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// A channel of a bit-field colour scaled to 0-255.
ULONG ChannelToByte(ULONG c, ULONG mask) {
  const int shift = std::countr_zero(mask);
  const uint64_t max = mask >> shift;
  const uint64_t v = (c & mask) >> shift;
  // Rounded to nearest. With mask 0x7C00 the shift is 10 and max is 31, so a field of 16 gives (16
  // * 255 + 15) / 31 = 132. The 64-bit product leaves room for wide masks.
  return static_cast<ULONG>((v * 255 + max / 2) / max);
}

ULONG ByteToChannel(ULONG byte, ULONG mask) {
  const int shift = std::countr_zero(mask);
  const uint64_t max = mask >> shift;
  // Undoes ChannelToByte with rounding: 132 under mask 0x7C00 gives (132 * 31 + 127) / 255 = 16,
  // shifted up to 0x4000.
  return static_cast<ULONG>(((byte * max + 127) / 255) << shift) & mask;
}

// The colour 0x00BBGGRR of a source colour; indexed colours outside the palette give nothing.
bool ToRgb(const Palette& p, ULONG c, ULONG& rgb) {
  switch (p.mode) {
    case PAL_INDEXED:
      if (c >= p.colors.size()) return false;
      rgb = p.colors[c] & 0xFFFFFFu;
      return true;
    case PAL_BGR:
      rgb = SwapRedBlue(c);
      return true;
    case PAL_BITFIELDS:
      rgb = ChannelToByte(c, p.masks[0]) | (ChannelToByte(c, p.masks[1]) << 8) | (ChannelToByte(c, p.masks[2]) << 16);
      return true;
    default:
      rgb = c & 0xFFFFFFu;
      return true;
  }
}

// Smallest sum of squared channel differences. The strict comparison lets the lowest index win a
// tie, and an empty palette gives 0.
ULONG Nearest(const std::vector<ULONG>& colors, ULONG rgb) {
  ULONG best = 0;
  uint64_t bestDist = UINT64_MAX;
  for (size_t i = 0; i < colors.size(); ++i) {
    uint64_t dist = 0;
    for (int k = 0; k < 3; ++k) {
      const int64_t d = static_cast<int64_t>((colors[i] >> (8 * k)) & 0xFF) - static_cast<int64_t>((rgb >> (8 * k)) & 0xFF);
      dist += static_cast<uint64_t>(d * d);
    }
    if (dist < bestDist) {
      bestDist = dist;
      best = static_cast<ULONG>(i);
    }
  }
  return best;
}

ULONG FromRgb(const Palette& p, ULONG rgb) {
  switch (p.mode) {
    case PAL_INDEXED: return Nearest(p.colors, rgb);
    case PAL_BGR: return SwapRedBlue(rgb);
    case PAL_BITFIELDS:
      return ByteToChannel(rgb & 0xFF, p.masks[0]) | ByteToChannel((rgb >> 8) & 0xFF, p.masks[1]) |
             ByteToChannel((rgb >> 16) & 0xFF, p.masks[2]);
    default: return rgb;
  }
}

// Compares only the data the mode uses, so leftover colours or masks in an RGB or BGR palette do
// not make two palettes differ.
bool SamePalette(const Palette& a, const Palette& b) {
  return a.mode == b.mode && (a.mode != PAL_INDEXED || a.colors == b.colors) &&
         (a.mode != PAL_BITFIELDS || a.masks == b.masks);
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

XLATEOBJ* CreateXlateObject(HPALETTE hpalSrc, HPALETTE hpalDst) {
  return Guarded<XLATEOBJ*>(nullptr, [&]() -> XLATEOBJ* {
    auto src = FindPalette(hpalSrc), dst = FindPalette(hpalDst);
    if (!src || !dst) return Fail<XLATEOBJ*>(nullptr, ERROR_INVALID_HANDLE);
    if (src->mode == PAL_CMYK || dst->mode == PAL_CMYK) return Fail<XLATEOBJ*>(nullptr, ERROR_NOT_SUPPORTED);
    auto x = std::make_unique<EngineXlate>();
    // Copies, so later changes to either palette object do not reach this translation.
    x->src = Palette{src->mode, src->colors, src->masks};
    x->dst = Palette{dst->mode, dst->colors, dst->masks};
    XLATEOBJ& xo = x->hdr.obj;
    xo.iUniq = NextUniq();
    xo.iSrcType = static_cast<USHORT>(src->mode);
    xo.iDstType = static_cast<USHORT>(dst->mode);
    const bool trivial = SamePalette(x->src, x->dst);
    if (x->src.mode == PAL_INDEXED) {
      // Every source index translated; for identical palettes that is each index itself.
      for (size_t i = 0; i < x->src.colors.size(); ++i)
        x->table.push_back(trivial ? static_cast<ULONG>(i) : FromRgb(x->dst, x->src.colors[i] & 0xFFFFFFu));
      xo.cEntries = static_cast<ULONG>(x->table.size());
      // Taken only after the loop, because push_back may move the storage while the table grows.
      xo.pulXlate = x->table.data();
    }
    // An identical indexed pair is flagged trivial rather than as a table, although its table is
    // filled in as well.
    xo.flXlate = trivial ? XO_TRIVIAL : (x->src.mode == PAL_INDEXED ? XO_TABLE : 0u);
    return &x.release()->hdr.obj;
  });
}

void DeleteXlateObject(XLATEOBJ* pxlo) {
  if (EngineXlate* x = XlateOf(pxlo)) {
    x->hdr.magic = 0;
    delete x;
  }
}

}  // namespace velq::plat

PLATFORM_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  // A failed lookup of the object and an index past the table give the same 0xFFFFFFFF, but only
  // the first goes through Fail.
  EngineXlate* x = XlateOf(pxlo);
  if (!x) return Fail<ULONG>(0xFFFFFFFFu, ERROR_INVALID_PARAMETER);
  if (x->src.mode == PAL_INDEXED) return iColor < x->table.size() ? x->table[iColor] : 0xFFFFFFFFu;
  // A trivial translation keeps the colour's own bits only: 24 bits, or the three fields, so that
  // 0xFF000000 gives 0 as every other translation between these kinds does.
  if (pxlo->flXlate & XO_TRIVIAL)
    return x->src.mode == PAL_BITFIELDS ? iColor & (x->src.masks[0] | x->src.masks[1] | x->src.masks[2])
                                        : iColor & 0xFFFFFFu;
  ULONG rgb = 0;
  // The result can be ignored: ToRgb fails only for indexed sources, which have already returned
  // above.
  ToRgb(x->src, iColor, rgb);
  return FromRgb(x->dst, rgb);
}

PLATFORM_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  EngineXlate* x = XlateOf(pxlo);
  if (!x || iPal < XO_SRCPALETTE || iPal > XO_DESTBITFIELDS) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  // Each accepted selector other than the two source ones reads the destination palette.
  const Palette& p = (iPal == XO_SRCPALETTE || iPal == XO_SRCBITFIELDS) ? x->src : x->dst;
  if (iPal == XO_SRCBITFIELDS || iPal == XO_DESTBITFIELDS) {
    if (p.mode != PAL_BITFIELDS) return 0;
    if (!pPal) return 3;
    // Masks are delivered as all three or not at all, unlike colours, which are cut to the room
    // given.
    if (cPal < 3) return Fail<ULONG>(0, ERROR_INSUFFICIENT_BUFFER);
    std::copy(p.masks.begin(), p.masks.end(), pPal);
    return 3;
  }
  if (p.mode != PAL_INDEXED) return 0;
  const ULONG count = static_cast<ULONG>(p.colors.size());
  if (!pPal) return count;
  // A short buffer is no error: 16 slots for a 256-colour palette get the first 16 colours, and 16
  // is returned.
  const ULONG n = std::min(cPal, count);
  std::copy(p.colors.begin(), p.colors.begin() + n, pPal);
  return n;
}
