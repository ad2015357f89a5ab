// Accessors of the model data: fields by index, the add-on count, the option value maps, the
// paper-source map and the device-name lookup.
#include <cstddef>

#include "model/evaluate.h"
#include "model/mcb.h"
#include "model/modeldata.h"

namespace {

// Gives callers access to the model data by field index, by value or by name. The field accessor
// goes through an offset table, while the conversions scan a map or row list from its start and
// take the first match. MapValue and MapBinValue share the mode numbers: 0 and 1 convert in
// opposite directions, 2 and 3 only check a value and hand it back. Both report failure through an
// optional flag and return a default, so the return value alone does not tell a match from a miss.
constexpr ptrdiff_t kNone = -1;

#define F(field) static_cast<ptrdiff_t>(offsetof(MODELDATA, field))
// The position in this list is the index callers pass, so entries must not be moved or dropped.
// kNone keeps the places of 6, 7 and 69, which have no field.
constexpr ptrdiff_t kIndexOffsets[MODELDATA_LAST_INDEX + 1] = {
    F(iRecordVersion), F(iDriverVersion), F(iOffsetPS), F(iOffsetSS), F(iCompleteDevmodeSize),   // 0-4
    F(lpDocStickyInitial), kNone, kNone, F(lpPrtStickyInitial), F(iNumModules),                 // 5-9
    F(lpModules), F(lpActStartDoc), F(lpActEndDoc), F(lpActAbortDoc), F(lpActStartPage),        // 10-14
    F(lpActEndPage), F(lpWinIniTable), F(lpTabList), F(lpImmediateWarnings),                     // 15-18
    F(lpPageChangeWarnings), F(lpOkOrApplyWarnings), F(lpModelDeps), F(lpDialogList),            // 19-22
    F(lpBinPaperMap), F(lpBinCopiesMap), F(lpResolutionMap), F(lpTrueTypeMap),                   // 23-26
    F(lpOrientationMap), F(lpDuplexMap), F(lpCollateMap), F(lpColourMap), F(lpMediaTypeMap),    // 27-31
    F(lpDitherTypeMap), F(lpICMMethodMap), F(lpICMIntentMap), F(lpMaxCopiesDeps),                // 32-35
    F(lpMeanings), F(iReserved37), F(iPaperUnit), F(iNumPapers), F(lpPapers),                    // 36-40
    F(sMaxCustomSize), F(sMinCustomSize), F(iNumBins), F(lpBins), F(iNumResolutions),            // 41-45
    F(lpResolutions), F(iReserved47), F(wTrueTypeBits), F(wLandscapeRotation), F(lpDuplexDeps),  // 46-50
    F(lpCollate), F(iBinAdjust), F(iEMFCompliant), F(iNumDataTypes), F(lpDataTypes),             // 51-55
    F(lpFontInfo), F(iReserved57), F(iReserved58), F(lpPSL2Data), F(iPrinterClass),              // 56-60
    F(iReserved61), F(lpAddOns), F(fStartDocQuery), F(iPaperEntrySize), F(iReserved65),          // 61-65
    F(iReserved66), F(lpOverlayDescriptor), F(iReserved68), kNone, F(dvColourDevice),           // 66-70
    F(dvMediaReady), F(iNumNup), F(lpNup), F(iNumPersonalities), F(lpPersonalities),             // 71-75
    F(dvPrinterMemory), F(lpPrintRate), F(dvStapleSupport),                                      // 76-78
};
#undef F

bool NamesFile(const MODULEENTRY& row) { return row.pszFileName != nullptr && row.pszFileName[0] != 0; }

// Converts with one column as the key; true when found.
bool Lookup(const VALUEMAPENTRY* map, INT value, bool byDevmode, INT* result) {
  if (map == nullptr) return false;
  // MAP_END in the devmode column ends the list, even when the UI column is the key. Without a
  // match *result stays as it was, which MapValue relies on for its default.
  for (const VALUEMAPENTRY* e = map; e->iDevmodeValue != MAP_END; ++e) {
    if ((byDevmode ? e->iDevmodeValue : e->iUIValue) == value) {
      *result = byDevmode ? e->iUIValue : e->iDevmodeValue;
      return true;
    }
  }
  return false;
}

bool Listed(const VALUEMAPENTRY* map, INT value, bool byDevmode) {
  INT ignored = 0;
  return Lookup(map, value, byDevmode, &ignored);
}

void SetFlag(BOOL* flag, bool value) {
  if (flag != nullptr) *flag = value ? 1 : 0;
}

}  // namespace

