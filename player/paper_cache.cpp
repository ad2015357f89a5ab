// The paper-size cache of the page tables: each DEVMODE is measured once, keyed by its public
// part and by whether a physical or a logical page asked.
#include <cstdlib>
#include <cstring>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace {

// The device name, the fields from dmSpecVersion to dmCollate, and the form name.
constexpr size_t kComparedBytes = 166;
// Sizes a driver may answer: positive and far inside 31 bits.
constexpr int32_t kMaxDeviceUnits = 1 << 24;

// Besides bounding each value, this requires offset plus printable size to stay within the
// physical size, so AdjustPaperMargins cannot produce a negative margin. The sums are taken in 64
// bits.
bool Sane(const PaperMetrics& m) {
  auto positive = [](int32_t v) { return v > 0 && v <= kMaxDeviceUnits; };
  return positive(m.horzRes) && positive(m.vertRes) && positive(m.physWidth) && positive(m.physHeight) &&
         positive(m.logPixelsX) && positive(m.logPixelsY) && m.offsetX >= 0 && m.offsetY >= 0 &&
         int64_t{m.offsetX} + m.horzRes <= m.physWidth && int64_t{m.offsetY} + m.vertRes <= m.physHeight;
}

}  // namespace

// Zero means the same cache key. Differences past the compared bytes are ignored, so such DEVMODEs
// share one entry; stray bytes after a name's terminator count as a difference and cost an extra
// measurement.
int CompareDevmodes(const DEVMODEW* a, const DEVMODEW* b) { return std::memcmp(a, b, kComparedBytes); }

// The right and bottom margins are what remains of the sheet: width 5100, printable 4900 and
// offset 150 leave 50 on the right.
void AdjustPaperMargins(const PaperMetrics& m, RECT* margins) {
  margins->left = m.offsetX;
  margins->top = m.offsetY;
  margins->right = m.physWidth - m.horzRes - m.offsetX;
  margins->bottom = m.physHeight - m.vertRes - m.offsetY;
}

BOOL GetPaperSizes(PlayerGlobals* g, const DEVMODEW* dm, POINT* resolution, POINT* printable, POINT* paper,
                   RECT* margins, DWORD keyFlag) {
  PaperCache* cache = g->lpPaperCache;
  if (cache == nullptr) {
    // Zeroed memory matters: the search then sees no entries, and the first realloc receives a
    // null pointer and allocates afresh.
    cache = static_cast<PaperCache*>(std::calloc(1, sizeof(PaperCache)));
    if (cache == nullptr) return Fail(g, 1, "memory: the paper-size cache"), FALSE;
    g->lpPaperCache = cache;
  }
  const PaperCacheEntry* hit = nullptr;
  for (DWORD i = 0; i < cache->dwCount && hit == nullptr; ++i) {
    const PaperCacheEntry& e = cache->lpEntries[i];
    if (e.dwKeyFlag == keyFlag && CompareDevmodes(reinterpret_cast<const DEVMODEW*>(e.Key), dm) == 0) hit = &e;
  }
  if (hit == nullptr) {
    PaperMetrics m;
    if (g->seams.measure == nullptr || !g->seams.measure(g, dm, &m, g->seams.context)) {
      // A reason the measuring function has already stored is kept.
      if (g->iError == 0) Fail(g, 1, "measure: no information context for a page's DEVMODE");
      return FALSE;
    }
    // Checked before anything is stored, so a rejected answer leaves no entry and the same DEVMODE
    // is measured again next time.
    if (!Sane(m)) return Fail(g, 1, "measure: the driver's page sizes are out of range"), FALSE;
    if (cache->dwCount == cache->dwCapacity) {
      const DWORD capacity = cache->dwCapacity + kPaperCacheStep;
      auto* grown = static_cast<PaperCacheEntry*>(std::realloc(cache->lpEntries, capacity * sizeof(PaperCacheEntry)));
      if (grown == nullptr) return Fail(g, 1, "memory: the paper-size cache"), FALSE;
      // Growing may move the array, so pointers into it do not outlive this step; callers
      // therefore receive copies of the values. If realloc fails, the old array and capacity stay
      // valid.
      cache->lpEntries = grown;
      cache->dwCapacity = capacity;
    }
    PaperCacheEntry& e = cache->lpEntries[cache->dwCount++];
    std::memset(&e, 0, sizeof e);
    // The caller must supply at least kPublicDevmodeSize readable bytes, whatever dmSize says.
    std::memcpy(e.Key, dm, kPublicDevmodeSize);
    e.iHorzRes = m.horzRes;
    e.iVertRes = m.vertRes;
    e.iPhysWidth = m.physWidth;
    e.iPhysHeight = m.physHeight;
    e.iLogPixelsX = m.logPixelsX;
    e.iLogPixelsY = m.logPixelsY;
    AdjustPaperMargins(m, &e.rcMargins);
    e.dwKeyFlag = keyFlag;
    hit = &e;
  }
  if (resolution != nullptr) *resolution = {hit->iLogPixelsX, hit->iLogPixelsY};
  if (printable != nullptr) *printable = {hit->iHorzRes, hit->iVertRes};
  if (paper != nullptr) *paper = {hit->iPhysWidth, hit->iPhysHeight};
  if (margins != nullptr) *margins = hit->rcMargins;
  return TRUE;
}

void FreePaperCache(PlayerGlobals* g) {
  if (g->lpPaperCache == nullptr) return;
  std::free(g->lpPaperCache->lpEntries);
  std::free(g->lpPaperCache);
  g->lpPaperCache = nullptr;
}

}  // namespace velq::player
