// The GDI object behind an HRGN, and the DC's clip as the drawing calls see it.
#pragma once

#include <mutex>

#include "platform/gdi/internal/device_context.h"
#include "platform/gdi/internal/gdi_object.h"
#include "platform/gdi/regions.h"

namespace velq::plat::gdi {

struct RegionObject : GdiObject {
  Region rgn;
  RegionObject() { type = OBJ_REGION; }
};

// Held while a region object is read or changed (one lock for all: a call may name three).
std::mutex& RegionLock();

// The live region object of a handle, or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<RegionObject> FindRegion(HRGN h);

// The DC's surface in device units (its size from the GDIINFO when there is no surface).
RECTL SurfaceRect(const DeviceContext& dc);

}  // namespace velq::plat::gdi
