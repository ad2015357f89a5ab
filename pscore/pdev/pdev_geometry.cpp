// The page geometry of a PDEV: the paper entry of the job, the custom paper, edge to edge, and the
// imageable areas in 24.8 points. Every product is formed in 64 bits and saturated.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "model/setting_ids.h"
#include "platform/base/devmode.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pdev/pdev_limits.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Turns the job's paper choice into page areas. PaperGeometryOf picks a geometry in paper-table
// units from the model's table, its callback or the custom size, and ComputePageGeometry stores
// that in the header and converts it to 1/256 point for imageableArea and orientedArea.
// PointsToDevice and PointsToMicrons take such point values on to other units.
constexpr SHORT kCustomPaperCode = 256;
constexpr int64_t kPointsPerInch256 = 72 * 256;  // 18432

LONG Saturate(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

template <typename T>
const T* Field(const _MCB* mcb, INT index) {
  return static_cast<const T*>(CoreModelTable(mcb, index));
}

// The first entry with the code wins. *first receives the head of any usable table, found or not,
// so that the caller has a fallback paper; it is null when the table is missing or empty.
const PAPERINFO* FindPaper(const _MCB* mcb, SHORT code, const PAPERINFO** first) {
  const INT* count = Field<INT>(mcb, 39);
  const PAPERINFO* const* table = Field<const PAPERINFO*>(mcb, 40);
  *first = nullptr;
  if (count == nullptr || table == nullptr || *table == nullptr || *count <= 0) return nullptr;
  *first = *table;
  for (INT i = 0; i < *count; ++i) {
    if ((*table)[i].iPaperCode == code) return &(*table)[i];
  }
  return nullptr;
}

// A record is six INTs in the field order of PAPERGEOMETRY; a null record gives all zeros.
PAPERGEOMETRY FromRecord(const INT* r) {
  if (r == nullptr) return PAPERGEOMETRY{};
  return PAPERGEOMETRY{r[0], r[1], r[2], r[3], r[4], r[5]};
}

// The custom paper: its size from the settings within the model's limits, the margins of the
// record (its left and top offsets on all four sides when the record has no size of its own).
PAPERGEOMETRY CustomGeometry(const PDEV* pdev, const CoreSettings& s, const INT* record) {
  PAPERGEOMETRY g = FromRecord(record);
  CUSTOMSIZE size =
      CustomPaperSize(pdev, GetSetting(s, setting::iPaperWidth), GetSetting(s, setting::iPaperHeight));
  int64_t width = size.iWidth, length = size.iLength;
  // The swap follows the limit check, so the model's limits apply to the width and length as the
  // settings give them.
  if (s.image->dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, length);
  const bool noSize = record == nullptr || record[0] == -1;
  // The far margins must be taken before the paper size is overwritten below. A record 5100 wide
  // with left 100 and imageable width 4900 leaves 100 on the right, so a custom width of 3000
  // gives 2800.
  const int64_t right = noSize ? g.iLeft : int64_t{g.iPaperWidth} - g.iLeft - g.iImageableWidth;
  const int64_t bottom = noSize ? g.iTop : int64_t{g.iPaperLength} - g.iTop - g.iImageableLength;
  g.iPaperWidth = static_cast<INT>(width);
  g.iPaperLength = static_cast<INT>(length);
  // Paper smaller than its margins gets an empty imageable area, not a negative one.
  g.iImageableWidth = Saturate(std::max<int64_t>(0, width - g.iLeft - right));
  g.iImageableLength = Saturate(std::max<int64_t>(0, length - g.iTop - bottom));
  return g;
}

LONG ToPoints(INT value, INT units) {
  if (units <= 0) return 0;
  // With 600 units per inch, 5100 becomes 5100 * 18432 / 600 = 156672, which is 612 points times
  // 256.
  return Saturate(int64_t{value} * kPointsPerInch256 / units);
}

}  // namespace

PAPERGEOMETRY PaperGeometryOf(const PDEV* pdev, _CDEVMODE* image) {
  _MCB* mcb = pdev->header.lpMCB;
  const CoreSettings s = SettingsOf(pdev, image);
  const PAPERINFO* first = nullptr;
  const PAPERINFO* entry = FindPaper(mcb, image->dm.dmPaperSize, &first);
  PAPERGEOMETRY g{};
  bool answered = false;
  // The model is asked only about a paper code its table lacks; any answer but 1 falls back to the
  // first table entry, and without one the geometry stays zero.
  if (entry == nullptr && mcb->pfnModelGenericCallBack != nullptr) {
    PAPERGEOMETRYQUERY query{PAPERGEOMETRY{}, image};
    if (mcb->pfnModelGenericCallBack(mcb, nullptr, nullptr, MODEL_QUERY_PAPER_GEOMETRY, &query, nullptr) == 1) {
      g = query.Geometry;
      answered = true;
    }
  }
  if (!answered) {
    if (entry == nullptr) entry = first;
    if (entry != nullptr) {
      const bool landscape = GetSetting(s, setting::iOrientation) != 0;
      const INT* record = landscape ? entry->lpLandscape : entry->lpPortrait;
      g = entry->iPaperCode == kCustomPaperCode ? CustomGeometry(pdev, s, record) : FromRecord(record);
    }
  }
  // Applied last, so that it also overrides margins that came from the callback.
  if (GetSetting(s, setting::fEdge2Edge) != 0) {
    g.iLeft = 0;
    g.iTop = 0;
    g.iImageableWidth = g.iPaperWidth;
    g.iImageableLength = g.iPaperLength;
  }
  return g;
}

void ComputePageGeometry(PDEV* pdev) {
  const PAPERGEOMETRY g = PaperGeometryOf(pdev, JobCopy(pdev));
  pdev->header.PaperGeometry = g;
  const INT* unitsField = Field<INT>(pdev->header.lpMCB, 38);
  // A missing unit count becomes 0, for which ToPoints returns 0, so both areas come out empty and
  // nothing is divided by zero.
  const INT units = unitsField != nullptr ? *unitsField : 0;
  ImageableArea& a = pdev->imageableArea;
  a.lLeft = ToPoints(g.iLeft, units);
  a.lTop = ToPoints(g.iTop, units);
  a.lImageableWidth = ToPoints(g.iImageableWidth, units);
  a.lImageableLength = ToPoints(g.iImageableLength, units);
  a.lPaperWidth = ToPoints(g.iPaperWidth, units);
  a.lPaperLength = ToPoints(g.iPaperLength, units);
  ImageableArea o = a;
  if (GetSetting(Settings(pdev), setting::iOrientation) != 0) {
    std::swap(o.lLeft, o.lTop);
    std::swap(o.lImageableWidth, o.lImageableLength);
    std::swap(o.lPaperWidth, o.lPaperLength);
  }
  pdev->orientedArea = o;
}

// The inverse of ToPoints at a given resolution: 156672 at 600 dpi gives 5100. Fractions are cut
// toward zero.
LONG PointsToDevice(LONG value, INT resolution) { return Saturate(int64_t{value} * resolution / kPointsPerInch256); }

// One point, 256, gives 352.78 and is cut to 352.
LONG PointsToMicrons(LONG value) { return Saturate(static_cast<int64_t>(static_cast<double>(value) * 1.3780382)); }

}  // namespace velq::pscore
