// The mirrored graphics state: initial values, the stack of gsave levels and the font flush.
#include "pscore/draw/graphics_state.h"

#include <cstring>
#include <new>

#include "pscore/actions/model_readers.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"

namespace velq::pscore {
namespace {

constexpr XFORML kIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

void FreeStyle(LINEATTRS& attrs) {
  CoreHeapFree(attrs.pstyle);
  attrs.pstyle = nullptr;
}

// A private copy of a style array (at least one entry); NULL when the pool has no room.
PFLOAT_LONG CopyStyle(const LINEATTRS& attrs) {
  const size_t n = attrs.cstyle > 0 ? attrs.cstyle : 1;
  auto* copy = static_cast<PFLOAT_LONG>(CoreHeapAlloc(n * sizeof(FLOAT_LONG)));
  if (copy == nullptr) return nullptr;
  std::memset(copy, 0, n * sizeof(FLOAT_LONG));
  if (attrs.pstyle != nullptr && attrs.cstyle > 0) std::memcpy(copy, attrs.pstyle, attrs.cstyle * sizeof(FLOAT_LONG));
  return copy;
}

// Frees the re-encoded fonts that only the live block holds: the nodes in front of `keep` (the
// list of the level below, which a level only ever extends in front), or all of them when the
// live list does not lead there.
void FreeReencodedUntil(GraphicsState& g, const ReencodedFont* keep) {
  ReencodedFont* node = g.lpReencodedFonts;
  while (node != nullptr && node != keep) {
    ReencodedFont* next = node->lpNext;
    CoreHeapFree(node);
    node = next;
  }
  g.lpReencodedFonts = nullptr;
}

const ReencodedFont* SavedReencoded(const PDEV* pdev) {
  return pdev->lpSavedStates != nullptr ? pdev->lpSavedStates->state.lpReencodedFonts : nullptr;
}

// Pops the newest level into the live block, freeing what only the live block held.
void PopLevel(PDEV* pdev) {
  SavedGraphicsState* top = pdev->lpSavedStates;
  FreeStyle(pdev->gs.LineAttrs);
  FreeReencodedUntil(pdev->gs, top->state.lpReencodedFonts);
  pdev->gs = top->state;
  pdev->lpSavedStates = top->lpNext;
  CoreHeapFree(top);
}

}  // namespace

void InitGraphicsState(PDEV* pdev) {
  GraphicsState& g = pdev->gs;
  FreeStyle(g.LineAttrs);
  g.LineAttrs = LINEATTRS{};
  g.LineAttrs.fl = 1;
  g.LineAttrs.iJoin = 2;
  g.LineAttrs.iEndCap = 2;
  g.LineAttrs.eMiterLimit = 10.0f;
  g.lLineWidth = 0;
  g.ulColor = 0;
  g.iFontId = 0;
  g.fFontSubstituted = FALSE;
  g.xfFont = kIdentity;
  g.sEmHeight = 0;
  g.xfPath = kIdentity;
  g.lFontSize = kDefaultFontSize;
  FreeReencodedUntil(g, SavedReencoded(pdev));
}

void ResetGraphicsState(PDEV* pdev) {
  InitGraphicsState(pdev);
  pdev->gs.fGState = 0;
}

BOOL SaveGraphicsState(PDEV* pdev) {
  void* mem = CoreHeapAlloc(sizeof(SavedGraphicsState));
  if (mem == nullptr) return FALSE;
  auto* saved = new (mem) SavedGraphicsState{};
  saved->state = pdev->gs;
  saved->state.LineAttrs.pstyle = nullptr;
  if (pdev->gs.LineAttrs.pstyle != nullptr) {
    saved->state.LineAttrs.pstyle = CopyStyle(pdev->gs.LineAttrs);
    if (saved->state.LineAttrs.pstyle == nullptr) {
      CoreHeapFree(saved);
      return FALSE;
    }
  }
  saved->lpNext = pdev->lpSavedStates;
  pdev->lpSavedStates = saved;
  pdev->gs.fGState |= kGStateSaved;
  WriteString(pdev->out, "gs\n", kModePostScript);
  return TRUE;
}

BOOL RestoreGraphicsState(PDEV* pdev) {
  if (pdev->lpSavedStates == nullptr || (pdev->gs.fGState & kGStateSaved) == 0) return FALSE;
  PopLevel(pdev);
  WriteString(pdev->out, "gr\n", kModePostScript);
  return TRUE;
}

void FlushFonts(PDEV* pdev) {
  WriteString(pdev->out, "flushfonts\n", kModePostScript);
  ClearFontRecords(pdev);
  while (pdev->lpSavedStates != nullptr) {
    pdev->gs.fGState |= kGStateSaved;  // the stack says a level is open
    RestoreGraphicsState(pdev);
  }
}

void FreeGraphicsState(PDEV* pdev) {
  while (pdev->lpSavedStates != nullptr) PopLevel(pdev);
  FreeStyle(pdev->gs.LineAttrs);
  FreeReencodedUntil(pdev->gs, nullptr);
}

void SetGreyWeights(PDEV* pdev) {
  const DWORD w = GetGreyWeights(Settings(pdev));
  pdev->abGreyWeights[0] = static_cast<BYTE>(w & 0xFF);
  pdev->abGreyWeights[1] = static_cast<BYTE>((w >> 8) & 0xFF);
  pdev->abGreyWeights[2] = static_cast<BYTE>((w >> 16) & 0xFF);
}

}  // namespace velq::pscore
