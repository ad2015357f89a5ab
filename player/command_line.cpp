// The player's command line: "-j<journal> -l<library> -d", "-p..." ignored, and the language
// library loaded as data from the player's own folder.
#include <cctype>

#include "platform/kernel/module.h"
#include "player/player.h"

namespace velq::player {

BOOL ProcessJnlCommandLine(PlayerGlobals* g, char* p, char** journal, char** library) {
  bool sawJournal = false, sawLibrary = false;
  if (p == nullptr) return FALSE;
  while (*p != 0) {
    if (*p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    if (*p != '-') break;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
    if (letter == 'j' || letter == 'l') {
      // A second value would replace the first: the line is refused.
      bool& seen = letter == 'j' ? sawJournal : sawLibrary;
      if (seen) return FALSE;
      seen = true;
      (letter == 'j' ? *journal : *library) = p + 2;
    } else if (letter == 'd') {
      g->dwPageFlags |= kPageDeleteJournal;
    } else if (letter != 'p') {
      break;
    }
    // The option's value ends at the next blank.
    p += 2;
    while (*p != 0 && *p != ' ') ++p;
    if (*p == ' ') *p++ = 0;
  }
  return sawJournal && sawLibrary ? TRUE : FALSE;
}

HMODULE LoadLanguageLibrary(PlayerGlobals* g, const char* name) {
  (void)g;
  if (name == nullptr || *name == 0) return nullptr;
  for (const char* c = name; *c != 0; ++c)
    if (*c == '/' || *c == '\\') return nullptr;
  // Resource-only: mapped as data from the player's own folder, no code of it runs.
  HMODULE h = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (reinterpret_cast<uintptr_t>(h) < 32) return nullptr;
  return h;
}

}  // namespace velq::player