// Returns the address of the field inside the block, not its content: for a pointer field the
// caller still has to dereference once to reach the table.
void* GetModelDataTable(const MODELDATA* md, INT index, INT) {
  if (md == nullptr || index < 0 || index > MODELDATA_LAST_INDEX || kIndexOffsets[index] == kNone) return nullptr;
  return const_cast<BYTE*>(reinterpret_cast<const BYTE*>(md)) + kIndexOffsets[index];
}

INT GetNumAddOns(const MODELDATA* md) {
  if (md == nullptr || md->lpModules == nullptr || md->iNumModules <= 0) return 0;
  // The kind of the first module sets how many entries count, and two entries make one add-on.
  // With 9 modules and a first kind of 4 this gives 6, so 3 add-ons; a file name in row 7 raises
  // it to 8, so 4.
  INT pairs = md->iNumModules - static_cast<INT>(md->lpModules[0].dwKind) + 1;
  if (md->iNumModules > 7 && NamesFile(md->lpModules[7])) pairs += 2;
  return pairs > 0 ? pairs / 2 : 0;
}

INT MapValue(INT value, INT mode, const VALUEMAPENTRY* map, INT defaultValue, BOOL* notFound) {
  INT result = defaultValue;
  bool found = false;
  // In these modes the default arrives as a devmode value and is returned as a UI value. If the
  // map does not list it, it stays unconverted.
  if (mode == 1 || mode == 3) Lookup(map, defaultValue, true, &defaultValue);
  switch (mode) {
    case 0: found = Lookup(map, value, false, &result); break;
    case 1: found = Lookup(map, value, true, &result); break;
    case 2: found = Listed(map, value, true); break;
    case 3: found = Listed(map, value, false); break;
    default: break;
  }
  // The check modes leave only the default in result, so the checked value is put back here.
  if (found && mode >= 2) result = value;
  SetFlag(notFound, !found);
  return found ? result : defaultValue;
}

INT MapRange(INT value, INT low, INT high, BOOL* outOfRange) {
  const bool inside = low <= value && value <= high;
  SetFlag(outOfRange, !inside);
  if (inside) return value;
  return value >= low ? high : low;
}

namespace {

struct BinMapper {
  const _MCB* mcb;
  _CDEVMODE* dm;
  INT mode;
  const BININFO* bins;
  INT count;

  bool Usable(INT row) const {
    if (row < 0 || row >= count) return false;  // a row index from outside names no row
    return EvaluateDependencies(mcb, bins[row].lpDep, dm, nullptr, mode) != 0;
  }
  // The converted value, or false when nothing matches.
  bool Convert(INT value, INT* result) const {
    // Here the value is itself a row number, so no search is needed; Usable does the bounds check
    // before the row is read.
    if (mode == 0 || mode == 3) {
      if (!Usable(value)) return false;
      *result = mode == 0 ? bins[value].iSource : value;
      return true;
    }
    for (INT row = 0; row < count; ++row) {
      // The source is compared first, so conditions are evaluated only for matching rows. Several
      // rows may share a source, and the first whose condition holds wins.
      if (bins[row].iSource == value && Usable(row)) {
        *result = mode == 1 ? row : bins[row].iSource;
        return true;
      }
    }
    return false;
  }
};

}  // namespace

INT MapBinValue(const _MCB* mcb, _CDEVMODE* dm, INT value, INT mode, INT defaultValue, BOOL* notFound) {
  const MODELDATA* md = mcb != nullptr ? mcb->lpModelData : nullptr;
  if (md == nullptr || md->lpBins == nullptr) {
    SetFlag(notFound, true);
    return 0;
  }
  const BinMapper mapper{mcb, dm, mode, md->lpBins, md->iNumBins};
  INT convertedDefault = 0;
  // Unlike in MapValue, a default that cannot be converted becomes 0 instead of being kept.
  if (!mapper.Convert(defaultValue, &convertedDefault)) convertedDefault = 0;
  INT result = 0;
  const bool found = mapper.Convert(value, &result);
  SetFlag(notFound, !found);
  return found ? result : convertedDefault;
}

const DEVICENAMEENTRY* FindDeviceNameEntry(LPCWSTR name, INT* index) {
  if (index != nullptr) *index = -1;
  if (name == nullptr) return nullptr;
  for (INT row = 0; row < iNumDevices; ++row) {
    const WCHAR* entry = DeviceNameTable[row].szDeviceName;
    // Characters are compared exactly, so case matters, and an entry that fills all 32 without a
    // terminator never matches.
    size_t i = 0;
    while (i < 32 && entry[i] != 0 && entry[i] == name[i]) ++i;
    // Equal when both end together inside the 32 characters of the entry.
    if (i < 32 && entry[i] == 0 && name[i] == 0) {
      if (index != nullptr) *index = row;
      return &DeviceNameTable[row];
    }
  }
  return nullptr;
}
