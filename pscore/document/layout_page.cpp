// The placement of a logical page on its sheet, in whole points of the sheet (the oriented area);
// one page on the imageable area keeps the fractions of a point of its figures.
#include "pscore/document/layout_page.h"

#include <cstdint>
#include <utility>

#include "model/setting_ids.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

INT Points(LONG value) { return static_cast<INT>(value >> 8); }

INT Rounded(int64_t value, int64_t num, int64_t den) { return static_cast<INT>((value * num + den / 2) / den); }

void WriteSeparatorLines(PDEV* pdev, const PageLayout& l, INT x, INT y, INT width, INT height) {
  CoreOutput& out = pdev->out;
  WriteString(out, "gs 0.0 setgray 0.1 sl ", kModePostScript);
  WriteString(out, "n\n", kModePostScript);
  const INT cw = l.iCellWidth, ch = l.iCellHeight;
  for (INT i = 0; i <= l.iColumns; ++i) WritePrintf(out, "%d %d M %d %d rlt\n", x + i * cw, y, 0, height);
  for (INT j = 0; j <= l.iRows; ++j) WritePrintf(out, "%d %d M %d %d rlt\n", x, y + j * ch, width, 0);
  WriteString(out, "cp\n", kModePostScript);
  WriteString(out, " s gr\n", kModePostScript);
}

}  // namespace

PageLayout LayoutPage(PDEV* pdev) {
  PageLayout l{};
  CoreOutput& out = pdev->out;
  const bool landscape = Get(pdev, setting::iOrientation) != 0;
  INT rotation = Get(pdev, setting::wRotation);
  INT mirror = Get(pdev, setting::fMirror) != 0 ? 1 : 0;
  GetNupLayout(Settings(pdev), pdev->fNupByModel, &l.iColumns, &l.iRows);
  INT n = pdev->fNupByModel ? 1 : Get(pdev, setting::iMultiImage);
  if (n < 1) n = 1;
  const ImageableArea& o = pdev->orientedArea;
  const INT x = Points(o.lLeft), y = Points(o.lTop);
  const INT width = Points(o.lImageableWidth), height = Points(o.lImageableLength);
  const bool epsPrinting = (out.dwJobFlags & kJobEpsPrinting) != 0;
  const bool epsOutput = Get(pdev, setting::iOutputDestination) == 2;
  l.fNup = !(l.iColumns * l.iRows == 1 || l.iColumns == 0 || l.iRows == 0 || epsPrinting || epsOutput ||
             Get(pdev, setting::iMacroMode) == 1);
  if (!l.fNup) {
    if (epsPrinting || epsOutput) {
      l.iCellWidth = Points(o.lPaperWidth);
      l.iCellHeight = Points(o.lPaperLength);
    } else {
      l.iCellX = x;
      l.iCellY = y;
      l.iCellWidth = width;
      l.iCellHeight = height;
    }
    l.iPageWidth = l.iCellWidth;
    l.iPageLength = l.iCellHeight;
    l.iFlip = landscape ? 1 : 0;
  } else {
    l.iPageWidth = width;
    l.iPageLength = height;
    const INT cw = width / l.iColumns, ch = height / l.iRows;
    l.iCellWidth = cw;
    l.iCellHeight = ch;
    const INT slot = ((pdev->counters.iNupSlot % n) + n) % n;
    const INT sheetOrientation = pdev->counters.iSheetOrientation;
    if ((sheetOrientation == 0 && cw > ch) || (sheetOrientation != 0 && cw <= ch)) {
      l.iRow = slot % l.iRows;
      l.iColumn = slot / l.iRows;
    } else {
      l.iColumn = slot % l.iColumns;
      l.iRow = l.iRows - slot / l.iColumns - 1;
    }
    l.iCellX = x + l.iColumn * cw;
    l.iCellY = y + l.iRow * ch;
    if (cw > ch) {
      std::swap(l.iPageWidth, l.iPageLength);
      l.iFlip = landscape ? 0 : 1;
    } else {
      l.iFlip = landscape ? 1 : 0;
    }
    // The page shrinks into its cell by the tighter of the two directions (a page of no size
    // stays as it is).
    if ((cw < l.iPageWidth || ch < l.iPageLength) && l.iPageWidth > 0 && l.iPageLength > 0) {
      const int64_t pw = l.iPageWidth, pl = l.iPageLength;
      const bool byWidth = (int64_t{cw} * 1000 + pw / 2) / pw < (int64_t{ch} * 1000 + pl / 2) / pl;
      l.iScaleNum = byWidth ? cw : ch;
      l.iScaleDen = byWidth ? l.iPageWidth : l.iPageLength;
      l.iPageWidth = Rounded(pw, l.iScaleNum, l.iScaleDen);
      l.iPageLength = Rounded(pl, l.iScaleNum, l.iScaleDen);
    }
    if (Get(pdev, setting::fMultiSeparatorLines) != 0 && slot == 0) WriteSeparatorLines(pdev, l, x, y, width, height);
    if (landscape && sheetOrientation == 0) {
      rotation += 180;
      if (rotation >= 360) rotation -= 360;
    }
  }
  if (rotation == 90) {
    rotation = 270;
  } else if (rotation == 270) {
    rotation = 90;
  }
  if (epsPrinting) {
    if (l.iFlip != 0) {
      mirror = 1 - mirror;
    } else {
      WritePrintf(out, "0 %d", l.iCellHeight);
      WriteString(out, " translate 1 -1 scale\n", kModePostScript);
    }
  }
  if (l.fNup) {
    WritePrintf(out, "%d %d %d %d B clip n\n", l.iCellWidth, l.iCellHeight, l.iColumn * l.iCellWidth,
                l.iRow * l.iCellHeight);
  }
  l.iRotation = rotation;
  l.iMirror = mirror;
  if (!l.fNup && !epsPrinting && !epsOutput) {
    // One page on the imageable area: its figures keep their fractions of a point, so that the
    // device's origin lands where the device's offsets (in pixels from the same 24.8 figures) say,
    // not up to a point away from it (the page is placed from the paper's bottom edge, so the
    // truncated top offset and length would both move it down).
    WritePrintf(out, "%d %d %d %d %d %f %f %f %f %f %f set_sm\n", Get(pdev, setting::iScalePosition),
                Get(pdev, setting::iScale), rotation, mirror, l.iFlip, o.lLeft, o.lTop, o.lImageableWidth,
                o.lImageableLength, o.lImageableWidth, o.lImageableLength);
  } else {
    WritePrintf(out, "%d %d %d %d %d %d %d %d %d %d %d set_sm\n", Get(pdev, setting::iScalePosition),
                Get(pdev, setting::iScale), rotation, mirror, l.iFlip, l.iCellX, l.iCellY, l.iCellWidth,
                l.iCellHeight, l.iPageWidth, l.iPageLength);
  }
  if (l.fNup && l.iScaleNum != 0) {
    WritePrintf(out, "/nup_scale %d %d div def\n", l.iScaleNum, l.iScaleDen);
    WriteString(out, "nup_scale dup scale\n", kModePostScript);
  }
  WritePrintf(out, "%d %d div dup scale snpx\n", 72, UnitResolution(pdev));
  return l;
}

}  // namespace velq::pscore
