// The clip object one drawing call hands to the device: the DC's clip within the surface, seen
// through the call's bounds (the device rectangle its drawing can touch, pen extent included).
#pragma once

#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

class CallClip {
 public:
  // bounds: device pixels, right and bottom exclusive, corners in order.
  CallClip(DeviceContext& dc, const RECTL& bounds);
  ~CallClip();
  CallClip(const CallClip&) = delete;
  CallClip& operator=(const CallClip&) = delete;

  // Nothing of the call is visible: the caller succeeds without a device call.
  bool Empty() const { return empty_; }
  // The clip object could not be made (last error set): the caller fails.
  bool Failed() const { return !empty_ && !pco_; }
  CLIPOBJ* get() const { return pco_; }
  // The call's bounds cut to what is visible (valid when not Empty).
  const RECTL& Visible() const { return visible_; }

 private:
  CLIPOBJ* pco_ = nullptr;
  RECTL visible_{};
  bool empty_ = false;
};

}  // namespace velq::plat::gdi
