// The three blit hooks: each call becomes one record 28.
#include "finishing/core/jf_blit.h"

namespace velq::finishing {
namespace {

// Adapts three differently shaped drawing hooks to one JfBlit and hands it to WriteBlitRecord.
// BitBlt and CopyBits supply only a source point, so their source rectangle is built from that
// point and the destination's size, while StretchBlt passes its own rectangle on. BitBlt and
// StretchBlt ask for just the used part of the source bitmap, CopyBits for the whole of it.
constexpr ROP4 kRopSourceCopy = 0xCCCC, kRopMasked = 0xCCAA;

// The source rectangle of a source point and the destination's size, in 64 bits and held to
// the range of a LONG.
RECTL SourceRect(const POINTL& p, const RECTL& d) {
  auto clamp = [](int64_t v) {
    return static_cast<LONG>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : v);
  };
  // A point at x = 10 and a destination from 100 to 150 give a right edge of 60. Near the limit, x
  // = 0x7FFFFFF0 with width 100 stops at 0x7FFFFFFF instead of wrapping negative.
  return RECTL{p.x, p.y, clamp(int64_t{p.x} + (int64_t{d.right} - d.left)),
               clamp(int64_t{p.y} + (int64_t{d.bottom} - d.top))};
}

}  // namespace

BOOL RecordBitBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  RECTL src{};
  // A bitmap source without its point or destination leaves the rectangle null, which
  // WriteBlitRecord refuses with ERROR_INVALID_PARAMETER.
  const bool withSource = psoSrc != nullptr && pptlSrc != nullptr && prclDst != nullptr;
  if (withSource) src = SourceRect(*pptlSrc, *prclDst);
  // The JfBlit points at the local src, which works because the record is written before this call
  // returns.
  return WriteBlitRecord(JfBlit{2, pso, psoSrc, psoMask, pco, pxlo, nullptr, prclDst, withSource ? &src : nullptr,
                                pptlMask, pbo, rop4, 0, TRUE});
}

BOOL RecordStretchBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL*, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  // This hook gets no raster operation, so one is chosen by the presence of a mask.
  return WriteBlitRecord(JfBlit{3, pso, psoSrc, psoMask, pco, pxlo, pca, prclDst, prclSrc, pptlMask, nullptr,
                                psoMask != nullptr ? kRopMasked : kRopSourceCopy, iMode, TRUE});
}

BOOL RecordCopyBits(SURFOBJ* pso, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  RECTL src{};
  const bool withSource = psoSrc != nullptr && pptlSrc != nullptr && prclDst != nullptr;
  if (withSource) src = SourceRect(*pptlSrc, *prclDst);
  // With fPartial false the source coordinates stay relative to the whole bitmap and are not
  // rebased.
  return WriteBlitRecord(JfBlit{1, pso, psoSrc, nullptr, pco, pxlo, nullptr, prclDst, withSource ? &src : nullptr,
                                nullptr, nullptr, kRopSourceCopy, 0, FALSE});
}

}  // namespace velq::finishing
