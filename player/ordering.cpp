// The order of the sides: blank backs for duplex, new sheets at paper changes, reversal, repeated
// sheets, collated copies and the two passes of manual duplex.
#include <algorithm>
#include <new>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

bool Duplex(const PlayerGlobals* g) { return (g->dwPlayFlags & 1u) != 0; }
bool Collating(const PlayerGlobals* g) { return (JobFinishOf(g).wJobFinishFlags & jl::kJfCollate) != 0; }

// Null only when the chain is empty.
PhysicalPage* LastSide(const PlayerGlobals* g) {
  PhysicalPage* p = g->lpPhysPages;
  while (p != nullptr && p->next != nullptr) p = p->next;
  return p;
}

// The sides of a sheet: its front, then its back links.
std::vector<PhysicalPage*> SidesOf(const Sheet* s) {
  std::vector<PhysicalPage*> v;
  if (s->lpFront != nullptr) v.push_back(s->lpFront);
  for (const BackSideLink* l = s->lpBackLinks; l != nullptr; l = l->next)
    if (l->lpPage != nullptr) v.push_back(l->lpPage);
  return v;
}

// Dividing the bound avoids overflow in sides * factor. With a bound of 100 and a factor of 3, 33
// sides pass and 34 fail.
bool Fits(PlayerGlobals* g, uint64_t sides, uint64_t factor, const char* what) {
  if (factor == 0 || sides <= kMaxSides / factor) return true;
  Fail(g, 1, std::string("jobfinish.sides: ") + what + " give a job of more than " + std::to_string(kMaxSides) +
                 " sides");
  return false;
}

}  // namespace

// An odd job gets one blank at its end, 3 sides becoming 4, so that a following copy starts on a
// front. A single side stays alone unless it is repeated or collated.
int AddBlanksForDuplex(PlayerGlobals* g) {
  if (!Duplex(g)) return g->iError;
  const uint64_t sides = CountSides(g);
  if (sides <= 1 && g->iRepeatCount <= 1 && !Collating(g)) return g->iError;
  if (sides % 2 == 0) return g->iError;
  if (AppendBlankPhysicalPage(g, LastSide(g)) == nullptr) return g->iError;
  ++g->iTotalPhysPages;
  ++g->iTotalJobPages;
  return g->iError;
}

// Walks the chain in pairs of front and back. Paper sizes 1 1 1 2 become 1 1, 1 blank, 2 blank:
// six sides, with no sheet mixing two papers.
int AdjustForDuplexThrow(PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (jf.wBooklet == 1 || (jf.wPageChangeMode & 0x004) == 0 || !Duplex(g) || g->iTotalJobPages <= 1)
    return g->iError;
  // Each blank back is a side more: the job's bound holds before any is added.
  uint64_t sides = CountSides(g);
  // Counts the blank as it grants it, so each later call is checked against the grown job.
  auto room = [g, &sides] {
    if (!Fits(g, sides + 1, 1, "the blank backs at paper changes")) return false;
    ++sides;
    return true;
  };
  PhysicalPage* front = g->lpPhysPages;
  while (front != nullptr) {
    // Taken before a blank is linked in, so the walk goes on at the next real side and skips the
    // blank.
    PhysicalPage* next = front->next;
    if (next == nullptr) {
      // A last front without a back: dropped when blank, else given a blank back.
      if ((front->dwFlags & kPhysBlank) != 0 && front != g->lpPhysPages) {
        // front->prev exists here because the condition above excludes the first side; a job of
        // one blank side keeps it.
        front->prev->next = nullptr;
        FreePhysicalPage(front);
      } else if (!room() || AppendBlankPhysicalPage(g, front) == nullptr) {
        return g->iError;
      }
      break;
    }
    if (next->wPaperSize == front->wPaperSize) {
      front = next->next;
    } else {
      if (!room() || AppendBlankPhysicalPage(g, front) == nullptr) return g->iError;
      front = next;
    }
  }
  // The old sheet list still pairs the sides as they were, so it is rebuilt from the new chain.
  return ReCreateSheetList(g, nullptr);
}

// Sides 1 2 3 4 on two sheets become 3 4 1 2 by sheets, each front staying ahead of its back, and
// 4 3 2 1 by sides.
int ReversePages(PlayerGlobals* g, BOOL bySheets) {
  std::vector<PhysicalPage*> sides;
  if (bySheets) {
    std::vector<const Sheet*> sheets;
    for (const Sheet* s = g->lpSheets; s != nullptr; s = s->next) sheets.push_back(s);
    if (sheets.size() <= 1) return g->iError;
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
      for (PhysicalPage* p : SidesOf(*it)) sides.push_back(p);
  } else {
    sides = ChainOf(g);
    if (sides.size() <= 1) return g->iError;
    std::reverse(sides.begin(), sides.end());
  }
  SetChain(g, sides);
  return ReCreateSheetList(g, nullptr);
}

// The sheet's own sides are collected before anything is linked, so copies are never copied again.
// Sides A B with a repeat count of 3 become A B A B A B, each copy following the previous one.
int AddRepeatPages(PlayerGlobals* g, Sheet* sheet) {
  const std::vector<PhysicalPage*> own = SidesOf(sheet);
  if (own.empty()) return g->iError;
  PhysicalPage* after = own.back();
  for (int32_t r = 1; r < g->iRepeatCount; ++r) {
    for (const PhysicalPage* side : own) {
      PhysicalPage* c = CopySide(g, side);
      if (c == nullptr) return g->iError;
      c->iRepeatNumber = side->iRepeatNumber + r;
      InsertLinkAfter(after, c);
      after = c;
    }
  }
  return g->iError;
}

