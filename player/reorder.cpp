// The logical pages re-ordered before the physical pages exist: booklet imposition, blank cells
// at page changes in N-up, and poster tiles.
#include <algorithm>
#include <vector>

#include "player/page_tables.h"
#include "player/player.h"
#include "platform/base/strings.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

// Byte position of the field in the raw g->JobFinish, used to write the rounded signature back.
constexpr size_t kSignatureAt = journal::OffsetOf(jl::kJobFinish, "wSignaturePages");

// Callers ask before they add pages, so an oversized job fails before the memory is taken. A total
// of exactly kMaxSides is allowed.
bool Grows(PlayerGlobals* g, uint64_t count, uint64_t more, const char* what) {
  if (count + more <= kMaxSides) return true;
  Fail(g, 1, std::string("jobfinish.sides: ") + what + " give a job of more than " + std::to_string(kMaxSides) +
                 " pages");
  return false;
}

std::vector<LogicalPage*> ToVector(LogicalPage* first) {
  std::vector<LogicalPage*> v;
  for (LogicalPage* p = first; p != nullptr; p = p->next) v.push_back(p);
  return v;
}

// Rewrites both links of each page from its place in the vector. The vector must hold the whole
// list, or pages left out would keep stale links.
LogicalPage* Relink(const std::vector<LogicalPage*>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    v[i]->prev = i > 0 ? v[i - 1] : nullptr;
    v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  }
  return v.empty() ? nullptr : v.front();
}

LogicalPage* LastOf(LogicalPage* first) {
  while (first != nullptr && first->next != nullptr) first = first->next;
  return first;
}

}  // namespace

// Pads the list, cuts it into signatures and puts each into folding order. *count must equal the
// length of the list on entry and includes the blanks on return. Null for a non-empty list means
// failure.
LogicalPage* ReorderBookletData(PlayerGlobals* g, LogicalPage* first, uint64_t* count) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (first == nullptr) return first;
  // The signature size, rounded up to whole sheets; 0 stands for one signature of all pages.
  uint64_t signature = jf.wSignaturePages;
  if (signature == 0) signature = *count;
  // Four pages go on a sheet, so 10 pages without a given size make one signature of (10 + 3) / 4
  // * 4 = 12.
  signature = (signature + 3) / 4 * 4;
  // The size must fit the 16-bit field as well as the cap on sides. When Grows refuses, it has
  // already recorded its error, so the message below is only for the first case.
  if (signature > 0xFFFF || !Grows(g, 0, signature, "the booklet's signatures")) {
    if (g->iError == 0) Fail(g, 1, "jobfinish.wSignaturePages: a signature beyond 65535 pages");
    return nullptr;
  }
  // The rounded size is stored low byte first, so that later reads of the job finish data see it.
  // The local jf still holds the old value.
  g->JobFinish[kSignatureAt] = static_cast<uint8_t>(signature);
  g->JobFinish[kSignatureAt + 1] = static_cast<uint8_t>(signature >> 8);

  // Blanks fill the last signature or only its last sheet. With 10 pages and a signature of 8, the
  // first gives 6 blanks and 16 pages, the second 2 blanks and 12 pages. The outer remainder makes
  // the padding 0 when nothing is needed.
  const uint64_t unit = (jf.wJobFinishFlags & jl::kJfPaddedSignatures) != 0 ? signature : 4;
  const uint64_t padding = (unit - *count % unit) % unit;
  if (!Grows(g, *count, padding, "the booklet's blank pages")) return nullptr;
  if (padding > 0 && AddBlankLogicalPages(g, TRUE, LastOf(first), padding) == nullptr) return nullptr;
  *count += padding;

  std::vector<LogicalPage*> pages = ToVector(first);
  // The blanks were added at the end before this, so right to left they come first.
  if ((jf.wJobFinishFlags & jl::kJfRightToLeft) != 0) std::reverse(pages.begin(), pages.end());
  // The signatures; the last holds the rest (the first, right to left).
  std::vector<std::pair<size_t, size_t>> signatures;  // first index, size
  const size_t n = pages.size(), s = static_cast<size_t>(signature);
  // With 12 pages and a signature of 8 the rest is 4. Left to right the sizes are 8 and 4, right
  // to left 4 and 8.
  const size_t rest = n % s;
  size_t at = 0;
  if ((jf.wJobFinishFlags & jl::kJfRightToLeft) != 0 && rest != 0) {
    signatures.emplace_back(0, rest);
    at = rest;
  }
  while (at < n) {
    const size_t size = std::min(s, n - at);
    signatures.emplace_back(at, size);
    at += size;
  }
  std::vector<LogicalPage*> out;
  out.reserve(n);
  // Pages are taken in pairs from both ends inwards, and the order within the pair flips each
  // time. A signature of 8 starting at 0 gives 7, 0, 1, 6, 5, 2, 3, 4. Sizes are multiples of
  // four, so no page is left without a partner.
  for (const auto& [start, size] : signatures) {
    size_t f = start, l = start + size - 1;
    bool lastFirst = true;
    for (size_t taken = 0; taken < size;) {
      const size_t a = lastFirst ? l : f, b = lastFirst ? f : l;
      out.push_back(pages[a]);
      ++taken;
      if (taken < size) {
        out.push_back(pages[b]);
        ++taken;
      }
      if (lastFirst) {
        --l;
        ++f;
      } else {
        ++f;
        --l;
      }
      lastFirst = !lastFirst;
    }
  }
  return Relink(out);
}

