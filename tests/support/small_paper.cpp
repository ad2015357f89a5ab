#include "tests/support/small_paper.h"

#include <map>
#include <memory>
#include <vector>


namespace velq::test {
namespace {

// {width, length, imageable width, imageable length, left, top} in the model's paper units.
struct SmallModel {
  MODELDATA md{};
  std::vector<PAPERINFO> papers;
  INT extents[6] = {};
};

}  // namespace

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
    slot = std::move(m);
  }
  return &slot->md;
}

}  // namespace velq::test