int AddRepeatSheets(PlayerGlobals* g) {
  if (g->iRepeatCount < 2) return g->iError;
  // The bound is tested for the whole job before the first copy is made.
  if (!Fits(g, CountSides(g), static_cast<uint64_t>(g->iRepeatCount), "the repeat count")) return g->iError;
  for (Sheet* s = g->lpSheets; s != nullptr; s = s->next)
    if (AddRepeatPages(g, s) != 0) return g->iError;
  // The loop above goes by the sheet list, which does not yet know the new sides; only now may it
  // be rebuilt.
  if (ReCreateSheetList(g, nullptr) != 0) return g->iError;
  g->iTotalPhysPages *= g->iRepeatCount;
  return g->iError;
}

// The copies are not in the page chain until AppendSheet links them. When a side cannot be copied,
// the partly built sheet is still returned, so the caller has to check iError and free what it
// got.
Sheet* DuplicateSheet(PlayerGlobals* g, Sheet* sheet, int32_t copyNumber) {
  auto* s = new (std::nothrow) Sheet{};
  if (s == nullptr) return Fail(g, 1, "memory: the sheets"), nullptr;
  BackSideLink** link = &s->lpBackLinks;
  BackSideLink* prev = nullptr;
  for (PhysicalPage* side : SidesOf(sheet)) {
    PhysicalPage* c = CopySide(g, side);
    if (c == nullptr) break;
    c->iCopyNumber = copyNumber;
    if (s->lpFront == nullptr) {
      s->lpFront = c;
      continue;
    }
    auto* l = new (std::nothrow) BackSideLink{c, nullptr, prev};
    if (l == nullptr) {
      // The sheet does not hold this copy yet, so the caller's cleanup would not find it.
      delete c;
      Fail(g, 1, "memory: the sheets");
      break;
    }
    *link = l;
    link = &l->next;
    prev = l;
  }
  s->dwSheetIndex = sheet->dwSheetIndex;
  return s;
}

int AppendSheet(PlayerGlobals* g, Sheet* last, Sheet* sheet) {
  // The last sheet's last side ends the chain.
  if (last == nullptr || last->lpFront == nullptr) return Fail(g, 1, "collation: no last sheet to append a copy to");
  // Taken before linking; the new sides go in after it one by one, front first.
  PhysicalPage* tail = SidesOf(last).back();
  last->next = sheet;
  sheet->prev = last;
  for (PhysicalPage* side : SidesOf(sheet)) {
    InsertLinkAfter(tail, side);
    tail = side;
  }
  return g->iError;
}

// Turns the copy count into real sheets: A B with three copies becomes A B A B A B. The count
// comes from the devmode of the first side.
int DoSoftwareCollation(PlayerGlobals* g) {
  if (!Collating(g) || g->lpPhysPages == nullptr) return g->iError;
  const std::vector<uint8_t> dm = GetDevmodeForPage(g, TRUE, g->lpPhysPages);
  if (dm.empty()) return g->iError;
  const int32_t copies = journal::Le16(dm.data() + 86);
  if (copies <= 1) return g->iError;
  if (!Fits(g, CountSides(g), static_cast<uint64_t>(copies), "the collated copies")) return g->iError;
  // The copies are about to become sides of their own, so a count left above 1 would multiply them
  // again.
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) p->wCopies = 1;
  // Marks where the originals end. The list grows while it is walked, so the inner loop stops at
  // this sheet and not at null.
  Sheet* lastOriginal = g->lpSheets;
  while (lastOriginal != nullptr && lastOriginal->next != nullptr) lastOriginal = lastOriginal->next;
  Sheet* last = lastOriginal;
  for (int32_t copy = 1; copy < copies; ++copy) {
    for (Sheet* s = g->lpSheets;; s = s->next) {
      Sheet* d = DuplicateSheet(g, s, copy);
      if (d == nullptr) return g->iError;
      if (d->lpFront == nullptr || g->iError != 0) {
        // Nothing of it is in the chain yet.
        for (PhysicalPage* side : SidesOf(d)) delete side;
        // The links are separate allocations from the sides they point to, so both have to be
        // freed.
        for (BackSideLink* l = d->lpBackLinks; l != nullptr;) {
          BackSideLink* next = l->next;
          delete l;
          l = next;
        }
        delete d;
        return g->iError != 0 ? g->iError : Fail(g, 1, "collation: a sheet without sides");
      }
      if (AppendSheet(g, last, d) != 0) return g->iError;
      last = d;
      if (s == lastOriginal) break;
    }
  }
  if (ReCreateSheetList(g, nullptr) != 0) return g->iError;
  g->iTotalPhysPages *= copies;
  return g->iError;
}

// Splits the job into fronts, then backs: 1 2 3 4 5 becomes 1 3 5 2 4, or 1 3 5 4 2 with reversed
// backs. Neighbours in the chain no longer share a sheet afterwards, and the sheet list is not
// rebuilt here.
int AdjustForManualDuplex(PlayerGlobals* g) {
  if ((JobFinishOf(g).wJobFinishFlags & jl::kJfManualDuplex) == 0) return g->iError;
  const std::vector<PhysicalPage*> sides = ChainOf(g);
  if (sides.size() <= 1) return g->iError;
  std::vector<PhysicalPage*> odd, even;
  for (size_t i = 0; i < sides.size(); ++i) (i % 2 == 0 ? odd : even).push_back(sides[i]);
  if ((JobFinishOf(g).wJobFinishFlags & jl::kJfReverseBacks) != 0) std::reverse(even.begin(), even.end());
  // Set after the reversal so that it marks the side that really opens the second pass. With at
  // least two sides, even is never empty.
  even.front()->dwFlags |= kPhysDuplexMessage;
  odd.insert(odd.end(), even.begin(), even.end());
  SetChain(g, odd);
  return g->iError;
}

}  // namespace velq::player
