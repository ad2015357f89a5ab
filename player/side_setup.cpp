// The start of each side: the DC reset when the side needs another DEVMODE, the manual-duplex pause
// before the second pass, and the escapes that tell the driver its copy, blank flag, repeat and
// instruction-page state.
#include <array>
#include <cstring>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jd = journal::devmode;

namespace {

constexpr int kEscInstructionPage = 15203, kEscPhysPage = 15204, kEscSideInfo = 15208;
constexpr size_t kDmCopies = 86, kDmDuplex = 94;
constexpr DWORD kPlayInstructionMode = 0x2;

void PutWord(std::vector<uint8_t>& dm, size_t at, uint16_t v) {
  dm[at] = static_cast<uint8_t>(v);
  dm[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Sends a block as the escape's input and as an output buffer of the same size.
template <typename Block>
void SendBlock(PlayerGlobals* g, int escape, const Block& in) {
  Block out = in;
  ExtEscape(g->hdc, escape, static_cast<int>(sizeof in), reinterpret_cast<const char*>(&in),
            static_cast<int>(sizeof out), reinterpret_cast<char*>(&out));
}

}  // namespace

void AskForSimplex(const PlayerGlobals* g, uint8_t* dm, size_t size) {
  if ((JobFinishOf(g).wJobFinishFlags & journal::layout::kJfManualDuplex) == 0 || size < kDmDuplex + 2) return;
  // The passes of a manual duplex job are one-sided each: the printer must not turn the sheets.
  const uint32_t fields = journal::Le32(dm + jd::kFields) | DM_DUPLEX;
  for (size_t i = 0; i < 4; ++i) dm[jd::kFields + i] = static_cast<uint8_t>(fields >> (8 * i));
  dm[kDmDuplex] = DMDUP_SIMPLEX;
  dm[kDmDuplex + 1] = 0;
}

BOOL DoResetDC(PlayerGlobals* g) {
  const PhysicalPage* p = g->lpCurPhysPage;
  if (p == nullptr) return FALSE;
  const PhysicalPage* before = p->prev;
  // The first side always resets: the DC was made with the document's DEVMODE, not the side's.
  if (before != nullptr && before->dwDevmodeOffset == p->dwDevmodeOffset && before->wPaperSize == p->wPaperSize &&
      before->wOrientation == p->wOrientation && before->wCopies == p->wCopies)
    return TRUE;
  std::vector<uint8_t> dm = GetDevmodeForPage(g, TRUE, p);
  if (dm.empty()) return FALSE;
  PutWord(dm, jd::kOrientation, p->wOrientation);
  PutWord(dm, jd::kPaperSize, p->wPaperSize);
  PutWord(dm, kDmCopies, p->wCopies);
  AskForSimplex(g, dm.data(), dm.size());
  if (ResetDCW(g->hdc, reinterpret_cast<const DEVMODEW*>(dm.data())) == nullptr) {
    Fail(g, GetLastError() == ERROR_PRINT_CANCELLED ? 2 : 1, "ResetDCW failed");
    return FALSE;
  }
  return TRUE;
}

void InitializePhysicalPage(PlayerGlobals* g) {
  const PhysicalPage* p = g->lpCurPhysPage;
  if (p == nullptr) return;
  const PhysicalPage* before = p->prev;
  const DWORD blank = (p->dwFlags & kPhysBlank) != 0 ? 1 : 0;
  if ((p->dwFlags & kPhysDuplexMessage) != 0) ManualDuplexMessage(g, g->iPagesPrinted);
  if (before == nullptr || before->iCopyNumber != p->iCopyNumber) {
    const std::array<DWORD, 2> block{0, static_cast<DWORD>(p->iCopyNumber) + 1};
    SendBlock(g, kEscSideInfo, block);
  }
  if (before == nullptr || (before->dwFlags & kPhysBlank) != (p->dwFlags & kPhysBlank)) {
    const std::array<DWORD, 2> block{1, blank};
    SendBlock(g, kEscSideInfo, block);
  }
  const std::array<DWORD, 2> phys{static_cast<DWORD>(p->iRepeatNumber) + 1, static_cast<DWORD>(p->iPhysPageNumber)};
  SendBlock(g, kEscPhysPage, phys);
  const bool instruction = (p->dwFlags & kPhysInstruction) != 0;
  const bool mode = (g->dwPlayFlags & kPlayInstructionMode) != 0;
  if (instruction != mode) {
    g->dwPlayFlags ^= kPlayInstructionMode;
    const DWORD on = instruction ? 1 : 0;
    SendBlock(g, kEscInstructionPage, on);
  }
}

}  // namespace velq::player
