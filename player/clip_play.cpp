// The clip list of a drawing record: it narrows the logical page's clip region (hrgnClip), which
// the record's clean-up selects again.
#include <algorithm>

#include "finishing/journal/le.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/paths.h"
#include "player/geometry.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr DWORD kTurned = 0x1, kTurned180 = 0x4;

// A logical rectangle as the device sees it: turned with the page, mapped, normalised, and on a
// page turned by 180 degrees one unit smaller on each side.
RECT DeviceRect(PlayerGlobals* g, RECT r) {
  // The turn works on logical coordinates and therefore comes before LPtoDP. Clip regions are in
  // device units, which is why the mapping is done here.
  if ((g->dwPageFlags & kTurned) != 0) r = RotateRectC(g, r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LPtoDP(g->hdc, corners, 2);
  // Turning or mapping can swap the corners: (50,80) and (10,20) become 10,20,50,80. On a page
  // turned by 180 degrees the result is 11,21,49,79.
  RECT d{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
         std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  if ((g->dwPageFlags & kTurned180) != 0) {
    d.left += 1;
    d.top += 1;
    d.right -= 1;
    d.bottom -= 1;
  }
  return d;
}

}  // namespace

int32_t jfReadRectList(PlayerGlobals* g, Bytes bytes, std::vector<RECT>& out, uint32_t count) {
  out.clear();
  // The product is taken in 64 bits. At 16 bytes a rectangle, a count of 0x10000001 would wrap to
  // 16 in 32 bits and pass.
  if (uint64_t{count} * layout::kRectSize > bytes.size())
    return Fail(g, 1, "clip.count: " + std::to_string(count) + " rectangles exceed the record");
  try {
    out.reserve(count);
  } catch (const std::bad_alloc&) {
    return Fail(g, 1, "memory: the clip rectangles");
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes.data() + uint64_t{i} * layout::kRectSize;
    out.push_back({LeI32(p), LeI32(p + 4), LeI32(p + 8), LeI32(p + 12)});
  }
  return g->iError;
}

// Returns the union, which the caller must delete. The result is null for an empty list or if the
// first region cannot be made; a later failure ends the loop with what has been joined so far.
HRGN ConstructRegion(const std::vector<RECT>& rects) {
  HRGN region = nullptr;
  for (const RECT& r : rects) {
    HRGN one = CreateRectRgnIndirect(&r);
    if (one == nullptr) break;
    if (region == nullptr) {
      region = one;
      continue;
    }
    const int kind = CombineRgn(region, region, one, RGN_OR);
    DeleteObject(static_cast<HGDIOBJ>(one));
    if (kind == ERROR) break;
  }
  return region;
}

// Rectangles are joined and then cut by the page's clip, while a path is intersected inside the
// DC. hrgnClip itself is not changed.
int32_t jfReadClippingList(PlayerGlobals* g, const Clip& clip) {
  switch (clip.kind) {
    case kClipRect:
    case kClipRects: {
      std::vector<RECT> rects;
      if (clip.kind == kClipRect) {
        rects.push_back({clip.rect.left, clip.rect.top, clip.rect.right, clip.rect.bottom});
      } else if (jfReadRectList(g, clip.rects, rects, clip.count) != 0) {
        return g->iError;
      }
      for (RECT& r : rects) r = DeviceRect(g, r);
      HRGN region = ConstructRegion(rects);
      if (region != nullptr && g->hrgnClip != nullptr &&
          CombineRgn(region, region, static_cast<HRGN>(g->hrgnClip), RGN_AND) == ERROR) {
        DeleteObject(static_cast<HGDIOBJ>(region));
        region = nullptr;
      }
      // Without a usable region the page's own clip applies. SelectClipRgn works on a copy, so the
      // region can be deleted at once.
      SelectClipRgn(g->hdc, region != nullptr ? region : static_cast<HRGN>(g->hrgnClip));
      if (region != nullptr) DeleteObject(static_cast<HGDIOBJ>(region));
      return g->iError;
    }
    case kClipPath: {
      // The path is later combined with whatever clip is current, so the page's clip has to be
      // selected first.
      SelectClipRgn(g->hdc, static_cast<HRGN>(g->hrgnClip));
      // SelectClipPath uses the polygon fill mode to decide what lies inside the path. A result of
      // 0 means the call failed and there is no mode to put back.
      const int mode = SetPolyFillMode(g->hdc, ALTERNATE);
      jfReadPathRecord(g, clip.path);
      if (mode != 0) SetPolyFillMode(g->hdc, mode);
      return g->iError;
    }
    default:
      return g->iError;  // kind 0: the page's clip alone
  }
}

int32_t jfReadPathRecord(PlayerGlobals* g, const PathData& path) {
  if (jfReadPathRecordSub(g, path, FALSE) != 0) return g->iError;
  // RGN_AND keeps the path within the clip already selected.
  if (!SelectClipPath(g->hdc, RGN_AND)) return Fail(g, 1, "clip.path: SelectClipPath failed");
  return g->iError;
}

}  // namespace velq::player
