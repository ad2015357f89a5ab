// The page tables in their plainest form: the logical pages of the page summary, one logical page
// per physical page, and the sheets that pair physical pages for duplex. A job-finishing record
// that asks for any arrangement of the pages is refused here.
#include <new>

#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

namespace {

constexpr size_t kDmDuplex = 94;  // dmDuplex of the public DEVMODE

// The arrangement a job-finishing record asks for, or "" for pages printed as they come.
std::string ArrangementAsked(const PlayerGlobals* g) {
  // The tests run in order and the first match names the refusal, so a booklet that also sets the
  // N-up flag is reported as a booklet.
  const journal::JobFinishRec r = JobFinishOf(g);
  if (r.wBooklet != 0) return "a booklet";
  // N-up counts as asked for by the flag or by more than one cell; 1 x 1 or a zero count without
  // the flag passes. The product is taken in 32 unsigned bits because two large WORDs would
  // overflow an int.
  if ((r.wJobFinishFlags & jl::kJfNup) != 0 || uint32_t{r.wNupColumns} * r.wNupRows > 1) return "N-up";
  if (r.wLayoutType != 1) return "layout type " + std::to_string(r.wLayoutType);
  if (r.wPageOrder != 1) return "page order " + std::to_string(r.wPageOrder);
  if ((r.wJobFinishFlags & jl::kJfRepeat) != 0 || g->iRepeatCount != 1) return "repeated sheets";
  if ((r.wJobFinishFlags & jl::kJfCollate) != 0) return "collation";
  if ((r.wJobFinishFlags & jl::kJfManualDuplex) != 0) return "manual duplex";
  if (r.bInstructionPages != 0) return "instruction pages";
  return {};
}

}  // namespace

// Fills g->lpLogPages in summary order and sets the duplex bit that ReCreateSheetList reads. After
// a failure the pages built so far remain in the list for CleanUpPageTables.
int LoadPageData(PlayerGlobals* g, const journal::Trailer& t) {
  journal::ParseContext ctx{g->journal.bytes, nullptr};
  journal::Record doc;
  journal::ParseError e;
  if (!journal::ParseRecord(ctx, 0, t.summaryPos, doc, &e)) return FailParse(g, e);
  if (doc.type != journal::JR_DOCHEAD) return FailAt(g, 1, "dochead.first: the journal does not begin with record 1", 0);
  const uint16_t duplex = journal::Le16(doc.devmode.data() + kDmDuplex);
  if (duplex == 2 || duplex == 3)
    g->dwPlayFlags |= 1u;
  else
    g->dwPlayFlags &= ~1u;

  std::vector<journal::SummaryPage> pages;
  if (!journal::ReadPageSummary(g->journal, pages, nullptr, &e)) return FailParse(g, e);
  g->iTotalPhysPages = g->iTotalJobPages = static_cast<int32_t>(pages.size());
  g->iPagesPrinted = 0;
  // Points at the link to fill next, first the list head and then each page's next, so the first
  // page needs no special case.
  PlayerLogPage** tail = &g->lpLogPages;
  int32_t number = 0;
  for (const journal::SummaryPage& p : pages) {
    // Widened to 64 bits so that a large position plus length cannot wrap and pass the range test.
    const uint64_t end = uint64_t{p.entry.pos} + p.entry.length;
    if (p.entry.length == 0 || p.entry.pos < doc.end || end > t.summaryPos)
      return FailAt(g, 1, "page.span: a page outside the records between record 1 and the page summary", p.entryPos);
    auto* lp = new (std::nothrow) PlayerLogPage;
    if (lp == nullptr) return Fail(g, 1, "memory: the logical pages");
    lp->pos = p.entry.pos;
    lp->length = p.entry.length;
    lp->pageNo = ++number;
    lp->paperSize = p.entry.paperSize;
    lp->orientation = p.entry.orientation;
    *tail = lp;
    tail = &lp->next;
  }
  return 0;
}

// An arrangement is refused before any page is read, so a refusal leaves the page lists as they
// were.
int LoadPageSummary(PlayerGlobals* g, const journal::Trailer& t) {
  const std::string asked = ArrangementAsked(g);
  if (!asked.empty())
    return FailAt(g, 1, "jobfinish.arrangement: " + asked + " is not played by this player", t.jobFinishPos);
  if (LoadPageData(g, t) != 0) return g->iError;
  return CreatePhysicalPages(g, g->lpLogPages);
}

