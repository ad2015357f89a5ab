// The interpreter's own pieces shared by its files: the flow of a run, sub-list calls, the places
// that a selector and a byte offset name, and the framed-record opcode.
#pragma once

#include <cstddef>

#include "model/devmode.h"
#include "platform/base/types.h"
#include "model/action_list_format.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::pscore {

struct PDEV;

enum class ActionFlow {
  kNext,     // go on with the next entry
  kReturn,   // the list returned
  kEnd,      // the whole run ends
  kTooDeep,  // a sub-list call found the return stack full: the whole run stops
};

struct ActionRun {
  PDEV* pdev;
  const PAPERGEOMETRY* geometry;
};

// Runs a sub-list (NULL: nothing) one level deeper; a return becomes kNext.
ActionFlow CallSubList(ActionRun& run, const ACTIONENTRY* list, _CDEVMODE* bufferA, int depth);
ActionFlow RunRecordOpcode(ActionRun& run, const ACTIONRECORD* record, _CDEVMODE* bufferA, int depth);

// A place of a list: its address and the bytes from there to the end of what may be read (the
// buffer, or for a text the field that holds it). NULL address: the selector or the offset names
// nothing inside the buffer.
struct ActionPlace {
  BYTE* address;
  size_t room;
};
// The place of a value of `width` bytes.
ActionPlace LocateValue(PDEV* pdev, _CDEVMODE* bufferA, INT selector, INT offset, size_t width);
// The place of a text: room ends with the field the offset lies in.
ActionPlace LocateText(PDEV* pdev, _CDEVMODE* bufferA, INT selector, INT offset);

}  // namespace velq::pscore
