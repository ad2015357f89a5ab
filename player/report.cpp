// The player's error convention: the first failure's code, rule and position, and its report on
// the debug output.
#include <string>

#include "platform/kernel/sysinfo.h"
#include "player/player.h"

namespace velq::player {

namespace {
// The first failure wins, so errors that follow from it cannot hide the cause. The code must not
// be 0, which would leave the error unset.
void Keep(PlayerGlobals* g, int32_t code, const std::string& rule, const uint64_t* pos) {
  if (g->iError != 0) return;
  g->iError = code;
  g->errorRule = rule;
  // Position 0 is a valid place in the journal, so a separate flag tells whether there is one.
  g->errorHasPos = pos != nullptr;
  g->errorPos = pos != nullptr ? *pos : 0;
}
}  // namespace

// Returns the kept code, which may differ from the one passed: after a stop with 2, a failure with
// 1 still returns 2.
int32_t Fail(PlayerGlobals* g, int32_t code, const std::string& rule) {
  Keep(g, code, rule, nullptr);
  return g->iError;
}

int32_t FailAt(PlayerGlobals* g, int32_t code, const std::string& rule, uint64_t pos) {
  Keep(g, code, rule, &pos);
  return g->iError;
}

int32_t FailParse(PlayerGlobals* g, const journal::ParseError& e) {
  return FailAt(g, 1, std::string(e.rule) + ": " + e.detail, e.pos);
}

int jfReportError(PlayerGlobals* g, int32_t error) {
  std::string line = "Velq journal player: error " + std::to_string(error);
  if (!g->errorRule.empty()) line += ", " + g->errorRule;
  if (g->errorHasPos) line += ", at journal position " + std::to_string(g->errorPos);
  if (g->lpszJournal != nullptr) line += std::string(", journal ") + g->lpszJournal;
  line += "\n";
  OutputDebugStringA(line.c_str());
  return 1;
}

}  // namespace velq::player