// Makes a page whose paper size or orientation differs from the page before it start a new side,
// by filling the rest of the current side with blanks. The mode bits choose which of the two
// differences count.
LogicalPage* InsertBlanksForPageChanges(PlayerGlobals* g, LogicalPage* first, uint64_t* count) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const uint32_t per = PagesPerSide(g);
  const bool paper = (jf.wPageChangeMode & 0x002) != 0, orientation = (jf.wPageChangeMode & 0x400) != 0;
  if (per <= 1 || (!paper && !orientation) || first == nullptr) return first;
  // The place of p on its side, counted from 1. The first page holds cell 1, so the loop starts
  // with the second.
  uint32_t cell = 1;
  for (LogicalPage* p = first->next; p != nullptr; p = p->next) {
    const LogicalPage* before = p->prev;
    ++cell;
    // A page that begins a side anyway needs no blanks, whatever has changed.
    if (cell > per) {
      cell = 1;
      continue;
    }
    const bool change = (paper && p->wPaperSize != before->wPaperSize) ||
                        (orientation && p->wOrientation != before->wOrientation);
    if (!change) continue;
    // Counts the cell p would have taken. With 4 cells and a change at cell 3, 2 blanks fill cells
    // 3 and 4, and p moves to cell 1 of the next side.
    const uint64_t fill = per - cell + 1;
    if (!Grows(g, *count, fill, "the blank cells at page changes")) return nullptr;
    // The blanks go before p, so the next page is still compared with p and not with a blank.
    if (AddBlankLogicalPages(g, FALSE, p, fill) == nullptr) return nullptr;
    *count += fill;
    cell = 1;
  }
  // Fills the last side too, so 10 pages at 4 a side get 2 more blanks.
  const uint64_t padding = (per - *count % per) % per;
  if (!Grows(g, *count, padding, "the blank cells at page changes")) return nullptr;
  if (padding > 0 && AddBlankLogicalPages(g, TRUE, LastOf(first), padding) == nullptr) return nullptr;
  *count += padding;
  // A blank put before the first page would start the list.
  while (first->prev != nullptr) first = first->prev;
  return first;
}

