// The sizes the family-A driver answers for every paper, orientation and resolution its models
// offer, as its information context reports them (HORZRES, VERTRES, PHYSICALWIDTH/HEIGHT,
// PHYSICALOFFSETX/Y, LOGPIXELSX/Y). Taken once from the real driver; player_paper_table reads the
// driver again for every row, so the table cannot drift from it.
#pragma once

#include <cstdint>

namespace velq::test {

struct PaperMetricsRow {
  int16_t paper, orientation, resolution;  // dmPaperSize, dmOrientation, dmYResolution
  int32_t horzRes, vertRes, physWidth, physHeight, offsetX, offsetY, logPixelsX, logPixelsY;
};

inline constexpr PaperMetricsRow kFamilyAPaperMetrics[] = {
#include "tests/player/paper_metrics_rows.inc"
};

}  // namespace velq::test
