// The getters of the overlay settings of a DEVMODE.
#include "model/mcb.h"
#include "model/printerdata.h"
#include "model/setting_ids.h"

namespace {

// Finds an overlay setting inside a DEVMODE by asking the model's callback for its offset, of
// which only the low 14 bits are used: 0x4123 gives byte 0x123. The getters cast that address to
// the setting's type, so writing through it changes dm itself. They return null without a block,
// callback or DEVMODE.
BYTE* Field(const _MCB* mcb, _CDEVMODE* dm, INT settingId) {
  if (mcb == nullptr || mcb->pfnModelGetOffsetUICB == nullptr || dm == nullptr) return nullptr;
  return reinterpret_cast<BYTE*>(dm) + (mcb->pfnModelGetOffsetUICB(settingId) & 0x3FFF);
}

}  // namespace

namespace setting = velq::model::setting;

WCHAR* ModelGetSzMacro(const _MCB* mcb, _CDEVMODE* dm) {
  return reinterpret_cast<WCHAR*>(Field(mcb, dm, setting::szMacro));
}
INT* ModelGetMacroID(const _MCB* mcb, _CDEVMODE* dm) { return reinterpret_cast<INT*>(Field(mcb, dm, setting::iMacroID)); }
INT* ModelGetMacroMode(const _MCB* mcb, _CDEVMODE* dm) {
  return reinterpret_cast<INT*>(Field(mcb, dm, setting::iMacroMode));
}
INT* ModelGetMacroDest(const _MCB* mcb, _CDEVMODE* dm) {
  return reinterpret_cast<INT*>(Field(mcb, dm, setting::iMacroDest));
}
BOOL* ModelGetMacroQuery(const _MCB* mcb, _CDEVMODE* dm) {
  return reinterpret_cast<BOOL*>(Field(mcb, dm, setting::fMacroQuery));
}
