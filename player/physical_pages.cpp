// The physical pages made of the logical pages, the sheets that pair them, and the list
// operations the later steps share.
#include <new>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

// Booklet wins over N-up when both are set. A grid of 2 columns by 3 rows gives 6.
uint32_t PagesPerSide(const PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (jf.wBooklet == 1) return 2;
  if ((jf.wJobFinishFlags & jl::kJfNup) != 0) return uint32_t{jf.wNupColumns} * jf.wNupRows;
  return 1;
}

LogicalPage* NewLogicalPage(PlayerGlobals* g) {
  auto* p = new (std::nothrow) LogicalPage{};
  if (p == nullptr) Fail(g, 1, "memory: a logical page");
  return p;
}

PhysicalPage* NewPhysicalPage(PlayerGlobals* g) {
  auto* p = new (std::nothrow) PhysicalPage{};
  if (p == nullptr) Fail(g, 1, "memory: a physical page");
  return p;
}

void FreeLogicalList(LogicalPage* first) {
  while (first != nullptr) {
    LogicalPage* next = first->next;
    delete first;
    first = next;
  }
}

void FreePhysicalPage(PhysicalPage* page) {
  if (page == nullptr) return;
  // A copy shares its logical pages with the side it was made from, so only the original frees
  // them.
  if ((page->dwFlags & kPhysCopy) == 0) FreeLogicalList(page->lpLogPages);
  delete page;
}

// Returns the last blank made. Null means failure, but also a count of 0, so iError tells them
// apart. No list head is updated here: a caller that inserts before the first page must move its
// own head pointer.
LogicalPage* AddBlankLogicalPages(PlayerGlobals* g, BOOL after, LogicalPage* page, uint64_t count) {
  LogicalPage* last = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    LogicalPage* b = NewLogicalPage(g);
    if (b == nullptr) return nullptr;
    b->dwFlags = kLogBlank;
    b->iPageNumber = kPageBlank;
    if (page != nullptr) {
      // A blank takes its neighbour's DEVMODE, so that it never starts a change of its own.
      b->dwDevmodeOffset = page->dwDevmodeOffset;
      b->wDevmodeSize = page->wDevmodeSize;
      b->wPaperSize = page->wPaperSize;
      b->wOrientation = page->wOrientation;
    }
    if (after) {
      // Each blank follows the previous one: three after P give P, b1, b2, b3, and b3 is returned.
      // Without a page the first blank starts a new chain.
      LogicalPage* anchor = last != nullptr ? last : page;
      b->prev = anchor;
      b->next = anchor != nullptr ? anchor->next : nullptr;
      if (anchor != nullptr) {
        if (anchor->next != nullptr) anchor->next->prev = b;
        anchor->next = b;
      }
    } else {
      // Each blank goes directly before the page, so two before P give b1, b2, P, and b2 is
      // returned.
      b->next = page;
      b->prev = page != nullptr ? page->prev : nullptr;
      if (page != nullptr) {
        if (page->prev != nullptr) page->prev->next = b;
        page->prev = b;
      }
    }
    last = b;
  }
  return last;
}

// The old links of other are overwritten, so it must already be out of any chain. A null node
// makes it a chain of its own; the caller sets the head.
void InsertLinkAfter(PhysicalPage* node, PhysicalPage* other) {
  if (node == nullptr) {
    other->prev = other->next = nullptr;
    return;
  }
  other->prev = node;
  other->next = node->next;
  if (node->next != nullptr) node->next->prev = other;
  node->next = other;
}

// The blank inherits the side's measurements and settings through the struct copy. Its sheet index
// and back-side flag are also inherited and stay stale until ReCreateSheetList runs.
PhysicalPage* AppendBlankPhysicalPage(PlayerGlobals* g, PhysicalPage* page) {
  PhysicalPage* b = NewPhysicalPage(g);
  if (b == nullptr) return nullptr;
  *b = *page;
  // Without this, two sides would own the same logical pages and both would free them.
  b->lpLogPages = nullptr;
  b->dwFlags = (page->dwFlags | kPhysBlank) & ~kPhysCopy;
  InsertLinkAfter(page, b);
  return b;
}

BOOL LastLogicalPage(const PlayerGlobals* g) {
  return g->lpCurLogPage == nullptr || g->lpCurLogPage->next == nullptr ? TRUE : FALSE;
}

uint64_t CountSides(const PlayerGlobals* g) {
  uint64_t n = 0;
  for (const PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) ++n;
  return n;
}

std::vector<PhysicalPage*> ChainOf(const PlayerGlobals* g) {
  std::vector<PhysicalPage*> v;
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) v.push_back(p);
  return v;
}

// Rewrites both links of every listed side. Sides left out are not freed, and the sheets keep the
// former pairing until ReCreateSheetList is called.
void SetChain(PlayerGlobals* g, const std::vector<PhysicalPage*>& sides) {
  for (size_t i = 0; i < sides.size(); ++i) {
    sides[i]->prev = i > 0 ? sides[i - 1] : nullptr;
    sides[i]->next = i + 1 < sides.size() ? sides[i + 1] : nullptr;
  }
  g->lpPhysPages = sides.empty() ? nullptr : sides.front();
}

