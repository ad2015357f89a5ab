// The graphics side's small model callbacks: the bitmap callback, the EMF-setting getter and the
// wide-string copy.
#include "graphics/model_callbacks.h"

#include "model/setting_ids.h"
#include "model/valueref.h"

INT ModelOutputBitmap(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*) { return 0; }

BOOL* ModelGetEMFEnabled(const _MCB* mcb, _CDEVMODE* dm) {
  if (mcb == nullptr || dm == nullptr) return nullptr;
  const INT ref = mcb->pfnModelGetOffsetUICB != nullptr ? mcb->pfnModelGetOffsetUICB(velq::model::setting::fEMFEnabled)
                                                        : ModelGetOffsetUICB(velq::model::setting::fEMFEnabled);
  if (ref == 0) return nullptr;
  // A document field: its offset counts from the DEVMODE's start.
  return reinterpret_cast<BOOL*>(reinterpret_cast<BYTE*>(dm) + velq::model::RefOffset(ref));
}

void CopyStringW(WCHAR* destination, const WCHAR* source, INT n) {
  if (destination == nullptr || n <= 0) return;
  INT i = 0;
  if (source != nullptr)
    for (; i < n - 1 && source[i] != 0; ++i) destination[i] = source[i];
  for (; i < n; ++i) destination[i] = 0;
}
