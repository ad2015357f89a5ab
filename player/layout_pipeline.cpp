// The plan of the whole job, built once before the printer DC exists: sheets, the layout of every
// side, the blank and thrown sides of duplex, the order, repeats, collation, manual duplex and
// the instruction pages.
#include <new>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace {

void NumberSides(PlayerGlobals* g) {
  int32_t n = 0;
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) p->iPhysPageNumber = ++n;
  g->iTotalPhysPages = g->iTotalJobPages = n;
}

void Steps(PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  // 1. 2.
  if (g->iError == 0) ReCreateSheetList(g, nullptr);
  if (g->iError == 0) SetupPageViewPorts(g);
  // 3. 4.
  if (g->iError == 0 && AddBlanksForDuplex(g) == 0) ReCreateSheetList(g, nullptr);
  if (g->iError == 0) AdjustForDuplexThrow(g);
  // 5.
  if (g->iError == 0) g->iTotalPhysPages = g->iTotalJobPages = static_cast<int32_t>(CountSides(g));
  // 6.
  if (g->iError == 0) {
    if (jf.wPageOrder == 2) ReversePages(g, TRUE);
    else if (jf.wPageOrder == 3) ReversePages(g, FALSE);
    else if (jf.wPageOrder == 4) DoUserPageOrder(g);
  }
  // 7. - 11.
  if (g->iError == 0) NumberSides(g);
  if (g->iError == 0) AddRepeatSheets(g);
  if (g->iError == 0) DoSoftwareCollation(g);
  if (g->iError == 0) AdjustForManualDuplex(g);
  if (g->iError == 0) AddInstructionPages(g);
}

}  // namespace

int CompletePageLayout(PlayerGlobals* g) {
  try {
    Steps(g);
  } catch (const std::bad_alloc&) {
    Fail(g, 1, "memory: the page layout");
  }
  // 12. The information context of the measuring and the cache go, whatever happened.
  if (g->hdc != nullptr) {
    DeleteDC(g->hdc);
    g->hdc = nullptr;
  }
  FreePaperCache(g);
  return g->iError;
}

}  // namespace velq::player
