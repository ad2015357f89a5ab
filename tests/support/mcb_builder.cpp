/*
 * Assembles a control block in one zeroed allocation: the header, then one record per add-on, then
 * the default DEVMODE. The header and records are first prepared in local storage, because the
 * DEVMODE size in the header decides how much to allocate. Callbacks are set next, and the DEVMODE
 * is filled last, either by the spec's own function or by BuildDefaultDevmode. CopyInitialParts is
 * an alternative filler that works from the model's stored defaults and needs a block whose
 * offsets and records are already in place.
 */
#include "tests/support/mcb_builder.h"

#include <cstring>
#include <vector>

#include "model/devmode_lifecycle.h"
#include "model/printerdata.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/sysinfo.h"

namespace velq::test {
namespace {

// The range test comes first, so a row outside the module table is never indexed; a null and an
// empty file name both count as no file.
bool NamesFile(const MODELDATA* md, INT row) {
  return row >= 0 && row < md->iNumModules && md->lpModules[row].pszFileName != nullptr &&
         md->lpModules[row].pszFileName[0] != 0;
}

// Reduces the platform version to two values: 0x400 for a major version below 5, otherwise 0x500,
// which is also the answer when the query fails.
INT WinVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return 0x500;
  return info.dwMajorVersion < 5 ? 0x400 : 0x500;
}

const ADDONFUNCTABLE* TableOf(const McbSpec& spec, const MODELDATA* md, INT row) {
  if (!NamesFile(md, row)) return nullptr;
  const auto it = spec.addOnTables.find(row);
  return it != spec.addOnTables.end() ? it->second : nullptr;
}

// A null source or a size of 0 or less leaves the destination bytes as they were.
void CopyPart(BYTE* dm, INT offset, const void* defaults, INT size) {
  if (defaults != nullptr && size > 0) std::memcpy(dm + offset, defaults, static_cast<size_t>(size));
}

void SetState(_MCB* mcb, INT settingId, INT value) {
  void* field = GetDevmodeEntry(mcb, mcb->lpDefaultDM, ModelGetOffsetUICB(settingId));
  if (field != nullptr) std::memcpy(field, &value, sizeof(value));
}

}  // namespace

void McbFree::operator()(_MCB* mcb) const {
  if (mcb != nullptr) GlobalFree(mcb);
}

McbPtr BuildModelControlBlock(const McbSpec& spec) {
  if (spec.modelIndex < 0 || spec.modelIndex >= iNumDevices) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DEVICENAMEENTRY* entry = &DeviceNameTable[spec.modelIndex];
  // A replacement record changes the model data only; the device name and printer index still come
  // from the table row.
  const MODELDATA* md = spec.modelData != nullptr ? spec.modelData : entry->lpModelData;
  const INT n = GetNumAddOns(md);

  // Header.
  _MCB header{};
  header.iRecordKind = MCB_RECORD_KIND;
  header.iRecordSize = sizeof(_MCB);
  header.iWinVersion = WinVersion();
  header.iNumberOfAddOns = n;
  header.iPrinterIndex = spec.modelIndex;
  header.iPrinterClass = md->iPrinterClass;
  header.iOffsetPS = md->iOffsetPS;
  header.iOffsetSS = md->iOffsetSS;
  header.iCompleteDevmodeSize = md->iCompleteDevmodeSize;
  header.lpModelData = md;
  header.lpDeviceNameEntry = entry;
  header.szGraphicsDriverName = u"Velq2t.DLL";
  header.hLangRes = spec.langRes;
  if (spec.uiSide) header.fStartDocQuery = md->fStartDocQuery;

  // Add-on records and their document parts.
  std::vector<ADDONENTRY> addOns(static_cast<size_t>(n));
  // Row 0's dwKind gives the row where the add-on rows start; from there the walk below moves in
  // steps of 2, so each side keeps to rows of one parity.
  const INT firstAddOnRow = n > 0 ? static_cast<INT>(md->lpModules[0].dwKind) : 0;
  INT row = NamesFile(md, 7) ? 7 : firstAddOnRow + (spec.uiSide ? 1 : 0);
  // Counts the records filled, which can be fewer than n. On the rendering side with n = 3, row 7
  // named and a first add-on row of 8, slot 0 is skipped, slots 1 and 2 take rows 8 and 10, and
  // the third record stays zero.
  size_t used = 0;
  for (INT slot = 0; slot < n; ++slot) {
    if (row == 7 && !spec.uiSide) {  // the rendering side loads nothing for the reserved slot
      row = firstAddOnRow;
      continue;
    }
    ADDONENTRY& e = addOns[used++];
    e.iRecordKind = ADDONENTRY_RECORD_KIND;
    e.iRecordSize = sizeof(ADDONENTRY);
    if (row >= 0 && row < md->iNumModules) {
      e.iModuleId = md->lpModules[row].iStringId;
      e.lpDependency = md->lpModules[row].lpDep;
    }
    e.lpAddOnFuncTable = TableOf(spec, md, row);
    row = row == 7 ? firstAddOnRow : row + 2;
  }
  // Must come before the allocation: it is handed the header, and the block size is computed from
  // header.iCompleteDevmodeSize afterwards.
  PlaceAddOnParts(&header, addOns.data(), static_cast<INT>(used));

  // The block.
  auto* mcb = static_cast<_MCB*>(GlobalAlloc(GPTR, McbBlockSize(n, header.iCompleteDevmodeSize)));
  if (mcb == nullptr) return nullptr;
  *mcb = header;
  // Copies all n records, the unfilled ones included, so the DEVMODE begins after n records rather
  // than after the used ones.
  if (n > 0) std::memcpy(McbAddOns(mcb), addOns.data(), addOns.size() * sizeof(ADDONENTRY));
  mcb->lpDefaultDM = reinterpret_cast<_CDEVMODE*>(McbAddOns(mcb) + n);

  // Callback row: the model layer's functions that exist.
  mcb->pfnGetModelDataTable = GetModelDataTable;
  mcb->pfnModelGetOffsetUICB = ModelGetOffsetUICB;
  mcb->pfnModelMergeEnvironment = ModelMergeEnvironment;
  mcb->pfnModelDMtoUICB = ModelDMtoUICB;
  mcb->pfnModelUICBtoDM = ModelUICBtoDM;
  mcb->pfnModelSyncOrientation = ModelSyncOrientation;
  mcb->pfnModelSyncPaperSize = ModelSyncPaperSize;
  mcb->pfnModelSyncPaperSource = ModelSyncPaperSource;
  mcb->pfnModelSyncCopies = ModelSyncCopies;
  mcb->pfnModelSyncDuplex = ModelSyncDuplex;
  mcb->pfnModelAddPropertyPage = ModelAddPropertyPage;
  mcb->pfnModelApplyPropertyPage = ModelApplyPropertyPage;
  mcb->pfnModelGenericCallBack = ModelGenericCallBack;
  mcb->pfnSavePrinterDataToRegistry = SavePrinterDataToRegistry;
  mcb->pfnGetPrinterDataFromRegistry = GetPrinterDataFromRegistry;

  // Runs last because the filler receives the finished block and may use its offsets, records,
  // callbacks and lpDefaultDM.
  if (spec.buildDefault)
    spec.buildDefault(mcb);
  else
    BuildDefaultDevmode(mcb);
  // lpDefaultDM points into the same allocation, so the single GlobalFree in McbFree releases
  // everything.
  return McbPtr(mcb);
}

