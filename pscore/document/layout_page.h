// The page setup's placement of a logical page: the N-up cell of the sheet, the scale into it,
// the separator lines, rotation and mirroring, written as the procset's set_sm call.
#pragma once

#include "platform/base/types.h"

namespace velq::pscore {

struct PDEV;

// Where LayoutPage put the page (whole points), for the page setup and for tests.
struct PageLayout {
  INT iColumns;
  INT iRows;
  BOOL fNup;
  INT iColumn;
  INT iRow;
  INT iCellX;
  INT iCellY;
  INT iCellWidth;
  INT iCellHeight;
  INT iPageWidth;
  INT iPageLength;
  INT iRotation;
  INT iMirror;
  INT iFlip;
  INT iScaleNum;  // 0 when the page is not scaled into its cell
  INT iScaleDen;
};

// Works the placement out and writes it. A page or cell of no size is not scaled.
PageLayout LayoutPage(PDEV* pdev);

}  // namespace velq::pscore
