// A model control block built as the rendering side builds one, without loading modules: the
// header from the model record, the add-on records with the offsets of their DEVMODE parts, the
// default DEVMODE, and the callback row of the functions the model layer has.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "model/mcb.h"

namespace velq::test {

struct McbFree {
  void operator()(_MCB* mcb) const;
};
using McbPtr = std::unique_ptr<_MCB, McbFree>;

struct McbSpec {
  INT modelIndex = 0;                    // row of DeviceNameTable
  const MODELDATA* modelData = nullptr;  // a record in place of the row's own (made-up module tables)
  bool uiSide = false;                   // the UI side takes the odd add-on rows
  // The table that the add-on of a Modules row returns from its GetFuncTable; a row without an
  // entry has no file (its record gets offsets but no parts).
  std::map<INT, const ADDONFUNCTABLE*> addOnTables;
  // The language library of the block (hLangRes): the paper and source names come from it.
  HMODULE langRes = nullptr;
  // Builds the default DEVMODE at lpDefaultDM; empty: BuildDefaultDevmode.
  std::function<void(_MCB*)> buildDefault;
};

// NULL for a model index outside the device-name table.
McbPtr BuildModelControlBlock(const McbSpec& spec);
// By device name; NULL (ERROR_INVALID_PARAMETER) for a name the device-name table does not have.
McbPtr BuildModelControlBlock(LPCWSTR deviceName);

// The default DEVMODE as the hosts build it: CreateDefaultDM, then ModelDMtoUICB.
void BuildDefaultDevmode(_MCB* mcb);

// The default DEVMODE from the model's initial parts: the document part, then each add-on's
// default parts and the model's printer-sticky part at the block's offsets; the layout fields
// (sizes, offsets, add-on count, names, index, printer class, platform version) stamped from the
// block.
void CopyInitialParts(_MCB* mcb);

}  // namespace velq::test
