// The user-paper entry points while the printer keeps no user papers: every printer has none, and
// the paper-size engine works with the model's papers alone. This is the seam where the user-paper
// handler (records in the printer data or in a ".upm" file) takes over; the engine needs no
// change then.
#include "model/upm.h"

INT UPMGetPaperCount(const _MCB*, _CDEVMODE*) { return 0; }

BOOL UPMGetPaperName(const _MCB*, _CDEVMODE*, INT, WCHAR* buffer, INT limit) {
  if (buffer != nullptr && limit > 0) buffer[0] = 0;
  return FALSE;
}

BOOL UPMGetPaperMetrics(const _MCB*, _CDEVMODE*, INT, UPM_PAPER*) { return FALSE; }

INT UPMGetEquivalentPaperType(const _MCB*, _CDEVMODE*, INT code) { return code; }