// Finds the number of tiles across and down for one page. The extra tiles and the overlap are
// stored in the page itself, so copies made from it afterwards carry them.
BOOL GetPosterPageCount(PlayerGlobals* g, LogicalPage* page, int32_t* columns, int32_t* rows) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const std::vector<uint8_t> dm = GetDevmodeForPage(g, FALSE, page);
  if (dm.empty()) return FALSE;
  POINT res{}, printable{};
  if (!GetPaperSizes(g, reinterpret_cast<const DEVMODEW*>(dm.data()), &res, &printable, nullptr, nullptr, 0))
    return FALSE;
  const int64_t s = jf.wScalePercent;
  int32_t* counts[2] = {columns, rows};
  int32_t* extras[2] = {&page->iPosterExtraX, &page->iPosterExtraY};
  int32_t* overlaps[2] = {&page->iPosterOverlapX, &page->iPosterOverlapY};
  const int64_t sizes[2] = {printable.x, printable.y}, resolutions[2] = {res.x, res.y};
  for (int d = 0; d < 2; ++d) {
    // The overlap in device units. A value of 50 with 100 border units at a resolution of 600
    // gives 300. With zero border units the value is taken as it is.
    const int64_t overlap =
        jf.wBorderUnits != 0 ? int64_t{jf.wPosterOverlap} * resolutions[d] / jf.wBorderUnits : jf.wPosterOverlap;
    // An overlap of the whole printable size or more never ends the count.
    if (overlap >= sizes[d])
      return Fail(g, 1, "jobfinish.wPosterOverlap: an overlap of " + std::to_string(overlap) + " of a page of " +
                            std::to_string(sizes[d]) + " device units"),
             FALSE;
    // The overlap as a rounded percentage of the printable size: 300 of 4800 gives 6. The check
    // above has also ruled out a zero divisor.
    const int64_t o = MulDiv(100, static_cast<int>(overlap), static_cast<int>(sizes[d]));
    int64_t k = (s + 99) / 100;
    int32_t extra = 0;
    // Each added tile brings another overlap to cover, so k grows until it agrees with its own
    // result. At 200 percent and an overlap of 6, k = 2 needs 305 / 100 = 3, and k = 3 needs 311 /
    // 100 = 3, so there are 3 tiles, one of them extra.
    while (k != (s + o * (k - 1) + 99) / 100) {
      ++k;
      ++extra;
      // An overlap just below the page size can round to 100 percent, and then the count would not
      // settle. The cap ends the loop.
      if (k > kMaxPosterTiles) break;
    }
    if (k > kMaxPosterTiles)
      return Fail(g, 1, "jobfinish.wScalePercent: a poster of more than " + std::to_string(kMaxPosterTiles) +
                            " tiles in a direction"),
             FALSE;
    *counts[d] = static_cast<int32_t>(k);
    *extras[d] = extra;
    *overlaps[d] = static_cast<int32_t>(overlap);
  }
  return TRUE;
}

// Follows each page with copies of itself, one for each further tile. A poster of 2 by 3 adds 5
// copies, numbered 1 to 5.
LogicalPage* ReorderPosterData(PlayerGlobals* g, LogicalPage* first, uint64_t* count) {
  for (LogicalPage* p = first; p != nullptr;) {
    int32_t columns = 1, rows = 1;
    if (!GetPosterPageCount(g, p, &columns, &rows)) return nullptr;
    const uint64_t tiles = uint64_t(columns) * uint64_t(rows);
    if (!Grows(g, *count, tiles - 1, "the poster tiles")) return nullptr;
    LogicalPage* last = p;
    for (uint64_t t = 1; t < tiles; ++t) {
      LogicalPage* copy = NewLogicalPage(g);
      if (copy == nullptr) return nullptr;
      *copy = *p;
      copy->iPosterTile = static_cast<int32_t>(t);
      // The assignment above also copied p's links, so both are set anew before the neighbours are
      // joined to the copy.
      copy->prev = last;
      copy->next = last->next;
      if (last->next != nullptr) last->next->prev = copy;
      last->next = copy;
      last = copy;
    }
    *count += tiles - 1;
    // Steps past the new copies, which would otherwise be tiled again.
    p = last->next;
  }
  return first;
}

// A booklet takes precedence over N-up, and poster tiling comes last, so it also covers blanks
// added before it. An empty list returns null without an error, so callers have to tell the two
// apart by iError.
LogicalPage* ReorderLogicalPages(PlayerGlobals* g, LogicalPage* first, uint64_t* count) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (jf.wBooklet == 1) {
    first = ReorderBookletData(g, first, count);
  } else if ((jf.wJobFinishFlags & jl::kJfNup) != 0) {
    first = InsertBlanksForPageChanges(g, first, count);
  }
  if (g->iError == 0 && jf.wLayoutType == 6 && jf.wScalePercent > 100) first = ReorderPosterData(g, first, count);
  return g->iError == 0 ? first : nullptr;
}

}  // namespace velq::player
