// The device's answers to the engine in DEVINFO: graphics capabilities, the default fonts, the
// dither format and the default palette.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"

namespace velq::pscore {

struct PDEV;

// Makes the PDEV's default palette (an RGB palette, replacing one it held) and copies the first
// min(cjDevInfo, sizeof(DEVINFO)) bytes of the record to the caller's buffer. FALSE, nothing
// copied, when the palette cannot be made.
BOOL FillDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* devinfo);

}  // namespace velq::pscore
