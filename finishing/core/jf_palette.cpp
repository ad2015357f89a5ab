// Palette records and the page's palette cache.
#include "finishing/core/jf_palette.h"

#include <cstring>

#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// No source has more than 256 indexes; a larger translation is refused.
constexpr ULONG kMaxEntries = kMaxPaletteEntries;
// The usual 5-5-5 and 8-8-8 masks in the order red, green, blue. A source with these masks gets no
// mask record.
constexpr DWORD kStd16[3] = {0x7C00, 0x3E0, 0x1F}, kStd32[3] = {0xFF0000, 0xFF00, 0xFF};
// The channels of a translated colour 0x00BBGGRR, in the same order as the masks above, so one
// index serves both.
constexpr DWORD kChannels[3] = {0xFF, 0xFF00, 0xFF0000};

// Allocated with room for wCount colours behind the fixed part, so the size of an entry depends on
// its palette.
struct PaletteEntry {
  PaletteEntry* lpNext;
  DWORD dwSum;
  DWORD dwId;
  WORD wCount;
  DWORD dwBitfields;
  DWORD aColors[1];  // wCount colours
};

// 0x00BBGGRR as the RGBQUAD bytes blue, green, red, 0.
DWORD RgbQuad(ULONG c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// Reads the translation table directly where it covers the index and asks the engine otherwise.
ULONG Translate(XLATEOBJ* pxlo, ULONG i) {
  if (pxlo->pulXlate != nullptr && i < pxlo->cEntries) return pxlo->pulXlate[i];
  return XLATEOBJ_iXlate(pxlo, i);
}

}  // namespace

// Fills the palette without writing anything. Unusual masks of a 16- or 32-bpp source take the
// place of colours; otherwise the count chosen first decides, and it may be 0.
DWORD BuildPaletteRecord(const JobFinishState* st, XLATEOBJ* pxlo, ULONG iSrcFormat, JfPalette* p) {
  p->wCount = 0;
  p->dwBitfields = 0;
  const bool indexed = (pxlo->iSrcType & PAL_INDEXED) != 0;
  const bool trivial = (pxlo->flXlate & XO_TRIVIAL) != 0;
  ULONG count = 0;
  if (indexed || (pxlo->flXlate & XO_TABLE) != 0)
    count = pxlo->cEntries;
  else if (trivial && st->fMonochrome)
    count = 2;
  // Must come before the loops below, because both src and aColors end at 256 entries.
  if (count > kMaxEntries) return ERROR_INVALID_DATA;
  if (iSrcFormat == BMF_16BPP || iSrcFormat == BMF_32BPP) {
    DWORD masks[3];
    GetBitfieldMasks(pxlo, iSrcFormat == BMF_16BPP ? 16 : 32, masks);
    const DWORD* std = iSrcFormat == BMF_16BPP ? kStd16 : kStd32;
    // A 5-6-5 source, for example, yields 0xF800, 0x7E0 and 0x1F and is recorded as three masks
    // with the flag set.
    if (std::memcmp(masks, std, sizeof masks) != 0) {
      p->wCount = 3;
      p->dwBitfields = 1;
      std::memcpy(p->aColors, masks, sizeof masks);
      return 0;
    }
  }
  p->wCount = static_cast<WORD>(count);
  ULONG fromSource = 0;
  // The source's own colours: on a monochrome surface, and for an indexed source whose
  // translation is trivial (its table holds the indexes themselves, not colours).
  if (count != 0 && (st->fMonochrome || (indexed && trivial))) {
    ULONG src[kMaxEntries];
    fromSource = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, count, src);
    // The engine may give fewer colours than asked for; the loop below then translates the
    // remaining indexes.
    if (fromSource > count) fromSource = count;
    for (ULONG i = 0; i < fromSource; ++i) p->aColors[i] = RgbQuad(src[i]);
  }
  for (ULONG i = fromSource; i < count; ++i) {
    const ULONG c = Translate(pxlo, i);
    // On a monochrome surface the low bit of the translated value picks one of the two colours.
    p->aColors[i] = RgbQuad(st->fMonochrome ? st->aMonoPalette[c & 1u] : c);
  }
  return 0;
}

namespace {

// Wraps modulo 2^32 and ignores the order of the colours, so equal sums do not prove equal
// palettes.
DWORD SumOf(const JfPalette& p) {
  DWORD sum = 0;
  for (WORD i = 0; i < p.wCount; ++i) sum += p.aColors[i];
  return sum;
}

const PaletteEntry* Find(const JobFinishState* st, const JfPalette& p, DWORD sum) {
  for (auto* e = static_cast<const PaletteEntry*>(st->lpPaletteCache); e != nullptr; e = e->lpNext) {
    // The count is compared first, so the memcmp stays within both arrays; the sum spares most of
    // the full comparisons.
    if (e->wCount == p.wCount && e->dwBitfields == p.dwBitfields && e->dwSum == sum &&
        std::memcmp(e->aColors, p.aColors, p.wCount * sizeof(DWORD)) == 0)
      return e;
  }
  return nullptr;
}

}  // namespace

