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
