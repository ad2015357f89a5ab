// What the printer interface DLL's test modules record, read by the tests through each module's
// log export (the test loads the same file, so it reaches the same module).
#pragma once

#include "platform/base/types.h"

namespace puitest {

struct UiCall {
  int entry;          // 1, 13 or 28
  const void* mcb;    // NULL for entry 28
  const void* args[4];
  int extra;
  unsigned char headA[64];  // entry 13: the first bytes of buffer A, when the log asks for them
};

struct UiCoreLog {
  int getTableCalls;
  int evaluateAnswer;  // what entry 13 answers
  int copyBufferA;     // entry 13 copies the first 64 bytes of buffer A (a DEVMODE)
  int count;
  UiCall calls[64];
};

struct AddOnEvent {
  int iEsc;
  const void* hdc;
  const void* mcb;
  const void* hPrinter;
  unsigned cbIn, cbOut;
};

struct AddOnLog {
  int answer;  // what the document-event hook answers
  int count;
  AddOnEvent events[64];
};

typedef UiCoreLog* (*PFN_UICORELOG)(void);
typedef AddOnLog* (*PFN_ADDONLOG)(void);

}  // namespace puitest
