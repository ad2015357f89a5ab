// TrueType faces carried in the journal (record 31): installed for this process while the job plays,
// through two files in the layer's private temporary folder, and removed with both files at the end
// of the play, whatever happened.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

// TEXTCAPS bits: the device simulates italic, underline and strike-out.
constexpr int kCapsItalic = 0x0400, kCapsUnderline = 0x0800, kCapsStrikeOut = 0x1000;
constexpr int kCleanUpPasses = 5;

struct FontQuery {
  const LOGFONTW* lf;
  int caps;
  bool found;
};

bool SameFlag(BYTE a, BYTE b) { return (a != 0) == (b != 0); }

bool WriteAll(const char* path, Bytes data) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  uint64_t done = 0;
  while (ok && done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(data.size() - done, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(h, data.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  CloseHandle(h);
  return ok;
}

}  // namespace

int jfEnumFontsProc(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD type, LPARAM lParam) {
  auto* q = reinterpret_cast<FontQuery*>(lParam);
  const LOGFONTW& want = *q->lf;
  if ((type & TRUETYPE_FONTTYPE) == 0 || lplf == nullptr || lptm == nullptr) return 1;
  const BYTE pitch = want.lfPitchAndFamily & 0x03, family = want.lfPitchAndFamily & 0xF0;
  if (pitch != 0 && (lplf->lfPitchAndFamily & 0x03) != pitch) return 1;
  if (family != 0 && (lplf->lfPitchAndFamily & 0xF0) != family) return 1;
  if (want.lfCharSet != DEFAULT_CHARSET && lplf->lfCharSet != want.lfCharSet) return 1;
  if (want.lfWeight != 0 && lplf->lfWeight != want.lfWeight) return 1;
  if ((q->caps & kCapsItalic) == 0 && !SameFlag(lplf->lfItalic, want.lfItalic)) return 1;
  if ((q->caps & kCapsUnderline) == 0 && !SameFlag(lplf->lfUnderline, want.lfUnderline)) return 1;
  if ((q->caps & kCapsStrikeOut) == 0 && !SameFlag(lplf->lfStrikeOut, want.lfStrikeOut)) return 1;
  q->found = true;
  return 0;
}

BOOL FontExists(PlayerGlobals* g, const LOGFONTW* lf) {
  if (g->hdc == nullptr || lf->lfFaceName[0] == 0) return FALSE;
  if (g->iTextCaps == 0) g->iTextCaps = GetDeviceCaps(g->hdc, TEXTCAPS);
  FontQuery q{lf, g->iTextCaps, false};
  EnumFontsW(g->hdc, lf->lfFaceName, &jfEnumFontsProc, reinterpret_cast<LPARAM>(&q));
  return q.found ? TRUE : FALSE;
}

BOOL jfDeleteTTData(TrueTypeObject* t) {
  if (t == nullptr) return TRUE;
  if (t->fInstalled != 0 && RemoveFontResourceA(t->szResource)) t->fInstalled = 0;
  for (char* path : {t->szResource, t->szFontFile}) {
    if (path[0] == 0) continue;
    if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND) path[0] = 0;
  }
  return t->fInstalled == 0 && t->szResource[0] == 0 && t->szFontFile[0] == 0 ? TRUE : FALSE;
}

int32_t jfReadTrueTypeData(PlayerGlobals* g, DWORD offset, const LOGFONTW* lf) {
  if (GetPlayerObject(kObjTrueType, offset) != nullptr) return g->iError;  // installed before
  const uint64_t summary = g->journal.trailer.summaryPos;
  if (offset >= summary) return FailAt(g, 1, "font.embedded: the face's record lies outside the journal's pages", offset);
  const ParseContext ctx{g->journal.bytes,
                         g->journal.trailer.bitmapListPos != 0 ? &g->journal.bitmapSizes : nullptr};
  Record r;
  ParseError e;
  if (!ParseRecord(ctx, offset, summary, r, &e)) return FailParse(g, e);
  if (r.type != JR_EMBEDDEDFONT)
    return FailAt(g, 1, "font.embedded: the reference leads to record type " + std::to_string(r.type), offset);
  if ((r.embedded.flag & 1) == 0) return FailAt(g, 1, "font.embedded: the flag byte's bit 0 is clear", offset);
  if (FontExists(g, lf)) return g->iError;  // the printer has the face: nothing is installed

  auto* t = static_cast<TrueTypeObject*>(CreatePlayerObject(kObjTrueType, offset, sizeof(TrueTypeObject)));
  if (t == nullptr) return FailAt(g, 1, "memory: an embedded font object", offset);
  t->id = offset;
  // A file that cannot be installed leaves the font to the DC's own matching; the object stays as
  // the mark that the record was met.
  bool ok = jfGetTempFilename("TTR", t->szFontFile) != FALSE;
  if (!ok) t->szFontFile[0] = 0;
  ok = ok && jfGetTempFilename("FOR", t->szResource) != FALSE;
  if (!ok) t->szResource[0] = 0;
  ok = ok && WriteAll(t->szFontFile, r.embedded.data);
  // The resource file is made exclusively: a name taken after the delete fails the install, and
  // the file under that name is not the player's to delete.
  ok = ok && DeleteFileA(t->szResource);
  if (ok && g->onResourceNameFree != nullptr) g->onResourceNameFree(g->resourceNameCookie, t->szResource);
  if (ok && !CreateScalableFontResourceA(1, t->szResource, t->szFontFile, nullptr)) {
    t->szResource[0] = 0;
    ok = false;
  }
  ok = ok && AddFontResourceA(t->szResource) > 0;
  if (ok) t->fInstalled = 1;
  else jfDeleteTTData(t);
  return g->iError;
}

void CleanUpEmbeddedFonts(PlayerGlobals*) {
  for (int pass = 0; pass < kCleanUpPasses; ++pass) {
    bool left = false;
    for (DWORD key : PlayerObjectKeys(kObjTrueType))
      if (!jfDeleteTTData(static_cast<TrueTypeObject*>(GetPlayerObject(kObjTrueType, key)))) left = true;
    if (!left) break;
  }
}

}  // namespace velq::player
