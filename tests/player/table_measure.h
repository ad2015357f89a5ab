// The tests' measurer of the page tables: the family-A driver's sizes from its table, looked up
// by paper, orientation and resolution; a DEVMODE the table does not hold cannot be measured.
#pragma once

#include "player/page_tables.h"
#include "tests/player/paper_metrics_table.h"

namespace velq::test {

inline BOOL TableMeasure(player::PlayerGlobals*, const DEVMODEW* dm, player::PaperMetrics* out, void*) {
  for (const PaperMetricsRow& r : kFamilyAPaperMetrics) {
    if (r.paper != dm->dmPaperSize || r.orientation != dm->dmOrientation || r.resolution != dm->dmYResolution) continue;
    *out = {r.horzRes, r.vertRes, r.physWidth, r.physHeight, r.offsetX, r.offsetY, r.logPixelsX, r.logPixelsY};
    return TRUE;
  }
  return FALSE;
}

}  // namespace velq::test