// The copy borrows the original's logical pages, so they must not be used through it once the
// original is freed. It is returned unlinked.
PhysicalPage* CopySide(PlayerGlobals* g, const PhysicalPage* side) {
  PhysicalPage* c = NewPhysicalPage(g);
  if (c == nullptr) return nullptr;
  *c = *side;
  c->prev = c->next = nullptr;
  c->dwFlags |= kPhysCopy;
  return c;
}

// Cuts the logical list into runs, one per side, and takes ownership of it: ten pages at four per
// side give sides of 4, 4 and 2.
int CreatePhysicalPages(PlayerGlobals* g, LogicalPage* first) {
  const uint32_t per = PagesPerSide(g);
  PhysicalPage* last = nullptr;
  LogicalPage* lp = first;
  g->lpLogPages = nullptr;  // handed over to the physical pages
  while (lp != nullptr) {
    PhysicalPage* pp = NewPhysicalPage(g);
    if (pp == nullptr) {
      // Only the pages not yet attached are freed here; those on finished sides belong to the
      // chain and go with CleanUpPageTables.
      FreeLogicalList(lp);
      return g->iError;
    }
    pp->lpLogPages = lp;
    bool blank = true;
    LogicalPage* tail = lp;
    for (uint32_t i = 0; i < per && lp != nullptr; ++i) {
      // A side counts as blank only when all its logical pages are blank.
      blank = blank && (lp->dwFlags & kLogBlank) != 0;
      tail = lp;
      lp = lp->next;
    }
    // Each side's run must end here, or freeing one side would run on into the pages of the next.
    tail->next = nullptr;
    if (lp != nullptr) lp->prev = nullptr;
    if (blank) pp->dwFlags |= kPhysBlank;
    InsertLinkAfter(last, pp);
    if (last == nullptr) g->lpPhysPages = pp;
    last = pp;
  }
  return ReCreateSheetList(g, nullptr);
}

namespace {

void FreeLinks(BackSideLink* link) {
  while (link != nullptr) {
    BackSideLink* next = link->next;
    delete link;
    link = next;
  }
}

}  // namespace

// Walks the sides in chain order and reuses existing Sheet nodes in place. With duplex, five sides
// give three sheets, the last without a back. A null argument keeps the current chain head.
int ReCreateSheetList(PlayerGlobals* g, PhysicalPage* first) {
  if (first != nullptr) g->lpPhysPages = first;
  PhysicalPage* pp = g->lpPhysPages;
  const bool duplex = (g->dwPlayFlags & 1u) != 0;
  // Pointing at the link rather than the node lets the head and later sheets be filled in the same
  // way, and a new sheet is reachable for cleanup at once.
  Sheet** link = &g->lpSheets;
  Sheet* prev = nullptr;
  DWORD index = 0;
  while (pp != nullptr) {
    Sheet* s = *link;
    if (s == nullptr) {
      s = new (std::nothrow) Sheet{};
      if (s == nullptr) return Fail(g, 1, "memory: the sheets");
      *link = s;
    }
    s->prev = prev;
    s->dwSheetIndex = index;
    s->lpFront = pp;
    // The side may have been a back in an earlier pairing; a stale flag would make
    // ViewportPlacement mirror it.
    pp->dwFlags &= ~kPhysBack;
    pp->iSheetIndex = static_cast<int32_t>(index);
    pp = pp->next;
    if (duplex && pp != nullptr) {
      if (s->lpBackLinks == nullptr) {
        s->lpBackLinks = new (std::nothrow) BackSideLink{};
        if (s->lpBackLinks == nullptr) return Fail(g, 1, "memory: the sheets");
      }
      // One back link is kept and reused; extra ones from earlier use are dropped.
      FreeLinks(s->lpBackLinks->next);
      s->lpBackLinks->next = nullptr;
      s->lpBackLinks->prev = nullptr;
      s->lpBackLinks->lpPage = pp;
      pp->dwFlags |= kPhysBack;
      pp->iSheetIndex = static_cast<int32_t>(index);
      pp = pp->next;
    } else {
      FreeLinks(s->lpBackLinks);
      s->lpBackLinks = nullptr;
    }
    ++index;
    prev = s;
    link = &s->next;
  }
  // Sheets left over are freed with their links.
  Sheet* rest = *link;
  *link = nullptr;
  while (rest != nullptr) {
    Sheet* next = rest->next;
    FreeLinks(rest->lpBackLinks);
    delete rest;
    rest = next;
  }
  return 0;
}

// Sheets only point at sides, while sides own their logical pages, unless they are copies.
// Clearing the pointers afterwards makes a second call harmless and leaves no current page
// dangling.
void CleanUpPageTables(PlayerGlobals* g) {
  for (Sheet* s = g->lpSheets; s != nullptr;) {
    Sheet* next = s->next;
    FreeLinks(s->lpBackLinks);
    delete s;
    s = next;
  }
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr;) {
    PhysicalPage* next = p->next;
    FreePhysicalPage(p);
    p = next;
  }
  FreeLogicalList(g->lpLogPages);
  FreeLogicalList(g->lpInstructionPages);
  FreePaperCache(g);
  g->lpSheets = nullptr;
  g->lpPhysPages = nullptr;
  g->lpLogPages = nullptr;
  g->lpInstructionPages = nullptr;
  g->lpCurPhysPage = nullptr;
  g->lpCurLogPage = nullptr;
}

}  // namespace velq::player
