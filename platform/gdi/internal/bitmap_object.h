// Bitmap objects behind HBITMAP handles, the memory DCs they are selected into, and what a blit
// source is made of.
#pragma once

#include <memory>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/internal/device_context.h"
#include "platform/raster/raster.h"

namespace velq::plat::gdi {

struct BitmapObject : GdiObject {
  std::unique_ptr<raster::Bitmap> bm;
  DeviceContext* selectedIn = nullptr;  // the memory DC that has it selected (under g_selectLock)

  BitmapObject() { type = OBJ_BITMAP; }
  bool Mono() const { return bm->format() == BMF_1BPP; }
};

// A bitmap object of the layout, or nullptr with the last error.
std::shared_ptr<BitmapObject> MakeBitmap(const raster::BitmapDesc& desc);

// SelectObject of a bitmap: into a memory DC only, and into one at a time.
HGDIOBJ SelectBitmap(DeviceContext& dc, const std::shared_ptr<GdiObject>& obj);

// The bitmap object of a handle, or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<BitmapObject> FindBitmap(HBITMAP hbm);

// A colour 0x00BBGGRR through the nearer of black (0) and white (1).
inline ULONG NearerOfBlackAndWhite(ULONG c) {
  const ULONG sum = (c & 0xFFu) + ((c >> 8) & 0xFFu) + ((c >> 16) & 0xFFu);
  return sum * 2 > 765 ? 1u : 0u;
}

// The GetObjectW record of a bitmap.
BITMAP BitmapRecord(const BitmapObject& b);

}  // namespace velq::plat::gdi
