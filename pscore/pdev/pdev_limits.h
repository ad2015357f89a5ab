// The model's limits on the numbers a PDEV computes its page from: the device resolution, the
// scale and the custom paper. Values from the settings image (outside input) are brought inside
// them before anything divides or multiplies by them.
#pragma once

#include "model/modeldata.h"
#include "platform/base/types.h"

namespace velq::pscore {

struct PDEV;

// The largest settings image a PDEV takes.
constexpr INT kMaxDevmodeSize = 0x10000;

// The model's scale control offers 10 to 400 percent; dmScale is taken within that range.
constexpr INT kMinScale = 10;
constexpr INT kMaxScale = 400;
// Without any resolution in the model data, these bounds hold.
constexpr INT kMinResolution = 72;
constexpr INT kMaxResolution = 4800;

// The device resolution in dots per inch: 72 for EPS output (iOutputDestination 2); otherwise the
// mapped iResolution, brought within the lowest and highest resolutions the model names (its
// resolution map and its resolution table).
INT DeviceResolution(const PDEV* pdev);
// dmScale of the job copy within kMinScale .. kMaxScale.
INT DeviceScale(const PDEV* pdev);
// The custom paper size (paper-table units) within the model's custom limits (model data 41 and
// 42); both at least 1.
CUSTOMSIZE CustomPaperSize(const PDEV* pdev, INT width, INT length);

}  // namespace velq::pscore
