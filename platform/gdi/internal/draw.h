// What the drawing calls share: the device path they build, and the hand-over of a path or a
// brush rectangle to the device's hooks with the DC's pen, brush, mix and clip.
#pragma once

#include "platform/gdi/drawing.h"
#include "platform/gdi/internal/mapping.h"

namespace velq::plat::gdi {

// The most points one drawing call takes.
constexpr size_t kMaxDrawPoints = kMaxCallPoints;

// True when the DC reaches a driver; an IC answers false with ERROR_INVALID_FUNCTION.
bool CanDraw(const DeviceContext& dc);

// The mix of the DC: the ROP2, and for the background the ROP2 again when it is opaque, R2_NOP
// when it is transparent.
MIX MixOf(const DcAttributes& a);
// The DDI brush of a GDI brush on the DC's PDEV; nullptr for none (a null brush) with the last
// error left alone, or on failure with it set (failed then true).
BRUSHOBJ* DdiBrush(DeviceContext& dc, const std::shared_ptr<BrushObject>& b, bool* failed);

// An engine path, deleted with the holder.
class DevicePath {
 public:
  DevicePath() : ppo_(CreatePathObject()) {}
  ~DevicePath() {
    if (ppo_) EngDeletePath(ppo_);
  }
  DevicePath(const DevicePath&) = delete;
  DevicePath& operator=(const DevicePath&) = delete;
  PATHOBJ* get() const { return ppo_; }
  explicit operator bool() const { return ppo_ != nullptr; }

 private:
  PATHOBJ* ppo_;
};

// Logical points into 28.4 device points; false with ERROR_INVALID_PARAMETER when one leaves the
// device range.
bool MapToFix(const Matrix& m, const POINT* ppt, size_t c, std::vector<POINTFIX>* out);

// Strokes (with the DC's pen) and/or fills (with its brush) a device path. A null pen or brush
// leaves its part out; neither: TRUE with nothing drawn.
BOOL DrawPath(DeviceContext& dc, PATHOBJ* ppo, bool stroke, bool fill);

// A DrvBitBlt without a source over a device rectangle (right and bottom exclusive, any corner
// order) with a brush (nullptr or a null brush when rop3 does not use one) and rop3 * 0x101.
BOOL BrushBlt(DeviceContext& dc, RECTL rcl, const std::shared_ptr<BrushObject>& brush, ULONG rop3);

// The same drawing on a memory DC, by the raster core into its bitmap (memory_draw.cpp).
BOOL MemoryDrawPath(DeviceContext& dc, PATHOBJ* ppo, const PenObject* pen, const std::shared_ptr<BrushObject>& brush);
BOOL MemoryBrushBlt(DeviceContext& dc, const RECTL& rcl, const std::shared_ptr<BrushObject>& brush, ULONG rop3);

// The device rectangle of a logical one (the bounds of its mapped corners); false with
// ERROR_INVALID_PARAMETER outside the device range.
bool MapRect(const Matrix& m, LONG left, LONG top, LONG right, LONG bottom, RECTL* out);

}  // namespace velq::plat::gdi
