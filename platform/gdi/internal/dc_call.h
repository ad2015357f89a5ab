// The frame of an exported call on a DC: the handle looked up, the DC locked, no exception out.
#pragma once

#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

// Runs body(DeviceContext&) under the DC's lock; failValue with ERROR_INVALID_HANDLE for a handle
// that is no live DC.
template <typename R, typename F>
R WithDC(HDC hdc, R failValue, F&& body) noexcept {
  return Guarded<R>(failValue, [&]() -> R {
    auto dc = FindDC(hdc);
    if (!dc) return failValue;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (dc->deleting) return Fail<R>(failValue, ERROR_INVALID_HANDLE);
    return body(*dc);
  });
}

}  // namespace velq::plat::gdi
