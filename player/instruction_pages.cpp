// The instruction pages: each on a side of its own in front of the job, with a blank side behind
// them in duplex when their number is odd, so that the job itself starts a new sheet.
#include <cstring>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;
namespace jd = journal::devmode;

int AddInstructionPages(PlayerGlobals* g) {
  if (g->lpInstructionPages == nullptr) return 0;
  std::vector<PhysicalPage*> sides;
  auto discard = [&sides] {
    for (PhysicalPage* p : sides) {
      p->lpLogPages = nullptr;  // still in lpInstructionPages
      delete p;
    }
  };
  for (LogicalPage* lp = g->lpInstructionPages; lp != nullptr; lp = lp->next) {
    PhysicalPage* p = NewPhysicalPage(g);
    if (p == nullptr) return discard(), g->iError;
    sides.push_back(p);
    p->dwFlags = kPhysInstruction;
    p->iPhysPageNumber = 0;
    std::memcpy(p->PageEntry, lp->PageEntry, sizeof p->PageEntry);
    p->dwDevmodeOffset = lp->dwDevmodeOffset;
    p->wDevmodeSize = lp->wDevmodeSize;
    const std::vector<uint8_t> dm = GetDevmodeForPage(g, FALSE, lp);
    if (dm.empty()) return discard(), g->iError;
    p->wPaperSize = journal::Le16(dm.data() + jd::kPaperSize);
    p->wOrientation = journal::Le16(dm.data() + jd::kOrientation);
    p->wCopies = journal::Le16(dm.data() + 86);
    p->wDuplex = journal::Le16(dm.data() + 94);
    const auto* pdm = reinterpret_cast<const DEVMODEW*>(dm.data());
    POINT res{}, printable{}, paper{};
    if (!GetPaperSizes(g, pdm, &res, &printable, &paper, &p->rcMargins, 1)) return discard(), g->iError;
    p->iResolutionX = res.x;
    p->iResolutionY = res.y;
    p->iPrintableX = printable.x;
    p->iPrintableY = printable.y;
    p->iPaperX = paper.x;
    p->iPaperY = paper.y;
    if (!GetPaperSizes(g, pdm, &res, &printable, &paper, &lp->rcMargins, 0)) return discard(), g->iError;
    lp->iResolutionX = res.x;
    lp->iResolutionY = res.y;
    lp->iPrintableX = printable.x;
    lp->iPrintableY = printable.y;
    lp->iPaperX = paper.x;
    lp->iPaperY = paper.y;
    if (!GetLogicalSize(g, p, lp, 0, TRUE)) return discard(), g->iError;
    lp->iScaleX = lp->iScaleY = 1000;
  }
  const bool duplex = (g->dwPlayFlags & 1u) != 0;
  const bool manual = (JobFinishOf(g).wJobFinishFlags & jl::kJfManualDuplex) != 0;
  if (duplex && !manual && sides.size() % 2 == 1) {
    PhysicalPage* blank = NewPhysicalPage(g);
    if (blank == nullptr) return discard(), g->iError;
    *blank = *sides.front();
    blank->dwFlags = kPhysBlank | kPhysInstruction;
    sides.push_back(blank);
  }
  // Each side takes its own logical page; the list is cut page by page.
  LogicalPage* lp = g->lpInstructionPages;
  for (PhysicalPage* p : sides) {
    if ((p->dwFlags & kPhysBlank) != 0) continue;
    LogicalPage* next = lp->next;
    lp->prev = lp->next = nullptr;
    if (next != nullptr) next->prev = nullptr;
    p->lpLogPages = lp;
    lp = next;
  }
  g->lpInstructionPages = nullptr;
  std::vector<PhysicalPage*> chain = ChainOf(g);
  chain.insert(chain.begin(), sides.begin(), sides.end());
  SetChain(g, chain);
  // Every instruction side is counted, the blank one too: the total is what the job prints.
  g->iTotalPhysPages += static_cast<int32_t>(sides.size());
  return g->iError;
}

}  // namespace velq::player
