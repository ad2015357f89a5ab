// Device surfaces, their association with a device and its hooks, and surface erasing.
#include <algorithm>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {

// The handle table knows only the broad Gdi kind; the cast turns away handles of that kind that
// are not surfaces, and the result is then null.
std::shared_ptr<EngineSurface> FindSurface(HSURF hsurf) {
  return std::dynamic_pointer_cast<EngineSurface>(HandleTable::Instance().Lookup(hsurf, KindMask(HandleKind::Gdi)));
}

namespace {

// The hook bit of a drawing call, or 0 for calls that every device gets without hooking.
FLONG HookBitOf(ULONG iFunc) {
  switch (iFunc) {
    case INDEX_DrvBitBlt: return HOOK_BITBLT;
    case INDEX_DrvStretchBlt: return HOOK_STRETCHBLT;
    case INDEX_DrvPlgBlt: return HOOK_PLGBLT;
    case INDEX_DrvTextOut: return HOOK_TEXTOUT;
    case INDEX_DrvPaint: return HOOK_PAINT;
    case INDEX_DrvStrokePath: return HOOK_STROKEPATH;
    case INDEX_DrvFillPath: return HOOK_FILLPATH;
    case INDEX_DrvStrokeAndFillPath: return HOOK_STROKEANDFILLPATH;
    case INDEX_DrvLineTo: return HOOK_LINETO;
    case INDEX_DrvCopyBits: return HOOK_COPYBITS;
    case INDEX_DrvMovePanning: return HOOK_MOVEPANNING;
    case INDEX_DrvSynchronize: return HOOK_SYNCHRONIZE;
    case INDEX_DrvStretchBltROP: return HOOK_STRETCHBLTROP;
    case INDEX_DrvTransparentBlt: return HOOK_TRANSPARENTBLT;
    case INDEX_DrvAlphaBlend: return HOOK_ALPHABLEND;
    case INDEX_DrvGradientFill: return HOOK_GRADIENTFILL;
    // EngineSurfaceFunction reads 0 as "no hook needed", so an index missing from this list is
    // passed to the device whatever its hooks are.
    default: return 0;
  }
}

// The engine record of an engine-made SURFOBJ, or nullptr for any other SURFOBJ.
std::shared_ptr<EngineSurface> SurfaceOf(const SURFOBJ* pso) {
  if (!pso) return nullptr;
  auto surf = FindSurface(pso->hsurf);
  // The handle alone is not enough: a SURFOBJ that merely carries the same hsurf, such as a copy,
  // is not the engine's own record, so the addresses must match too.
  return (surf && &surf->so == pso) ? surf : nullptr;
}

// Fills pixels [left, right) of one row. It does no clipping, so the caller must pass columns that
// lie within the row.
void PutBits(BYTE* row, ULONG format, LONG left, LONG right, ULONG color) {
  switch (format) {
    case BMF_1BPP:
      for (LONG x = left; x < right; ++x) {
        // The leftmost pixel is the highest bit: x = 10 lands in byte 1 with mask 0x80 >> 2 =
        // 0x20. The other seven bits are kept.
        BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
        row[x >> 3] = (color & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      }
      break;
    case BMF_4BPP:
      for (LONG x = left; x < right; ++x) {
        BYTE& b = row[x >> 1];
        // Two pixels share a byte, the even column in the high half and the odd one in the low
        // half; the neighbour's half is kept.
        b = (x & 1) ? static_cast<BYTE>((b & 0xF0u) | (color & 0x0Fu))
                    : static_cast<BYTE>((b & 0x0Fu) | ((color & 0x0Fu) << 4));
      }
      break;
    case BMF_8BPP:
      std::fill(row + left, row + right, static_cast<BYTE>(color));
      break;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: {
      // The colour is stored low byte first, so 0x123456 at 24 bits becomes 56 34 12. Bytes are
      // written singly, which needs no alignment for the three-byte pixels.
      const int bytes = format == BMF_16BPP ? 2 : format == BMF_24BPP ? 3 : 4;
      for (LONG x = left; x < right; ++x)
        for (int k = 0; k < bytes; ++k) row[x * bytes + k] = static_cast<BYTE>(color >> (8 * k));
      break;
    }
    default:
      break;
  }
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

PLATFORM_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  return Guarded<HSURF>(nullptr, [&]() -> HSURF {
    // The range takes in the run-length formats as well, and a width or height of zero is allowed.
    if (iFormatCompat < BMF_1BPP || iFormatCompat > BMF_8RLE || sizl.cx < 0 || sizl.cy < 0)
      return Fail<HSURF>(nullptr, ERROR_INVALID_PARAMETER);
    auto surf = std::make_shared<EngineSurface>();
    // Inserted before the fields are filled because the handle has to be written into so.hsurf,
    // which SurfaceOf later uses to find the record again.
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Gdi, surf);
    if (!h) return Fail<HSURF>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    SURFOBJ& so = surf->so;
    so.dhsurf = dhsurf;
    so.hsurf = reinterpret_cast<HSURF>(h);
    so.sizlBitmap = sizl;
    so.iUniq = NextUniq();
    so.iBitmapFormat = iFormatCompat;
    so.iType = STYPE_DEVICE;
    return so.hsurf;
  });
}

PLATFORM_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  auto surf = FindSurface(hsurf);
  auto dev = FindDevice(hdev);
  if (!surf || !dev) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  surf->device = dev;
  surf->so.hdev = hdev;
  surf->so.dhpdev = dev->dhpdev.load();
  // Bits outside HOOK_FLAGS are dropped. A second call replaces the earlier device and hooks
  // instead of adding to them.
  surf->hooks.store(flHooks & HOOK_FLAGS);
  return TRUE;
}

