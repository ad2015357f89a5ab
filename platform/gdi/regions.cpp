// Region objects: made from rectangles, combined, moved and measured.
#include <algorithm>

#include "platform/gdi/internal/region_object.h"

namespace velq::plat::gdi {

namespace {

// Builds the region before it gets a handle, so a rectangle that SetRect refuses leaves no entry
// in the object table.
HRGN NewRectRegion(LONG left, LONG top, LONG right, LONG bottom) {
  return Guarded<HRGN>(nullptr, [&]() -> HRGN {
    auto obj = std::make_shared<RegionObject>();
    // Sorts each axis by itself: corners (10, 20) and (4, 5) give left 4, top 5, right 10, bottom
    // 20.
    const RECTL r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (!obj->rgn.SetRect(r)) return nullptr;
    return static_cast<HRGN>(InsertObject(obj));
  });
}

}  // namespace

// One lock serves all region objects, so CombineRgn can use one region as both source and
// destination without locking twice or ordering locks. It is not recursive: a holder must not take
// it again.
std::mutex& RegionLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<RegionObject> FindRegion(HRGN h) {
  auto obj = FindObject(h);
  if (!obj) return nullptr;
  // The type check is what makes the downcast below valid.
  if (obj->type != OBJ_REGION) return Fail<std::shared_ptr<RegionObject>>(nullptr, ERROR_INVALID_HANDLE);
  return std::static_pointer_cast<RegionObject>(obj);
}

RECTL SurfaceRect(const DeviceContext& dc) {
  if (dc.pdev.pso) return RECTL{0, 0, dc.pdev.pso->sizlBitmap.cx, dc.pdev.pso->sizlBitmap.cy};
  // Clamps while still unsigned; a large ULONG cast directly to LONG could turn negative.
  auto clampRes = [](ULONG v) { return static_cast<LONG>(std::min<ULONG>(v, kMaxDeviceCoord)); };
  return RECTL{0, 0, clampRes(dc.pdev.gdi.ulHorzRes), clampRes(dc.pdev.gdi.ulVertRes)};
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRectRegion(left, top, right, bottom);
}

PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* prc) {
  if (!prc) return Fail<HRGN>(nullptr, ERROR_INVALID_PARAMETER);
  return NewRectRegion(prc->left, prc->top, prc->right, prc->bottom);
}

PLATFORM_API int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int mode) {
  return Guarded<int>(ERROR, [&]() -> int {
    if (mode < RGN_AND || mode > RGN_COPY) return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
    auto dst = FindRegion(hrgnDst);
    auto a = dst ? FindRegion(hrgnSrc1) : nullptr;
    // RGN_COPY never looks up the second source, so that handle may be null; b repeats a just to
    // pass the check below.
    auto b = mode == RGN_COPY ? a : a ? FindRegion(hrgnSrc2) : nullptr;
    if (!dst || !a || !b) return ERROR;
    std::lock_guard<std::mutex> lock(RegionLock());
    return dst->rgn.Combine(a->rgn, b->rgn, mode);
  });
}

PLATFORM_API int OffsetRgn(HRGN hrgn, int x, int y) {
  return Guarded<int>(ERROR, [&]() -> int {
    auto r = FindRegion(hrgn);
    if (!r) return ERROR;
    std::lock_guard<std::mutex> lock(RegionLock());
    return r->rgn.Offset(x, y);
  });
}

PLATFORM_API int GetRgnBox(HRGN hrgn, LPRECT prc) {
  return Guarded<int>(ERROR, [&]() -> int {
    if (!prc) return Fail<int>(ERROR, ERROR_INVALID_PARAMETER);
    auto r = FindRegion(hrgn);
    if (!r) return ERROR;
    std::lock_guard<std::mutex> lock(RegionLock());
    // Bounds and kind are read under one lock, so both describe the same state of the region.
    const RECTL b = r->rgn.Bounds();
    *prc = RECT{b.left, b.top, b.right, b.bottom};
    return r->rgn.Kind();
  });
}
