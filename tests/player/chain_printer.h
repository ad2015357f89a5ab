// One line for a job's plan: the sides in print order. In duplex the sheets are pairs "(front,
// back)", otherwise the sides stand apart. A side is "b" when blank, "I1", "I2"... for an
// instruction page, else its logical pages joined by "+" (page numbers, "b" for a blank cell,
// "<page>.<tile>" for a poster tile). A copy of a side named again by the user order ends in "'",
// a repeat in "r<n>", hardware copies in "x<n>"; "c<n>:" starts each further collated copy, and
// "| " the side before which the manual-duplex message comes. Example: "(1,2)(3,b) c2:(1,2)(3,b)".
#pragma once

#include <string>

#include "player/player.h"

namespace velq::test {

inline std::string SideText(const player::PhysicalPage* p, bool poster, int* instruction) {
  namespace pl = player;
  std::string s;
  if ((p->dwFlags & pl::kPhysBlank) != 0) {
    s = "b";
  } else if ((p->dwFlags & pl::kPhysInstruction) != 0) {
    s = "I" + std::to_string(++*instruction);
  } else {
    for (const pl::LogicalPage* lp = p->lpLogPages; lp != nullptr; lp = lp->next) {
      if (!s.empty()) s += "+";
      if ((lp->dwFlags & pl::kLogBlank) != 0) {
        s += "b";
      } else {
        s += std::to_string(lp->iPageNumber);
        if (poster) s += "." + std::to_string(lp->iPosterTile);
      }
    }
  }
  if ((p->dwFlags & pl::kPhysCopy) != 0 && p->iRepeatNumber == 0 && p->iCopyNumber == 0) s += "'";
  if (p->iRepeatNumber > 0) s += "r" + std::to_string(p->iRepeatNumber);
  if (p->wCopies > 1) s += "x" + std::to_string(p->wCopies);
  return s;
}

inline std::string ChainText(const player::PlayerGlobals& g) {
  const journal::JobFinishRec jf = player::JobFinishOf(&g);
  const bool poster = jf.wLayoutType == 6 && jf.wScalePercent > 100;
  const bool pairs = (g.dwPlayFlags & 1u) != 0 && (jf.wJobFinishFlags & journal::layout::kJfManualDuplex) == 0;
  std::string out;
  int instruction = 0, copy = 0;
  bool open = false;
  for (const player::PhysicalPage* p = g.lpPhysPages; p != nullptr; p = p->next) {
    std::string prefix;
    if (p->iCopyNumber != copy) {
      copy = p->iCopyNumber;
      prefix = "c" + std::to_string(copy + 1) + ":";
    }
    if ((p->dwFlags & player::kPhysDuplexMessage) != 0) prefix = "| " + prefix;
    const std::string side = SideText(p, poster, &instruction);
    if (pairs) {
      if (open) {
        out += "," + side + ")";
        open = false;
        continue;
      }
      if (!prefix.empty() && !out.empty()) out += " ";
      out += prefix + "(" + side;
      open = true;
    } else {
      if (!out.empty()) out += " ";
      out += prefix + side;
    }
  }
  if (open) out += ")";
  return out;
}

}  // namespace velq::test
