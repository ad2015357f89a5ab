// Escape 514 (DOWNLOADFACE) as the recorder wrote it: the driver downloads the face of the font
// selected in the DC, so the recorded font is selected around the escape.
#include "finishing/journal/le.h"
#include "player/objects.h"

namespace velq::player {

int32_t DownloadFaceRecord(PlayerGlobals* g, const journal::EscapeEntry& e) {
  // A DWORD font id and a WORD, the recorder's DWORD 1.
  if (e.size < 6 || e.data.size() < 6)
    return FailAt(g, 1, "escape.514: the data hold no font id and word", e.pos);
  const DWORD id = journal::Le32(e.data.data());
  WORD word = journal::Le16(e.data.data() + 4);
  if (g->hdc == nullptr) return g->iError;
  if (jfSelectFont(g, id) != 0) return g->iError;
  ExtEscape(g->hdc, kEscDownloadFace, 0, nullptr, sizeof word, reinterpret_cast<char*>(&word));
  jfUnSelectFont(g, id);
  return g->iError;
}

}  // namespace velq::player
