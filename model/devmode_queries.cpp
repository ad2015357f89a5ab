// The model's defaults and capabilities as the life cycle and the device capabilities ask them.
#include <algorithm>

#include "model/devmode_lifecycle.h"
#include "model/evaluate.h"

namespace {

// A null result covers both a null block and a block without model data, so callers need just one
// test.
const MODELDATA* Model(const _MCB* mcb) { return mcb != nullptr ? mcb->lpModelData : nullptr; }
const _CDEVMODE* Default(const _MCB* mcb) { return mcb != nullptr ? mcb->lpDefaultDM : nullptr; }

// 0 without the answer; else its condition's value when it has one, else its first word.
INT Answer(const _MCB* mcb, _CDEVMODE* dm, const DEPFLAG* flag) {
  // A zero first word settles the answer before the condition is looked at, so a condition cannot
  // switch on a feature that the model lacks.
  if (flag == nullptr || flag->iFlag == 0) return 0;
  if (flag->lpDep != nullptr) return EvaluateDependencies(mcb, flag->lpDep, dm, nullptr, 0);
  return flag->iFlag;
}

}  // namespace

INT ModelGetDefaultOrientation(const _MCB* mcb) { return Default(mcb) != nullptr ? Default(mcb)->dm.dmOrientation : 0; }
INT ModelGetDefaultSource(const _MCB* mcb) { return Default(mcb) != nullptr ? Default(mcb)->dm.dmDefaultSource : 0; }
INT ModelGetDefaultColour(const _MCB* mcb) { return Default(mcb) != nullptr ? Default(mcb)->dm.dmColor : 0; }
// Reads the first word alone and ignores lpDep, so it can be nonzero while ModelHasDuplex, which
// runs the condition, answers 0.
INT ModelGetDefaultDuplex(const _MCB* mcb) {
  return Model(mcb) != nullptr && Model(mcb)->lpDuplexDeps != nullptr ? Model(mcb)->lpDuplexDeps->iFlag : 0;
}
INT ModelGetDefaultCollate(const _MCB* mcb) {
  return Model(mcb) != nullptr && Model(mcb)->lpCollate != nullptr ? Model(mcb)->lpCollate->iFlag : 0;
}
INT ModelGetDefaultTTOption(const _MCB* mcb) { return Model(mcb) != nullptr ? Model(mcb)->wTrueTypeBits : 0; }
INT ModelGetDefaultResolution(const _MCB*) { return 0; }

INT ModelHasDuplex(const _MCB* mcb, _CDEVMODE* dm) {
  return Model(mcb) != nullptr ? Answer(mcb, dm, Model(mcb)->lpDuplexDeps) : 0;
}
INT ModelHasCollator(const _MCB* mcb, _CDEVMODE* dm) {
  return Model(mcb) != nullptr ? Answer(mcb, dm, Model(mcb)->lpCollate) : 0;
}

INT ModelGetMaxDeviceCopies(const _MCB* mcb, _CDEVMODE* dm) {
  const MODELDATA* md = Model(mcb);
  if (md == nullptr || md->lpMaxCopiesDeps == nullptr) return 1;
  // The first entry whose condition holds wins. A null lpDep evaluates to 1, so an unconditional
  // entry ends the search and entries behind it are never reached.
  for (const COPYLIMIT* e = md->lpMaxCopiesDeps; e->iLimit != MAP_END; ++e)
    if (EvaluateDependencies(mcb, e->lpDep, dm, nullptr, 0) != 0) return e->iLimit;
  return 1;
}

INT ModelGetMaxCopies(const _MCB* mcb, _CDEVMODE* dm) {
  const INT device = ModelGetMaxDeviceCopies(mcb, dm);
  const MODELDATA* md = Model(mcb);
  if (md == nullptr || md->lpBinCopiesMap == nullptr || dm == nullptr) return device;
  // The paper source can lower the device limit but not raise it: with a device limit of 99, an
  // entry of 20 gives 20 and an entry of 999 still gives 99.
  for (const VALUEMAPENTRY* e = md->lpBinCopiesMap; e->iDevmodeValue != MAP_END; ++e)
    if (e->iDevmodeValue == dm->dm.dmDefaultSource) return std::min(device, e->iUIValue);
  return device;
}
