// Clean-up: everything the player holds, in the order of its acquisition's dependencies.
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "player/bitmaps.h"
#include "player/objects.h"
#include "player/player.h"

namespace velq::player {

DWORD PlayerDone(PlayerGlobals* g) { return g->fDone; }

void CleanUp(PlayerGlobals* g) {
  // 1. The document: EndDoc after a complete play, AbortDoc otherwise; the DC is deleted.
  DoEndDoc(g);
  // 2-4. The fonts installed for the job, the palettes, the cached objects, then the tables.
  CleanUpEmbeddedFonts(g);
  FreePaletteList(g);
  DeleteMRUObjects(g);
  CleanUpHashTables(g);
  // 5. The journal; with "-d" it is deleted, but only a file that passed the trailer check.
  jfCloseFile(g->hJournal);
  g->hJournal = nullptr;
  if ((g->dwPageFlags & kPageDeleteJournal) != 0 && g->fTrailerChecked && g->lpszJournal != nullptr) {
    jfDeleteFile(g->lpszJournal);
    g->dwPageFlags &= ~kPageDeleteJournal;
  }
  // 6. The document header's buffer.
  delete[] g->lpDocStrings;
  g->lpDocStrings = nullptr;
  g->lpszPrinter = g->lpszDocument = g->lpszOutput = nullptr;
  // 7. The page tables.
  CleanUpPageTables(g);
  // 8. The bitmap-size list.
  if (g->hBitmapSizes != nullptr) {
    GlobalUnlock(g->hBitmapSizes);
    GlobalFree(g->hBitmapSizes);
  }
  g->hBitmapSizes = nullptr;
  g->lpBitmapSizes = nullptr;
  g->nBitmapSizes = 0;
  // 9. The string buffer.
  jfGetString(g, kStrFree, 0);
  // 10. The language library.
  if (reinterpret_cast<uintptr_t>(g->hLangLib) > 31) FreeLibrary(g->hLangLib);
  g->hLangLib = nullptr;
  // 11. The order tables and the message text.
  delete[] g->lpNupOrder;
  delete[] g->lpNupOrderLandscape;
  delete[] g->lpszMessage;
  g->lpNupOrder = g->lpNupOrderLandscape = nullptr;
  g->lpszMessage = nullptr;
  // 12. The substitute-font slots.
  CleanUpFontSubstBuffers(g);
  // The journal's bytes.
  g->journal = journal::Journal{};
  std::vector<uint8_t>().swap(g->journalBytes);
}

}  // namespace velq::player
