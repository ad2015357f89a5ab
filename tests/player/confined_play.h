// One play of a journal file as the player's threads play a job (open, trailer check, loading, the
// record loop, the report, the clean-up) on this thread, for journals from outside such as mutated
// ones: the output the job may write is kept inside the working folder, and the job's length is
// bounded. A journal whose document header names an output in another folder (a name with a
// separator) is not played; a job whose plan holds more sides than the bound (a count of copies or
// repeats from the journal may ask for up to a million) is stopped as a closed player window stops
// it, before its first side.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/base/internal/text.h"
#include "player/player.h"

namespace velq::test {

// The output that a document header names, as the spooler opens it: "" for none (the printer's
// port), a bare file name of the working folder as it stands, and "/" for a name that reaches
// another folder.
inline std::string OutputLeaf(const journal::DocHead& d) {
  constexpr size_t kOutput = 3;
  const journal::Bytes s = d.strings[kOutput];
  std::u16string name;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(s[i] | (s[i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  if (name.empty() || name.back() == u':') return "";
  if (name == u"." || name == u".." || name.find_first_of(u"/\\") != std::u16string::npos) return "/";
  return plat::NativePath(name.c_str());
}

struct ConfinedPlay {
  bool refused = false;        // the header names an output in another folder: nothing was played
  bool stopped = false;        // the plan held more sides than the bound: the play was stopped
  int32_t error = 0;           // the player's error code
  std::string output;          // the file of the working folder the job wrote to ("" for the port)
  bool outputExisted = false;  // that file was there before the play
};

// The sides of the job's plan, every copy and repeat counted.
inline uint64_t PlannedSides(const player::PlayerGlobals& g) {
  uint64_t n = 0;
  for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) ++n;
  return n;
}

inline ConfinedPlay PlayConfined(const char* path, uint64_t maxSides) {
  ConfinedPlay out;
  player::PlayerGlobals g;
  g.lpszJournal = path;
  g.hJournal = player::jfOpenFile(&g, path, FALSE);
  if (g.iError == 0) player::CheckJournalTrailer(&g);
  if (g.iError == 0) player::LoadJournal(&g);
  // The first record, read as the loop reads it; the loop then reads it again.
  if (g.iError == 0) {
    const uint64_t start = g.qwRecordPos;
    journal::Record first;
    if (player::LoadRecord(&g, first) == 0) {
      if (first.type == journal::JR_DOCHEAD) out.output = OutputLeaf(first.doc);
      g.qwRecordPos = start;
    }
  }
  if (out.output == "/") {
    player::CleanUp(&g);
    out.refused = true;
    return out;
  }
  struct stat st;
  out.outputExisted = !out.output.empty() && lstat(out.output.c_str(), &st) == 0;
  bool planChecked = false;
  while (g.iError == 0 && player::PlayerDone(&g) == 0) {
    player::PlayTheNextRecord(&g);
    if (!planChecked && g.fDocHeadSeen) {
      planChecked = true;
      if (PlannedSides(g) > maxSides) {
        out.stopped = true;
        g.fStopRequest = true;
      }
    }
  }
  if (g.iError != 0) player::jfReportError(&g, g.iError);
  player::CleanUp(&g);
  out.error = g.iError;
  return out;
}

}  // namespace velq::test
