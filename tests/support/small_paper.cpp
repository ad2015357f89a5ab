#include "tests/support/small_paper.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "model/fieldtable.h"
#include "platform/base/devmode.h"

namespace velq::test {
namespace {

// The model's record with its own paper table; every paper's extents are {width, length,
// imageable width, imageable length, left, top} = one inch, edge to edge, in the model's units.
struct SmallModel {
  MODELDATA md{};
  std::vector<PAPERINFO> papers;
  INT extents[6] = {};
};

void Store(_CDEVMODE* dm, const char* name, INT value) {
  const auto* f = velq::model::kLayout.Find(name);
  if (f == nullptr) return;
  BYTE* p = reinterpret_cast<BYTE*>(dm) + f->offset;
  if (f->width == 2) {
    const SHORT v = static_cast<SHORT>(value);
    std::memcpy(p, &v, sizeof v);
  } else {
    std::memcpy(p, &value, sizeof value);
  }
}

}  // namespace

void SetSmallPaper(_CDEVMODE* dm) {
  dm->dm.dmPaperSize = 256;
  dm->dm.dmPaperWidth = 254;
  dm->dm.dmPaperLength = 254;
  dm->dm.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  Store(dm, "iPaperSize", 13);
  Store(dm, "iPaperWidth", 300);
  Store(dm, "iPaperHeight", 300);
  Store(dm, "fEdge2Edge", 1);
}

const MODELDATA* SmallPaperModel(int modelIndex) {
  static std::map<int, std::unique_ptr<SmallModel>> models;
  auto& slot = models[modelIndex];
  if (slot == nullptr) {
    if (modelIndex < 0 || modelIndex >= iNumDevices) return nullptr;
    const MODELDATA* base = DeviceNameTable[modelIndex].lpModelData;
    auto m = std::make_unique<SmallModel>();
    m->md = *base;
    const INT inch = base->iPaperUnit;
    const INT extents[6] = {inch, inch, inch, inch, 0, 0};
    for (int i = 0; i < 6; ++i) m->extents[i] = extents[i];
    for (INT i = 0; i < base->iNumPapers; ++i) {
      PAPERINFO p = base->lpPapers[i];
      p.lpPortrait = m->extents;
      p.lpLandscape = m->extents;
      m->papers.push_back(p);
    }
    m->md.lpPapers = m->papers.data();
    // The custom paper may be as small as the one inch that the jobs ask for.
    m->md.sMinCustomSize = {inch, inch};
    slot = std::move(m);
  }
  return &slot->md;
}

}  // namespace velq::test
