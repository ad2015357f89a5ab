// Each side's DEVMODE and measured sizes, its orientation, and the placement of its logical pages.
#include <algorithm>
#include <cstring>

#include "player/geometry.h"
#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jd = journal::devmode;

namespace {

// Walks the job's list of physical sides and gives each one its source entry, paper sizes and
// orientation, then gives its printed logical pages their viewport, rotation and scale.
// SetupPageViewPorts drives this: entries are settled for the whole list first, then each side is
// measured and its pages placed before the next side starts. PlayerGlobals carries the list and
// iError, which is what a failing step returns; the first failure ends the walk.
constexpr size_t kDmCopies = 86, kDmDuplex = 94;

uint16_t Word(const std::vector<uint8_t>& dm, size_t at) { return journal::Le16(dm.data() + at); }
// Stores the low byte first, matching the Le16 read in Word; dm must hold at least at + 2 bytes.
void PutWord(std::vector<uint8_t>& dm, size_t at, uint16_t v) {
  dm[at] = static_cast<uint8_t>(v);
  dm[at + 1] = static_cast<uint8_t>(v >> 8);
}

const LogicalPage* FirstPrinted(const PhysicalPage* p) {
  for (const LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next)
    if ((lp->dwFlags & kLogBlank) == 0) return lp;
  return nullptr;
}

void TakeEntry(PhysicalPage* p, const LogicalPage* from) {
  std::memcpy(p->PageEntry, from->PageEntry, sizeof p->PageEntry);
  p->dwDevmodeOffset = from->dwDevmodeOffset;
  p->wDevmodeSize = from->wDevmodeSize;
}

// Step 1: each side takes its first printed page's entry; an all-blank side borrows from the
// nearest side before it with one, else the nearest after it.
int TakeEntries(PlayerGlobals* g) {
  const LogicalPage* last = nullptr;
  // Holds leading blank sides only, because once last is set a blank side is served at once. For
  // sides blank, blank, A, blank, B the first two wait and take A's entry, and the fourth takes
  // A's too.
  std::vector<PhysicalPage*> waiting;
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) {
    const LogicalPage* own = FirstPrinted(p);
    if (own != nullptr) {
      for (PhysicalPage* w : waiting) TakeEntry(w, own);
      waiting.clear();
      last = own;
      TakeEntry(p, own);
    } else if (last != nullptr) {
      TakeEntry(p, last);
    } else {
      waiting.push_back(p);
    }
  }
  if (!waiting.empty()) return Fail(g, 1, "page.blank: every page of the job is blank");
  return 0;
}

bool Measure(PlayerGlobals* g, const std::vector<uint8_t>& dm, DWORD keyFlag, POINT* res, POINT* printable,
             POINT* paper, RECT* margins) {
  return GetPaperSizes(g, reinterpret_cast<const DEVMODEW*>(dm.data()), res, printable, paper, margins, keyFlag) != 0;
}


// The logical pages of one side, measured with their own DEVMODEs and placed.
int SetLogicalPageCoords(PlayerGlobals* g, PhysicalPage* p) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const bool nup = (jf.wJobFinishFlags & journal::layout::kJfNup) != 0;
  p->iScale = 1000;
  // Takes the side's printable size, so SetupPageViewPorts must have stored it before calling
  // here.
  if (!InitializePhysicalBorders(g, p, p->iPrintableX, p->iPrintableY, 1, 1, FALSE, nullptr)) return g->iError;
  uint32_t index = 0;
  // The index also counts blank pages, so a blank keeps its position: with four pages and the
  // second blank, placement gets 0, 2 and 3.
  for (LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next, ++index) {
    if ((lp->dwFlags & kLogBlank) != 0) continue;
    const std::vector<uint8_t> dm = GetDevmodeForPage(g, FALSE, lp);
    if (dm.empty()) return g->iError;
    POINT res{}, printable{}, paper{};
    if (!Measure(g, dm, 0, &res, &printable, &paper, &lp->rcMargins)) return g->iError;
    lp->iResolutionX = res.x;
    lp->iResolutionY = res.y;
    lp->iPrintableX = printable.x;
    lp->iPrintableY = printable.y;
    lp->iPaperX = paper.x;
    lp->iPaperY = paper.y;
    BOOL placed = FALSE;
    // N-up is tested first and so wins over the booklet and layout type settings; layout type 6 at
    // 100 percent or less falls through to GetLogicalSize.
    if (nup)
      placed = GetMultiUpSize(g, p, lp, index);
    else if (jf.wBooklet == 1 && jf.wLayoutType == 1)
      placed = GetBookletSize(g, p, lp, index);
    else if (jf.wBooklet == 1 && jf.wLayoutType == 4)
      placed = GetScaledBookletSize(g, p, lp, index);
    else if (jf.wLayoutType == 6 && jf.wScalePercent > 100)
      placed = GetPosterSize(g, p, lp);
    else
      placed = GetLogicalSize(g, p, lp, static_cast<int>(index), FALSE);
    if (!placed) return g->iError;
    const bool turned = (lp->dwFlags & kLogTurned) != 0;
    if (turned) {
      // The extent is the last coordinate, size minus one: a 600 by 800 window gives 799 with the
      // direction flag or in a booklet, 599 otherwise. A booklet page also gets the flag, so flag
      // and extent agree.
      if ((lp->dwFlags & kLogTurnDirection) != 0 || jf.wBooklet == 1) {
        lp->iRotateExtent = lp->iWindowExtY - 1;
        lp->dwFlags |= kLogTurnDirection;
      } else {
        lp->iRotateExtent = lp->iWindowExtX - 1;
      }
    }
    if (jf.wLayoutType == 1) {
      lp->iScaleX = lp->iScaleY = 1000;
    } else {
      // A turned page has its viewport sides swapped, so that each is compared with the matching
      // printable side of the page.
      const int64_t w = turned ? lp->iViewportExtY : lp->iViewportExtX;
      const int64_t h = turned ? lp->iViewportExtX : lp->iViewportExtY;
      const int64_t x = 1000 * w / lp->iPrintableX, y = 1000 * h / lp->iPrintableY;
      // In thousandths: a 600 by 900 viewport for a 1200 by 1500 page gives 500 and 600, and 500
      // is kept so both directions fit. When neither is below 1000 the larger wins: 2000 and 2200
      // give 2200.
      const int64_t scale = x < 1000 || y < 1000 ? std::min(x, y) : std::max(x, y);
      lp->iScaleX = lp->iScaleY = Clamp32(scale);
    }
    if ((p->dwFlags & kPhysNupTurned) != 0) lp->dwFlags |= kLogMirrored;
  }
  return g->iError;
}

}  // namespace