McbPtr BuildModelControlBlock(LPCWSTR deviceName) {
  INT index = -1;
  if (FindDeviceNameEntry(deviceName, &index) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  McbSpec spec;
  spec.modelIndex = index;
  return BuildModelControlBlock(spec);
}

void BuildDefaultDevmode(_MCB* mcb) {
  CreateDefaultDM(mcb, mcb->iPrinterIndex, nullptr);
  ModelDMtoUICB(mcb, mcb->lpDefaultDM);
}

void CopyInitialParts(_MCB* mcb) {
  const MODELDATA* md = mcb->lpModelData;
  BYTE* dm = reinterpret_cast<BYTE*>(mcb->lpDefaultDM);
  CopyPart(dm, 0, md->lpDocStickyInitial, md->iOffsetPS);
  // The length comes from the model's offsets, the destination from the block's, which may differ.
  // With model offsets 1000 and 1200 and a block iOffsetPS of 1100, 200 bytes go to offset 1100.
  CopyPart(dm, mcb->iOffsetPS, md->lpPrtStickyInitial, md->iOffsetSS - md->iOffsetPS);
  const ADDONENTRY* addOns = McbAddOns(mcb);
  for (INT i = 0; i < mcb->iNumberOfAddOns; ++i) {
    const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable;
    if (t == nullptr) continue;
    CopyPart(dm, addOns[i].iOffsetDS, t->lpDocDefaults, t->cbDocPart);
    CopyPart(dm, addOns[i].iOffsetPS, t->lpPrinterDefaults, t->cbPrinterPart);
    CopyPart(dm, addOns[i].iOffsetSS, t->lpStateDefaults, t->cbStatePart);
  }
  _CDEVMODE* d = mcb->lpDefaultDM;  // document-part fields keep their offsets whatever the add-ons
  // Stamped after the copies, which would otherwise overwrite these fields with the initial part's
  // values. The driver extra ends where the printer-sticky part starts, so it leaves that part
  // out.
  d->dm.dmDriverExtra = static_cast<WORD>(mcb->iOffsetPS - CDM_PUBLIC_SIZE);
  d->iPublicDevmodeSize = mcb->iOffsetPS;
  d->iPrivateDevmodeSize = mcb->iCompleteDevmodeSize;
  d->iCompleteDevmodeSize = mcb->iCompleteDevmodeSize;
  d->iNumberOfAddOns = mcb->iNumberOfAddOns;
  d->iOffsetPS = mcb->iOffsetPS;
  d->iOffsetSS = mcb->iOffsetSS;
  d->iPrinterIndex = mcb->iPrinterIndex;
  std::memcpy(d->dm.dmDeviceName, mcb->lpDeviceNameEntry->szDeviceName, sizeof(d->dm.dmDeviceName));
  std::memcpy(d->szDeviceName, mcb->lpDeviceNameEntry->szDeviceName, sizeof(d->szDeviceName));
  SetState(mcb, velq::model::setting::iPrinterClass, md->iPrinterClass);
  SetState(mcb, velq::model::setting::iWinVersion, mcb->iWinVersion);
}

}  // namespace velq::test