DWORD WritePaletteRecord(PDEVHEADER* pdev, JobFinishState* st, const JfPalette& p, DWORD* id) {
  DWORD error = StartJournalRecord(pdev, st, kRecPalette);
  if (error != 0) return error;
  // The position of the type byte just written, which is the palette's id.
  const DWORD pos = st->dwJournalPos - 1;
  BYTE b[10 + 4 * kMaxEntries];
  PutLe32(b, pos);
  PutLe16(b + 4, p.wCount);
  PutLe32(b + 6, p.dwBitfields);
  for (WORD i = 0; i < p.wCount; ++i) PutLe32(b + 10 + 4 * i, p.aColors[i]);
  // Only the used part goes out: three masks make 10 + 12 = 22 bytes.
  error = JfWriteBytes(pdev, st, b, 10u + 4u * p.wCount);
  if (error != 0) return SetJournalError(st, error);
  *id = pos;
  return 0;
}

// Walks up from bit 0. A bit that yields colour names the channel, and the run from there is
// widened until the channel alone is at full value. For 5-6-5, bits 0 to 4 reach 0xFF0000, so blue
// gets 0x1F; green then starts at bit 5 and red at bit 11.
void GetBitfieldMasks(XLATEOBJ* pxlo, unsigned bpp, DWORD masks[3]) {
  masks[0] = masks[1] = masks[2] = 0;
  const unsigned last = bpp - 1;  // the probe never passes the pixel's last bit
  for (unsigned bit = 0; bit <= last && bit <= 24;) {
    const ULONG v = XLATEOBJ_iXlate(pxlo, 1u << bit) & 0xFFFFFFu;
    int ch = -1;
    for (int c = 0; c < 3 && v != 0; ++c) {
      if ((v & kChannels[c]) != 0) {
        ch = c;
        break;
      }
    }
    // The bit adds no colour, like the top bit of a 5-5-5 pixel.
    if (ch < 0) {
      ++bit;
      continue;
    }
    unsigned len = 1;
    DWORD run = 0;
    for (; bit + len - 1 <= last; ++len) {
      // Shifted in 64 bits because a run may be 32 bits long, which would overflow a 32-bit shift.
      const DWORD m = static_cast<DWORD>(((uint64_t{1} << len) - 1) << bit);
      if ((XLATEOBJ_iXlate(pxlo, m) & 0xFFFFFFu) == kChannels[ch]) {
        run = m;
        break;
      }
    }
    if (run == 0) break;  // the channel never reaches its full value: the probe ends here
    // The first run found for a channel is kept; a later one is only stepped over.
    if (masks[ch] == 0) masks[ch] = run;
    bit += len;
  }
}

void FreePaletteCache(JobFinishState* st) {
  for (auto* e = static_cast<PaletteEntry*>(st->lpPaletteCache); e != nullptr;) {
    PaletteEntry* next = e->lpNext;
    CoreHeapFree(e);
    e = next;
  }
  // Cleared so that the next search does not walk freed entries.
  st->lpPaletteCache = nullptr;
}

DWORD WritePaletteForBlit(PDEVHEADER* pdev, JobFinishState* st, XLATEOBJ* pxlo, DWORD* id, ULONG iSrcFormat) {
  *id = 0;
  if (pxlo == nullptr) return 0;
  JfPalette p;
  // A refused palette returns before any byte is written, so the journal is still sound and no
  // sticky error is set here.
  if (DWORD error = BuildPaletteRecord(st, pxlo, iSrcFormat, &p)) return error;
  const DWORD sum = SumOf(p);
  if (const PaletteEntry* hit = Find(st, p, sum)) {
    *id = hit->dwId;
    return 0;
  }
  if (DWORD error = WritePaletteRecord(pdev, st, p, id)) return error;
  // A palette that cannot be kept is written again when next used.
  auto* e = static_cast<PaletteEntry*>(CoreHeapAlloc(sizeof(PaletteEntry) + p.wCount * sizeof(DWORD)));
  if (e != nullptr) {
    e->lpNext = static_cast<PaletteEntry*>(st->lpPaletteCache);
    e->dwSum = sum;
    e->dwId = *id;
    e->wCount = p.wCount;
    e->dwBitfields = p.dwBitfields;
    std::memcpy(e->aColors, p.aColors, p.wCount * sizeof(DWORD));
    // Linked in last, when the entry is complete.
    st->lpPaletteCache = e;
  }
  return 0;
}

}  // namespace velq::finishing
