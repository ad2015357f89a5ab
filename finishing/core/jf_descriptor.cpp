// Descriptor access: conditions, references, bounded maps and the page helpers.
#include "finishing/core/jf_descriptor.h"

#include "model/modeldata.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/functable.h"

namespace velq::finishing {
namespace {

namespace setting = velq::model::setting;

// Gives the rest of the core guarded access to the model's finishing data. JfDescriptor checks the
// descriptor block before handing it out, and the action-list, paper and player helpers start from
// it. Conditions go through the PDL's function table and values through references, and both yield
// a neutral 0 or FALSE when something they need is absent. Values are then bounded before they
// index a table.
constexpr INT kPaperCountIndex = 39;
constexpr INT kPaperTableIndex = 40;
constexpr INT kPaperEntrySizeIndex = 64;

}  // namespace

const JFDATA* JfDescriptor(const _MCB* mcb) {
  if (mcb == nullptr || mcb->lpJfData == nullptr) return nullptr;
  const JFDATA* jf = mcb->lpJfData;
  // A block with another version or size is treated as no descriptor at all, because its fields
  // could not be read at the expected offsets.
  return jf->dwVersion == JFDATA_VERSION && jf->dwSize == sizeof(JFDATA) ? jf : nullptr;
}

BOOL EvalJfCondition(const _MCB* mcb, DEPPROGRAM condition, _CDEVMODE* dm) {
  // A missing condition is false, so a "no duplex" or "no collate" rule that is absent forbids
  // nothing.
  if (condition == nullptr || mcb == nullptr || mcb->lpPDLFuncTable == nullptr) return FALSE;
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  const auto evaluate = reinterpret_cast<PFN_PDLEVALUATEDEPENDENCIES>(table->apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES]);
  if (evaluate == nullptr) return FALSE;
  return evaluate(mcb, condition, dm, nullptr, 0) != 0 ? TRUE : FALSE;
}

INT JfValue(const _MCB* mcb, const _CDEVMODE* dm, VALUEREF ref) {
  // A result of 0 can mean a missing reference or a real value of 0; callers that must tell them
  // apart test ref first.
  if (ref == 0 || mcb == nullptr || dm == nullptr) return 0;
  return velq::pscore::ResolveValueRef(mcb, dm, ref);
}

INT JfSetting(const _MCB* mcb, const _CDEVMODE* dm, INT settingId) {
  if (mcb == nullptr) return 0;
  // The model's own lookup function takes precedence over the common one.
  const INT ref = mcb->pfnModelGetOffsetUICB != nullptr ? mcb->pfnModelGetOffsetUICB(settingId)
                                                        : ModelGetOffsetUICB(settingId);
  return JfValue(mcb, dm, ref);
}

bool JfMapValue(const JFMAP& map, INT index, DWORD* value) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number. With
  // three values, indexes 0 to 2 succeed and 3 fails.
  if (map.lpValues == nullptr || index < 0 || static_cast<DWORD>(index) >= map.dwCount) return false;
  *value = map.lpValues[index];
  return true;
}

const ACTIONENTRY* GetJfActionList(const _MCB* mcb, INT which) {
  const JFDATA* jf = JfDescriptor(mcb);
  if (jf == nullptr) return nullptr;
  if (which == 2) return jf->lpPageStartActions;
  if (which == 3) return jf->lpPageEndActions;
  return nullptr;
}

BOOL BookletPaper(const _MCB* mcb, BOOL swap, SHORT* paper, SHORT* orientation) {
  const JFDATA* jf = JfDescriptor(mcb);
  // The table takes precedence over the swap, and its first matching pair of paper and orientation
  // wins. The outputs are also the inputs, so they are overwritten only on a match.
  if (jf != nullptr && jf->BookletPaperMap.lpEntries != nullptr) {
    for (DWORD i = 0; i < jf->BookletPaperMap.dwCount; ++i) {
      const JFBOOKLETPAPER& e = jf->BookletPaperMap.lpEntries[i];
      // The list may end before dwCount, at its end mark.
      if (e.wPaper == JFBOOKLETPAPER_END) break;
      // Both sides are compared as WORD; a negative SHORT would otherwise be sign-extended and
      // never match.
      if (e.wPaper == static_cast<WORD>(*paper) && e.wOrientation == static_cast<WORD>(*orientation)) {
        *paper = static_cast<SHORT>(e.wBookletPaper);
        *orientation = static_cast<SHORT>(e.wBookletOrientation);
        return TRUE;
      }
    }
  }
  // Swapping exchanges 1 and 2 through 3 - value and leaves the paper as it is. Any other
  // orientation returns FALSE with nothing changed.
  if (swap && (*orientation == 1 || *orientation == 2)) {
    *orientation = static_cast<SHORT>(3 - *orientation);
    return TRUE;
  }
  return FALSE;
}

SHORT LayoutPaper(const _MCB* mcb, const _CDEVMODE* dm, WORD layoutType) {
  const JFDATA* jf = JfDescriptor(mcb);
  // Index 0 stands when the descriptor has no paper reference and the layout is not the fit
  // layout, which selects the table's first entry.
  INT index = 0;
  if (jf != nullptr && jf->vrLayoutPaper != 0) {
    index = JfValue(mcb, dm, jf->vrLayoutPaper);
  } else if (layoutType == JFLAYOUT_FIT) {
    index = JfSetting(mcb, dm, setting::iMultiPaperInd);
  }
  const auto* count = static_cast<const INT*>(velq::pscore::CoreModelTable(mcb, kPaperCountIndex));
  const auto* table = static_cast<const PAPERINFO* const*>(velq::pscore::CoreModelTable(mcb, kPaperTableIndex));
  const auto* stride = static_cast<const INT*>(velq::pscore::CoreModelTable(mcb, kPaperEntrySizeIndex));
  // Without usable tables or a valid index the DEVMODE's own paper is kept, so dm must not be null
  // here.
  if (count == nullptr || table == nullptr || *table == nullptr || index < 0 || index >= *count) {
    return dm->dm.dmPaperSize;
  }
  // The entry size is the model's own stride (the native PAPERINFO size).
  const INT entrySize = stride != nullptr && *stride >= static_cast<INT>(sizeof(PAPERINFO)) ? *stride
                                                                                          : static_cast<INT>(sizeof(PAPERINFO));
  // The address is worked out in bytes because the model's entries may be longer than PAPERINFO;
  // ordinary indexing would then land inside an earlier entry.
  const auto* entry = reinterpret_cast<const PAPERINFO*>(reinterpret_cast<const BYTE*>(*table) +
                                                         static_cast<size_t>(index) * static_cast<size_t>(entrySize));
  return static_cast<SHORT>(entry->iPaperCode);
}

BOOL HidePlayer(const _MCB* mcb, _CDEVMODE* dm) {
  const JFDATA* jf = JfDescriptor(mcb);
  return jf != nullptr ? EvalJfCondition(mcb, jf->lpHidePlayerDep, dm) : FALSE;
}

}  // namespace velq::finishing
