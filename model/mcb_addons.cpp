// The places of the add-ons' DEVMODE parts in a model control block.
#include "model/mcb.h"

void PlaceAddOnParts(_MCB* h, ADDONENTRY* addOns, INT used) {
  for (INT i = 0; i < used; ++i) {
    if (const ADDONFUNCTABLE* t = addOns[i].lpAddOnFuncTable) {
      addOns[i].iOffsetDS = h->iOffsetPS;
      h->iOffsetPS += t->cbDocPart;
      h->iOffsetSS += t->cbDocPart;
      h->iCompleteDevmodeSize += t->cbDocPart;
    }
  }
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
  const long long grown = static_cast<long long>(complete) + t->cbDocPart + t->cbPrinterPart + t->cbStatePart;
  return grown <= kMaxCompleteSize ? TRUE : FALSE;
}