// Makes one side for each logical page, in the same order. A side only points to its logical page;
// the logical list still owns it, and CleanUpPageTables frees the two lists separately.
int CreatePhysicalPages(PlayerGlobals* g, PlayerLogPage* first) {
  PlayerPhysPage** tail = &g->lpPhysPages;
  for (PlayerLogPage* lp = first; lp != nullptr; lp = lp->next) {
    auto* pp = new (std::nothrow) PlayerPhysPage;
    if (pp == nullptr) return Fail(g, 1, "memory: the physical pages");
    pp->logical = lp;
    *tail = pp;
    tail = &pp->next;
  }
  return ReCreateSheetList(g, nullptr);
}

// Pairs the sides from first on, or from the head of the chain when first is null, and always
// fills the sheet list from its start. Existing sheets are reused, new ones are added when they
// run out. Five sides give the sheets 1+2, 3+4 and 5 alone in duplex, and five sheets otherwise.
int ReCreateSheetList(PlayerGlobals* g, PlayerPhysPage* first) {
  PlayerPhysPage* pp = first != nullptr ? first : g->lpPhysPages;
  const bool duplex = (g->dwPlayFlags & 1u) != 0;
  PlayerSheet** link = &g->lpSheets;
  int32_t index = 0;
  while (pp != nullptr) {
    PlayerSheet* s = *link;
    if (s == nullptr) {
      s = new (std::nothrow) PlayerSheet;
      if (s == nullptr) return Fail(g, 1, "memory: the sheets");
      *link = s;
    }
    s->index = index++;
    s->front = pp;
    // Set again on every run, since an earlier pairing may have made this side a back.
    pp->back = false;
    pp = pp->next;
    // A reused sheet may still point to an old back side; an odd last side must end up without
    // one.
    s->back = nullptr;
    if (duplex && pp != nullptr) {
      s->back = pp;
      pp->back = true;
      pp = pp->next;
    }
    link = &s->next;
  }
  // Sheets left over are freed.
  PlayerSheet* rest = *link;
  *link = nullptr;
  // link stands behind the last sheet used, so the list was cut there first. If five sheets
  // existed and three are needed, the last two go; with no sides at all, every sheet goes.
  while (rest != nullptr) {
    PlayerSheet* next = rest->next;
    delete rest;
    rest = next;
  }
  return 0;
}

// Each step runs only while iError is 0, so an earlier error passes through unchanged.
int CompletePageLayout(PlayerGlobals* g) {
  // Re-pair the sheets, count and number the physical pages; nothing here moves the journal's
  // position.
  if (g->iError == 0) ReCreateSheetList(g, nullptr);
  if (g->iError == 0) {
    int32_t n = 0;
    // Sides are numbered from 1 in chain order, and the count replaces both totals set by
    // LoadPageData.
    for (PlayerPhysPage* pp = g->lpPhysPages; pp != nullptr; pp = pp->next) pp->number = ++n;
    g->iTotalPhysPages = g->iTotalJobPages = n;
  }
  if (g->iError == 0) g->lpPaperCache = nullptr;
  return g->iError;
}

// Each loop saves next before it deletes the node. The sheets and sides hold plain pointers to one
// another's data, so each node is deleted once, through its own list.
void CleanUpPageTables(PlayerGlobals* g) {
  for (PlayerSheet* s = g->lpSheets; s != nullptr;) {
    PlayerSheet* next = s->next;
    delete s;
    s = next;
  }
  for (PlayerPhysPage* p = g->lpPhysPages; p != nullptr;) {
    PlayerPhysPage* next = p->next;
    delete p;
    p = next;
  }
  for (PlayerLogPage* p = g->lpLogPages; p != nullptr;) {
    PlayerLogPage* next = p->next;
    delete p;
    p = next;
  }
  // With the heads null a second call finds nothing to free, and the current-page pointers must
  // not outlive the pages they point to.
  g->lpSheets = nullptr;
  g->lpPhysPages = nullptr;
  g->lpLogPages = nullptr;
  g->lpCurPhysPage = nullptr;
  g->lpCurLogPage = nullptr;
}

}  // namespace velq::player
