// The sheets of a booklet: whether they are forced to landscape or turned, and the one paper of a
// scaled booklet.
#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

int CheckBookletOrientation(const PlayerGlobals* g) {
  for (const PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next)
    for (const LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next)
      if ((lp->dwFlags & kLogBlank) == 0 && lp->wOrientation != 2) return 0;
  return 1;
}

void SetScaledBookletPaperSize(PlayerGlobals* g) {
  for (const PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next)
    for (const LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next)
      if (lp->iPageNumber == 1) {
        const uint16_t paper = EntryPaper(lp->PageEntry);
        for (PhysicalPage* side = g->lpPhysPages; side != nullptr; side = side->next)
          SetEntryPaper(side->PageEntry, paper);
        return;
      }
}

}  // namespace velq::player
