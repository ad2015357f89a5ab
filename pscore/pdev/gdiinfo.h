// The device's answers to the engine in GDIINFO: sizes, resolutions, offsets and halftone data
// of the job's page.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"

namespace velq::pscore {

struct PDEV;

// The halftone pattern size for the smaller of two resolutions: 15 from 2400 dpi, 13 from 1800,
// 11 from 1200, 9 from 900, 7 from 400, 5 from 180, else 3; 2 less with the flag.
ULONG PickDefaultHTPatSize(ULONG xResolution, ULONG yResolution, BOOL smaller);

// The whole record for the PDEV's page.
GDIINFO BuildGdiInfo(const PDEV* pdev);
// Copies the first min(cjCaps, sizeof(GDIINFO)) bytes of it to the caller's buffer.
void FillGdiInfo(const PDEV* pdev, ULONG cjCaps, void* caps);

}  // namespace velq::pscore
