// The player's texts: internal ids mapped to string ids of the language library, loaded into four
// slots of a buffer that the player keeps.
#include <mutex>
#include <new>

#include "platform/base/strings.h"
#include "platform/resource/resource.h"
#include "player/player.h"

namespace velq::player {

namespace {

struct LangString {
  int id;
  int stringId;
};

constexpr LangString kShipped[] = {
    {kStrTitle, 800}, {kStrClassName, 801}, {kStrError, 802}, {kStrManualDuplex, 805},
    {kStrPrintingFile, 803}, {kStrPrintingPage, 804},
};
constexpr size_t kEntries = sizeof kShipped / sizeof kShipped[0];

// Guards LangStrings, which every player in the process shares; the text buffer belongs to each
// PlayerGlobals and is not covered by this lock.
std::mutex gTableLock;
// Working copy of kShipped: ReplaceLanguageStringID changes its string ids and
// ResetLanguageStrings puts them back.
LangString LangStrings[kEntries] = {
    {kStrTitle, 800}, {kStrClassName, 801}, {kStrError, 802}, {kStrManualDuplex, 805},
    {kStrPrintingFile, 803}, {kStrPrintingPage, 804},
};

}  // namespace

void ResetLanguageStrings() {
  std::lock_guard<std::mutex> lock(gTableLock);
  for (size_t i = 0; i < kEntries; ++i) LangStrings[i] = kShipped[i];
}

int LookUpLanguageString(int id) {
  std::lock_guard<std::mutex> lock(gTableLock);
  for (const LangString& s : LangStrings)
    if (s.id == id) return s.stringId;
  // 0 means an unknown id, and jfGetString then skips the load.
  return 0;
}

// The returned text lives in the slot, so it lasts only until the next call for that slot or a
// kStrFree call, which ends all slots at once.
const WCHAR* jfGetString(PlayerGlobals* g, int id, int slot) {
  if (id == kStrFree) {
    delete[] g->lpBuffers;
    g->lpBuffers = nullptr;
    return nullptr;
  }
  if (slot < 0 || slot >= kStringSlots) return nullptr;
  if (g->lpBuffers == nullptr) {
    g->lpBuffers = new (std::nothrow) WCHAR[kStringSlots * kStringSlotChars]();
    if (g->lpBuffers == nullptr) return nullptr;
  }
  WCHAR* out = g->lpBuffers + slot * kStringSlotChars;
  const int stringId = LookUpLanguageString(id);
  int n = 0;
  if (g->hLangLib != nullptr && stringId != 0)
    n = LoadStringW(g->hLangLib, static_cast<UINT>(stringId), out, kStringSlotChars);
  // A missing library, unmapped id or failed load still yields readable text, naming the internal
  // id rather than the string id.
  if (n <= 0) VelqFormatW(out, kStringSlotChars, u"String %d not found", id);
  return out;
}

// FALSE only when the entry already held stringId; an id not in the table also gives TRUE.
BOOL ReplaceLanguageStringID(int id, int stringId) {
  std::lock_guard<std::mutex> lock(gTableLock);
  BOOL changed = TRUE;
  for (LangString& s : LangStrings) {
    if (s.id != id) continue;
    if (s.stringId == stringId) changed = FALSE;
    s.stringId = stringId;
  }
  return changed;
}

const WCHAR* jfGetStringFromID(PlayerGlobals* g, int id, int stringId) {
  // A TRUE result frees the whole buffer, so texts fetched earlier from any slot become invalid
  // here.
  if (ReplaceLanguageStringID(id, stringId)) jfGetString(g, kStrFree, 0);
  return jfGetString(g, kStrManualDuplex, 0);
}

}  // namespace velq::player