PLATFORM_API BOOL EngDeleteSurface(HSURF hsurf) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Checked first so that a Gdi handle of another type is refused and not removed. Remove is
    // tested as well, since another thread may delete the surface in between.
    if (!FindSurface(hsurf)) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    auto obj = HandleTable::Instance().Remove(hsurf, KindMask(HandleKind::Gdi));
    return obj ? TRUE : Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  });
}

PLATFORM_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!pso || !prcl) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // These types report success with no pixel written here; only STYPE_BITMAP goes on to the fill.
  if (pso->iType == STYPE_DEVICE || pso->iType == STYPE_DEVBITMAP) return TRUE;
  if (pso->iType != STYPE_BITMAP || !pso->pvScan0 || pso->iBitmapFormat < BMF_1BPP ||
      pso->iBitmapFormat > BMF_32BPP)
    return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // Clipping to the bitmap keeps PutBits inside the row. A rectangle that is empty or wholly
  // outside draws nothing and still returns TRUE.
  const LONG left = std::max<LONG>(prcl->left, 0), right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
  const LONG top = std::max<LONG>(prcl->top, 0), bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
  for (LONG y = top; y < bottom && left < right; ++y) {
    // lDelta may be negative for bottom-up bitmaps: with -64, row 3 starts 192 bytes before
    // pvScan0. The product is formed in ptrdiff_t so that large bitmaps do not overflow a LONG.
    BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
    PutBits(row, pso->iBitmapFormat, left, right, iColor);
  }
  return TRUE;
}

namespace velq::plat {

// The pointer does not keep the surface alive; it is good only while something else, such as the
// handle table, still holds the record.
SURFOBJ* EngineSurfaceObject(HSURF hsurf) {
  auto surf = FindSurface(hsurf);
  return surf ? &surf->so : nullptr;
}

FLONG EngineSurfaceHooks(HSURF hsurf) {
  auto surf = FindSurface(hsurf);
  return surf ? surf->hooks.load() : 0;
}

PFN EngineSurfaceFunction(const SURFOBJ* pso, ULONG iFunc) {
  auto surf = SurfaceOf(pso);
  // The bound on iFunc guards the index into fns below.
  if (!surf || !surf->device || iFunc >= INDEX_LAST) return nullptr;
  FLONG bit = HookBitOf(iFunc);
  if (bit != 0 && (surf->hooks.load() & bit) == 0) return nullptr;
  return surf->device->fns[iFunc];
}

}  // namespace velq::plat
