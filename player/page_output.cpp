// Page output in its plainest form: the sides are printed in chain order, each with StartPage and
// EndPage, and the document ends with EndDoc after a complete play or AbortDoc otherwise.
#include <atomic>

#include "player/player.h"

namespace velq::player {

namespace {
std::atomic<PlayerGlobals*> gAbortContext{nullptr};

bool CallsPages(const PlayerGlobals* g) { return (g->wDocFlags & journal::layout::kDocFlagPassThrough) == 0; }

int32_t PageFailure(PlayerGlobals* g, const char* what) {
  return Fail(g, GetLastError() == ERROR_PRINT_CANCELLED ? 2 : 1, what);
}
}  // namespace

void SetAbortContext(PlayerGlobals* g) { gAbortContext.store(g); }

BOOL AbortProc(HDC, int error) {
  if (error != 0) return FALSE;
  PlayerGlobals* g = gAbortContext.load();
  return g != nullptr && g->fStopRequest.load() ? FALSE : TRUE;
}

int32_t StartTheNextPage(PlayerGlobals* g) {
  PlayerPhysPage* next = g->lpCurPhysPage != nullptr ? g->lpCurPhysPage->next : g->lpPhysPages;
  if (next == nullptr) {
    g->fDone = 1;
    return g->iError;
  }
  g->lpCurPhysPage = next;
  g->lpCurLogPage = next->logical;
  g->wLogicalIndex = 1;
  g->qwRecordPos = next->logical->pos;
  g->qwRecordLimit = uint64_t{next->logical->pos} + next->logical->length;
  if (CallsPages(g) && StartPage(g->hdc) <= 0) return PageFailure(g, "StartPage failed");
  g->fPageOpen = 1;
  return g->iError;
}

int32_t DoEndPage(PlayerGlobals* g) {
  if (g->fPageOpen == 0) return FailAt(g, 1, "page.end: record 5 outside a page", g->qwRecordPos);
  g->fPageOpen = 0;
  ++g->iPagesPrinted;
  if (CallsPages(g) && EndPage(g->hdc) <= 0) return PageFailure(g, "EndPage failed");
  return g->iError;
}

void DoEndDoc(PlayerGlobals* g) {
  if (g->hdc == nullptr) return;
  if (g->fDocStarted) {
    if (g->iError == 0 && g->fDone != 0) {
      if (EndDoc(g->hdc) <= 0) PageFailure(g, "EndDoc failed");
    } else {
      AbortDoc(g->hdc);
    }
    g->fDocStarted = false;
  }
  g->fPageOpen = 0;
  SetAbortProc(g->hdc, nullptr);
  DeleteDC(g->hdc);
  g->hdc = nullptr;
  PlayerGlobals* self = g;
  gAbortContext.compare_exchange_strong(self, nullptr);
}

}  // namespace velq::player
