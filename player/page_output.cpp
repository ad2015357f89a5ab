// Page output: the sides are printed in chain order, each after a DC reset when it needs another
// DEVMODE and its side escapes, with one StartPage and EndPage, the side's mapping and its marks;
// the logical pages of a side are played one after the other on it, each with its own mapping,
// clip and marks (a blank one is skipped, a blank side is an empty printer page with its marks);
// the document ends with EndDoc after a complete play or AbortDoc otherwise.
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

int32_t StartPhysicalPage(PlayerGlobals* g) {
  if (CallsPages(g) && StartPage(g->hdc) <= 0) return PageFailure(g, "StartPage failed");
  SetViewPortsForPhysicalPage(g);
  DoPhysicalPageMarks(g, g->lpCurPhysPage, 0);
  return g->iError;
}

int32_t StartLogicalPage(PlayerGlobals* g) {
  SetViewPortsForPhysicalPage(g);
  DoLogicalPageMarks(g, g->lpCurLogPage, 1);
  if (!SetViewPortsForLogicalPage(g)) return g->iError != 0 ? g->iError : Fail(g, 1, "page.mapping: no page to map");
  DoLogicalPageMarks(g, g->lpCurLogPage, 0);
  return g->iError;
}

int32_t ThrowBlankPage(PlayerGlobals* g) {
  g->lpCurLogPage = nullptr;
  if (StartPhysicalPage(g) != 0) return g->iError;
  g->fPageOpen = 1;
  return DoEndPage(g);
}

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
    if (newSide) {
      if (!DoResetDC(g)) return g->iError != 0 ? g->iError : Fail(g, 1, "ResetDCW failed");
      InitializePhysicalPage(g);
      if (g->iError != 0) return g->iError;
    }
    if (newSide && ((side->dwFlags & kPhysBlank) != 0 || g->lpCurLogPage == nullptr)) {
      // A blank side: an empty printer page with its marks, no record read.
      if (ThrowBlankPage(g) != 0) return g->iError;
      continue;
    }
    const LogicalPage* lp = g->lpCurLogPage;
    OpenLogicalPage(g, lp);
    g->fPageOpen = 1;
    if (newSide && StartPhysicalPage(g) != 0) return g->iError;
    if ((lp->dwFlags & kLogBlank) != 0) {
      if (DoEndPage(g) != 0) return g->iError;
      continue;
    }
    return StartLogicalPage(g);
  }
}

int32_t DoEndPage(PlayerGlobals* g) {
  if (g->fPageOpen == 0) return FailAt(g, 1, "page.end: record 5 outside a page", g->qwRecordPos);
  if (g->hdc == nullptr) {
    g->fPageOpen = 0;
    return g->iError;
  }
  const PhysicalPage* side = g->lpCurPhysPage;
  const LogicalPage* lp = g->lpCurLogPage;
  const bool printed = side != nullptr && (side->dwFlags & kPhysBlank) == 0 && lp != nullptr &&
                       (lp->dwFlags & kLogBlank) == 0;
  if (printed) DoLogicalPageMarks(g, lp, 2);
  SetViewPortsForPhysicalPage(g);
  if (printed) DoLogicalPageMarks(g, lp, 3);
  ++g->wLogicalIndex;
  if (LastLogicalPage(g)) {
    if (side != nullptr && (side->dwFlags & kPhysInstruction) == 0) g->iPagesPrinted += side->wCopies;
    DoPhysicalPageMarks(g, side, 1);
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
