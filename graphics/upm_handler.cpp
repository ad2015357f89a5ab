// The graphics side's user-paper handler while the printer keeps no user papers.
#include "graphics/upm_handler.h"

BOOL UPMhandler::Lock(const _MCB*, _CDEVMODE*) { return FALSE; }

BOOL UPMhandler::Restore(const _MCB*, _CDEVMODE*) { return FALSE; }

void UPMhandler::Free() {}

void UPMhandler::GetName(WCHAR* destination, INT, INT n, const UPMSTATICS*) {
  if (destination != nullptr && n > 0) destination[0] = 0;
}

void UPMFreeStorage() { UPMhandler::Free(); }
