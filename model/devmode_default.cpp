// The model's default DEVMODE, the locale's measurement system and the model index of a device
// name.
#include <algorithm>
#include <cstring>

#include "model/devmode_lifecycle.h"
#include "model/devmode_parts.h"
#include "model/devmode_validate.h"
#include "platform/base/errors.h"
#include "platform/registry/registry.h"

namespace {

void CopyName(WCHAR (&dst)[32], const WCHAR* src) {
  size_t i = 0;
  for (; i + 1 < 32 && src[i] != 0; ++i) dst[i] = src[i];
  for (; i < 32; ++i) dst[i] = 0;
}

// Copies a default part when it has a size and contents and lies inside the image.
void CopyPart(BYTE* image, INT imageSize, INT offset, const void* defaults, INT size) {
  if (defaults == nullptr || size <= 0 || offset < 0 || offset > imageSize || size > imageSize - offset) return;
  std::memcpy(image + offset, defaults, static_cast<size_t>(size));
}

}  // namespace

BOOL CreateDefaultDM(_MCB* mcb, INT modelIndex, const void*) {
  if (mcb == nullptr || mcb->lpDefaultDM == nullptr || mcb->lpModelData == nullptr || modelIndex < 0 ||
      modelIndex >= iNumDevices)
    return FALSE;
  const MODELDATA* md = mcb->lpModelData;
  _CDEVMODE* dm = mcb->lpDefaultDM;
  BYTE* image = reinterpret_cast<BYTE*>(dm);
  const INT complete = mcb->iCompleteDevmodeSize;

  // The public DEVMODE and the document part of the model.
  CopyPart(image, complete, 0, md->lpDocStickyInitial, std::min(md->iOffsetPS, mcb->iOffsetPS));
  if (dm->dm.dmPaperSize == 0) dm->dm.dmPaperSize = bIsMetric() ? 9 : 1;  // A4 or Letter

  const DEVICENAMEENTRY* entry =
      mcb->lpDeviceNameEntry != nullptr ? mcb->lpDeviceNameEntry : &DeviceNameTable[modelIndex];
  CopyName(dm->dm.dmDeviceName, entry->szDeviceName);
  CopyName(dm->szDeviceName, entry->szDeviceName);
  // Every layout field comes from the block (the complete size and the add-on count too, which
  // the model's initial image holds for a block without add-on parts), so that the default and
  // each merge result, which is stamped the same way, agree.
  StampLayoutFields(mcb, dm);
  dm->iPrinterIndex = modelIndex;

  // The printer-sticky part, the first words of the state part, and the add-ons' parts.
  CopyPart(image, complete, mcb->iOffsetPS, md->lpPrtStickyInitial, md->iOffsetSS - md->iOffsetPS);
  velq::model::WriteInt(mcb, dm, VELQ_CDM_OFFSET(iPrinterClass), mcb->iPrinterClass);
  velq::model::WriteInt(mcb, dm, VELQ_CDM_OFFSET(iWinVersion), mcb->iWinVersion);
  const ADDONENTRY* addOns = McbAddOns(mcb);
  for (INT i = 0; i < mcb->iNumberOfAddOns; ++i) {
    const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable;
    if (t == nullptr) continue;
    CopyPart(image, complete, addOns[i].iOffsetDS, t->lpDocDefaults, t->cbDocPart);
    CopyPart(image, complete, addOns[i].iOffsetPS, t->lpPrinterDefaults, t->cbPrinterPart);
    CopyPart(image, complete, addOns[i].iOffsetSS, t->lpStateDefaults, t->cbStatePart);
  }
  return TRUE;
}

BOOL bIsMetric() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 1) return FALSE;
  INT country = 0;
  size_t i = 0;
  for (; i < 9 && text[i] >= u'0' && text[i] <= u'9'; ++i) country = country * 10 + (text[i] - u'0');
  if (i == 0) return FALSE;  // no country number
  const bool usCustomary =
      country == 1 || country == 2 || (country >= 50 && country <= 59) || (country >= 500 && country <= 599);
  return usCustomary ? FALSE : TRUE;
}

INT GetPrinterIndex(LPCWSTR deviceName) {
  if (deviceName == nullptr || iNumDevices == 1) return 0;
  INT index = -1;
  if (FindDeviceNameEntry(deviceName, &index) != nullptr) return index;
  SetLastError(ERROR_INVALID_PARAMETER);
  return iNumDevices;
}
