// Page output: the sides are printed in chain order, each with one StartPage and EndPage, and the
// logical pages of a side are played one after the other on it (a blank one is skipped, a blank
// side is an empty printer page); the document ends with EndDoc after a complete play or
// AbortDoc otherwise.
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

namespace {

// Opens the current logical page: the records between its position and its end are played next.
void OpenLogicalPage(PlayerGlobals* g, const LogicalPage* lp) {
  const uint32_t pos = EntryPos(lp->PageEntry);
  g->qwRecordPos = pos;
  g->qwRecordLimit = uint64_t{pos} + EntryLength(lp->PageEntry);
  g->dwPageFlags = (g->dwPageFlags & ~0x1Fu) | ((lp->dwFlags >> 1) & 0x1Fu);
  g->iRotateExtent = lp->iRotateExtent;
  g->iScaleX = lp->iScaleX;
  g->iScaleY = lp->iScaleY;
}

}  // namespace

int32_t StartTheNextPage(PlayerGlobals* g) {
  for (;;) {
    bool newSide = false;
    if (g->lpCurLogPage != nullptr && g->lpCurLogPage->next != nullptr) {
      g->lpCurLogPage = g->lpCurLogPage->next;
    } else {
      PhysicalPage* next = g->lpCurPhysPage != nullptr ? g->lpCurPhysPage->next : g->lpPhysPages;
      if (next == nullptr) {
        g->fDone = 1;
        return g->iError;
      }
      g->lpCurPhysPage = next;
      g->lpCurLogPage = next->lpLogPages;
      g->wLogicalIndex = 1;
      newSide = true;
    }
    PhysicalPage* side = g->lpCurPhysPage;
    if (newSide && ((side->dwFlags & kPhysBlank) != 0 || g->lpCurLogPage == nullptr)) {
      // A blank side: an empty printer page, no record read.
      g->lpCurLogPage = nullptr;
      if (CallsPages(g) && StartPage(g->hdc) <= 0) return PageFailure(g, "StartPage failed");
      g->fPageOpen = 1;
      if (DoEndPage(g) != 0) return g->iError;
      continue;
    }
    const LogicalPage* lp = g->lpCurLogPage;
    OpenLogicalPage(g, lp);
    g->fPageOpen = 1;
    if (newSide && CallsPages(g) && StartPage(g->hdc) <= 0) return PageFailure(g, "StartPage failed");
    if ((lp->dwFlags & kLogBlank) != 0) {
      if (DoEndPage(g) != 0) return g->iError;
      continue;
    }
    return g->iError;
  }
}

int32_t DoEndPage(PlayerGlobals* g) {
  if (g->fPageOpen == 0) return FailAt(g, 1, "page.end: record 5 outside a page", g->qwRecordPos);
  ++g->wLogicalIndex;
  if (LastLogicalPage(g)) {
    const PhysicalPage* side = g->lpCurPhysPage;
    if (side != nullptr && (side->dwFlags & kPhysInstruction) == 0) g->iPagesPrinted += side->wCopies;
    g->fPageOpen = 0;
    if (CallsPages(g) && EndPage(g->hdc) <= 0) return PageFailure(g, "EndPage failed");
  }
  g->fPageOpen = 0;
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