int SetupPageViewPorts(PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if (g->lpPhysPages == nullptr) return g->iError;
  if (TakeEntries(g) != 0) return g->iError;

  // Step 2: a booklet with any portrait page is printed on landscape sheets; one of landscape
  // pages only turns each sheet.
  const bool booklet = jf.wBooklet == 1;
  const bool nup = (jf.wJobFinishFlags & journal::layout::kJfNup) != 0;
  const bool forceLandscape = booklet && CheckBookletOrientation(g) == 0;
  if (booklet && jf.wLayoutType == 4) SetScaledBookletPaperSize(g);

  // Steps 3 and 4: each side's DEVMODE, its sizes, and its logical pages.
  for (PhysicalPage* p = g->lpPhysPages; p != nullptr; p = p->next) {
    std::vector<uint8_t> dm = GetDevmodeForPage(g, TRUE, p);
    if (dm.empty()) return g->iError;
    // Swaps the orientation in the local copy: 2 becomes 1, and any other value becomes 2.
    if (booklet && !forceLandscape) PutWord(dm, jd::kOrientation, Word(dm, jd::kOrientation) == 2 ? 1 : 2);
    p->wPaperSize = Word(dm, jd::kPaperSize);
    if (booklet && forceLandscape) {
      PutWord(dm, jd::kOrientation, 2);
      p->dwFlags |= kPhysBookletLandscape;
    }
    p->wOrientation = Word(dm, jd::kOrientation);
    p->wCopies = Word(dm, kDmCopies);
    p->wDuplex = Word(dm, kDmDuplex);
    POINT res{}, printable{}, paper{};
    if (nup) {
      // The cells decide the sheet's orientation: measured as portrait, turned when the cells
      // of the whole paper are wider than high.
      PutWord(dm, jd::kOrientation, 1);
      if (!Measure(g, dm, 1, &res, &printable, &paper, &p->rcMargins)) return g->iError;
      // GetMultiUpLayout is handed the side, so the portrait figures are stored before it runs;
      // the measurement after this block replaces them with those of the final orientation.
      p->iPrintableX = printable.x;
      p->iPrintableY = printable.y;
      p->iPaperX = paper.x;
      p->iPaperY = paper.y;
      p->iResolutionX = res.x;
      p->iResolutionY = res.y;
      BOOL turn = FALSE;
      if (!GetMultiUpLayout(g, p, &turn)) return g->iError;
      if (turn) PutWord(dm, jd::kOrientation, 2);
      p->wOrientation = Word(dm, jd::kOrientation);
    }
    if (!Measure(g, dm, 1, &res, &printable, &paper, &p->rcMargins)) return g->iError;
    p->iResolutionX = res.x;
    p->iResolutionY = res.y;
    p->iPrintableX = printable.x;
    p->iPrintableY = printable.y;
    p->iPaperX = paper.x;
    p->iPaperY = paper.y;
    if (SetLogicalPageCoords(g, p) != 0) return g->iError;
  }
  return g->iError;
}

}  // namespace velq::player
