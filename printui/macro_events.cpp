// The overlay manager's document-event callback.
#include "printui/doc_events.h"

namespace velq::printui {

int MacroDocumentEventCallBack(HANDLE, HDC, _MCB* mcb, int, ULONG, PVOID, ULONG, PVOID) {
  if (mcb == nullptr || mcb->lpModelData == nullptr || mcb->lpModelData->lpOverlayDescriptor == nullptr) return 0;
  // A model with an overlay descriptor gets the overlay manager's events with that manager.
  return 0;
}

}  // namespace velq::printui
