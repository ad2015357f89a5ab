// The player's own answers to the page tables' two questions to the driver: the sizes of a
// DEVMODE from an information context of the printer, and the model's user order through escape
// 15206 on that context (or on the DC when there is one).
#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace {
constexpr int kEscJobFinishQuery = 15206;
}  // namespace

HDC JFCreateIC(PlayerGlobals* g, const DEVMODEW* dm) {
  HDC ic = CreateICW(u"winspool", g->lpszPrinter, nullptr, dm);
  if (ic == nullptr) Fail(g, 1, "CreateICW failed for a page's DEVMODE");
  return ic;
}

BOOL MeasureWithIC(PlayerGlobals* g, const DEVMODEW* dm, PaperMetrics* out, void*) {
  if (g->hdc != nullptr) {
    DeleteDC(g->hdc);
    g->hdc = nullptr;
  }
  g->hdc = JFCreateIC(g, dm);
  if (g->hdc == nullptr) return FALSE;
  out->horzRes = GetDeviceCaps(g->hdc, HORZRES);
  out->vertRes = GetDeviceCaps(g->hdc, VERTRES);
  out->physWidth = GetDeviceCaps(g->hdc, PHYSICALWIDTH);
  out->physHeight = GetDeviceCaps(g->hdc, PHYSICALHEIGHT);
  out->offsetX = GetDeviceCaps(g->hdc, PHYSICALOFFSETX);
  out->offsetY = GetDeviceCaps(g->hdc, PHYSICALOFFSETY);
  out->logPixelsX = GetDeviceCaps(g->hdc, LOGPIXELSX);
  out->logPixelsY = GetDeviceCaps(g->hdc, LOGPIXELSY);
  return TRUE;
}

int UserOrderWithEscape(PlayerGlobals* g, uint8_t* block, int size, void*) {
  if (g->hdc == nullptr) {
    if (g->lpPhysPages == nullptr) return 0;
    const std::vector<uint8_t> dm = GetDevmodeForPage(g, TRUE, g->lpPhysPages);
    if (dm.empty()) return 0;
    g->hdc = JFCreateIC(g, reinterpret_cast<const DEVMODEW*>(dm.data()));
    if (g->hdc == nullptr) return 0;
  }
  const auto* in = reinterpret_cast<const char*>(block);
  return ExtEscape(g->hdc, kEscJobFinishQuery, size, in, size, reinterpret_cast<char*>(block));
}

}  // namespace velq::player
