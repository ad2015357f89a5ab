// GfxTestAddOn.DLL: an add-on library of the rendering side with DEVMODE parts of its own.
#include "model/mcb.h"

extern "C" __attribute__((visibility("default"))) const void* GetFuncTable();

namespace {

const INT kDocDefaults[4] = {11, 12, 13, 14};
const INT kPrinterDefaults[2] = {21, 22};
const INT kStateDefaults[3] = {31, 32, 33};

ADDONFUNCTABLE MakeTable() {
  ADDONFUNCTABLE t{};
  t.iAddOnId = ADDON_ID_WATERMARK;
  t.cbDocPart = sizeof kDocDefaults;
  t.cbPrinterPart = sizeof kPrinterDefaults;
  t.cbStatePart = sizeof kStateDefaults;
  t.lpDocDefaults = kDocDefaults;
  t.lpPrinterDefaults = kPrinterDefaults;
  t.lpStateDefaults = kStateDefaults;
  return t;
}

const ADDONFUNCTABLE kTable = MakeTable();

}  // namespace

const void* GetFuncTable() { return &kTable; }
