// The common header of a model control block, and the places of the add-ons' DEVMODE parts in it.
#include "model/mcb.h"

// Fills a block header from the model record and works out where the add-ons' parts land in the
// enlarged DEVMODE. Placement advances the offsets copied here, so the header must be filled first
// and the parts placed once per block. The size check works on a running total and changes
// nothing.
void InitBlockHeader(_MCB* h, INT modelIndex, const DEVICENAMEENTRY* entry) {
  const MODELDATA* md = entry->lpModelData;
  const INT n = GetNumAddOns(md);
  h->iRecordKind = MCB_RECORD_KIND;
  h->iRecordSize = sizeof(_MCB);
  h->iPrinterIndex = modelIndex;
  h->iPrinterClass = md->iPrinterClass;
  h->lpModelData = md;
  h->lpDeviceNameEntry = entry;
  h->iOffsetPS = md->iOffsetPS;
  h->iOffsetSS = md->iOffsetSS;
  h->iCompleteDevmodeSize = md->iCompleteDevmodeSize;
  h->iNumberOfAddOns = n > 0 ? n : 0;
}

void PlaceAddOnParts(_MCB* h, ADDONENTRY* addOns, INT used) {
  for (INT i = 0; i < used; ++i) {
    if (const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable) {
      addOns[i].iOffsetDS = h->iOffsetPS;
      h->iOffsetPS += t->cbDocPart;
      h->iOffsetSS += t->cbDocPart;
      h->iCompleteDevmodeSize += t->cbDocPart;
    }
  }
  // Must follow the document pass: with document parts of 10 and 20 bytes, iOffsetSS has already
  // moved by 30 when the first printer part is placed.
  for (INT i = 0; i < used; ++i) {
    addOns[i].iOffsetPS = h->iOffsetSS;
    if (const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable) {
      h->iOffsetSS += t->cbPrinterPart;
      h->iCompleteDevmodeSize += t->cbPrinterPart;
    }
  }
  for (INT i = 0; i < used; ++i) {
    addOns[i].iOffsetSS = h->iCompleteDevmodeSize;
    if (const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable) h->iCompleteDevmodeSize += t->cbStatePart;
  }
}

BOOL AddOnPartsFit(const ADDONFUNCTABLE* t, INT complete) {
  constexpr long long kMaxCompleteSize = 0xFFFF;
  if (t == nullptr || t->cbDocPart < 0 || t->cbPrinterPart < 0 || t->cbStatePart < 0) return FALSE;
  // Summed in 64 bits so that large part sizes cannot overflow INT and pass the limit.
  const long long grown = static_cast<long long>(complete) + t->cbDocPart + t->cbPrinterPart + t->cbStatePart;
  return grown <= kMaxCompleteSize ? TRUE : FALSE;
}
