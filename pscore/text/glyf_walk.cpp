#include "pscore/text/glyf_walk.h"

#include <cstdint>

#include "pscore/text/bit_set.h"

namespace velq::pscore {
namespace {

// Component flags of a composite glyph.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

struct Walk {
  TrueTypeInfo* info;
  void* context;
  PFN_SENDGLYF send;
};

BOOL WalkAt(const Walk& w, DWORD glyph, INT depth) {
  TrueTypeInfo* info = w.info;
  if (glyph >= info->cGlyphs) return FALSE;
  if (TestBit(info->lpSentGlyfs, glyph)) return TRUE;
  if (TestBit(info->lpFailedGlyfs, glyph) || TestBit(info->lpInProgress, glyph) || depth > kMaxComponentDepth) {
    return FALSE;
  }
  const DWORD start = info->lpLoca[glyph], length = info->lpLoca[glyph + 1] - start;
  if (length == 0) {
    SetBit(info->lpSentGlyfs, glyph);
    return TRUE;
  }
  const BYTE* data = info->lpTables[info->iGlyf] + start;
  BOOL ok = TRUE;
  SetBit(info->lpInProgress, glyph);
  if (length >= 10 && static_cast<int16_t>(U16(data)) < 0) {
    // A composite: its components first, walked by their flags while the glyph has more.
    DWORD at = 10;
    uint16_t flags = kMoreComponents;
    while (ok && (flags & kMoreComponents) != 0) {
      if (at + 4 > length) {
        ok = FALSE;
        break;
      }
      flags = U16(data + at);
      const DWORD component = U16(data + at + 2);
      at += 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
      if ((flags & kHaveScale) != 0) {
        at += 2;
      } else if ((flags & kHaveXYScale) != 0) {
        at += 4;
      } else if ((flags & kHaveTwoByTwo) != 0) {
        at += 8;
      }
      if (at > length) ok = FALSE;
      if (ok) ok = WalkAt(w, component, depth + 1);
    }
  }
  // A glyph whose components cannot all be sent stays out of the printer (its slot in glyf reads
  // as an empty glyph), and so does one whose data could not be sent.
  if (ok) ok = w.send(w.context, glyph, data, length);
  SetBit(ok ? info->lpSentGlyfs : info->lpFailedGlyfs, glyph);
  return ok;
}

}  // namespace

BOOL WalkGlyf(TrueTypeInfo* info, DWORD glyph, void* context, PFN_SENDGLYF send) {
  if (info == nullptr || !info->fParsed || send == nullptr) return FALSE;
  const BOOL ok = WalkAt(Walk{info, context, send}, glyph, 0);
  // The in-progress marks are only meaningful during one walk.
  ClearAllBits(info->lpInProgress);
  return ok;
}

}  // namespace velq::pscore
