// The clip list of a drawing record: none, the bounding rectangle, the region's rectangles, or
// the region's outline as path data.
#include <cstring>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// Classifies a clip object and writes its kind byte followed by whatever that kind needs.
// WriteClip gets the kind from KindOf, then writes nothing more, the bounding rectangle, a counted
// rectangle list or path data. It adds to a record the caller has already started, so the caller
// must place it at the right point in that record. Rectangles are gathered in memory first because
// their count precedes them.
constexpr BYTE kClipNone = 0, kClipRect = 1, kClipRects = 3, kClipPath = 5;
constexpr ULONG kRectsPerCall = 4;
constexpr size_t kRectStep = 16;
// The rectangles a kind-3 list may hold: their bytes must fit a journal.
constexpr uint64_t kMaxClipRects = JF_STREAM_MAX_BYTES / sizeof(RECTL);

// Matches the engine's enumeration layout, a count followed by rectangles; passing its size limits
// each call to four.
struct RectBatch {
  ULONG c;
  RECTL arcl[kRectsPerCall];
};

bool IsPage(const PDEVHEADER* pdev, const RECTL& r) {
  // Right and bottom are exclusive, so the page's own size is the exact match.
  return r.left == 0 && r.top == 0 && r.right == pdev->szlPageDevice.cx && r.bottom == pdev->szlPageDevice.cy;
}

// A region of one rectangle (FC_RECT) that is the whole page.
bool RegionIsPage(const PDEVHEADER* pdev, CLIPOBJ* pco) {
  if (pco->iFComplexity != FC_RECT) return false;
  if (CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0) != 1) return false;
  RectBatch batch{};
  CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
  return batch.c == 1 && IsPage(pdev, batch.arcl[0]);
}

BYTE KindOf(const PDEVHEADER* pdev, CLIPOBJ* pco) {
  // A region found equal to the page counts as no clip even if its complexity is DC_RECT, which is
  // why this test comes first.
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL || RegionIsPage(pdev, pco)) return kClipNone;
  if (pco->iDComplexity == DC_RECT) return kClipRect;
  if (pco->iDComplexity == DC_COMPLEX) {
    const bool fewRects = pco->iFComplexity == FC_RECT || pco->iFComplexity == FC_RECT4;
    // A rectangle list is used only when the object is in rectangle mode and its region is FC_RECT
    // or FC_RECT4; other complex clips go out as an outline.
    return pco->iMode == TC_RECTANGLES && fewRects ? kClipRects : kClipPath;
  }
  // An unknown complexity has no kind of its own; WriteClip turns this value into
  // ERROR_BAD_COMMAND before writing a byte.
  return 0xFF;
}

// Writes the four edges, unlike the blit header, which stores width and height.
DWORD PutRect(PDEVHEADER* pdev, JobFinishState* st, const RECTL& r) {
  BYTE b[16];
  PutLe32(b, static_cast<DWORD>(r.left));
  PutLe32(b + 4, static_cast<DWORD>(r.top));
  PutLe32(b + 8, static_cast<DWORD>(r.right));
  PutLe32(b + 12, static_cast<DWORD>(r.bottom));
  return JfWriteBytes(pdev, st, b, sizeof b);
}

// The region's rectangles in the engine's order, in an array grown by 16 rectangles.
DWORD CollectRects(CLIPOBJ* pco, RECTL** out, uint64_t* count) {
  *out = nullptr;
  *count = 0;
  uint64_t capacity = 0;
  // Restarts the enumeration, since RegionIsPage may already have read from the same object.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  BOOL more;
  do {
    // Cleared every round, so a call that fills nothing counts as zero rectangles.
    RectBatch batch{};
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    // A larger count would make the copy below read past arcl.
    if (batch.c > kRectsPerCall) return ERROR_INVALID_DATA;
    const ULONG got = batch.c;
    if (*count + got > kMaxClipRects) return ERROR_INVALID_DATA;
    // One step of 16 is always enough because a batch adds at most 4. With 16 held and 4 more
    // coming, 20 exceeds 16 and the capacity becomes 32.
    if (*count + got > capacity) {
      const uint64_t grown = capacity + kRectStep;
      auto* a = static_cast<RECTL*>(CoreHeapRealloc(*out, static_cast<size_t>(grown * sizeof(RECTL))));
      // The earlier block stays in *out, so WriteRects still frees it.
      if (a == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
      *out = a;
      capacity = grown;
    }
    if (got > 0) std::memcpy(*out + *count, batch.arcl, got * sizeof(RECTL));
    *count += got;
  } while (more);
  return 0;
}

DWORD WriteRects(PDEVHEADER* pdev, JobFinishState* st, CLIPOBJ* pco) {
  RECTL* rects = nullptr;
  uint64_t n = 0;
  DWORD error = CollectRects(pco, &rects, &n);
  if (error == 0) error = JfWriteDword(pdev, st, static_cast<DWORD>(n));
  for (uint64_t i = 0; error == 0 && i < n; ++i) error = PutRect(pdev, st, rects[i]);
  // Reached on success and failure alike; CollectRects leaves ownership of a partly filled array
  // here.
  CoreHeapFree(rects);
  return error;
}

DWORD WriteClipPath(PDEVHEADER* pdev, JobFinishState* st, CLIPOBJ* pco) {
  PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
  if (ppo == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  const DWORD error = WritePathData(pdev, st, ppo);
  // A path from CLIPOBJ_ppoGetPath belongs to the caller and is deleted whether or not writing it
  // succeeded.
  EngDeletePath(ppo);
  return error;
}

}  // namespace

BOOL ClipIsTrivial(PDEVHEADER* pdev, CLIPOBJ* pco) { return KindOf(pdev, pco) != kClipNone ? TRUE : FALSE; }

DWORD WriteClip(PDEVHEADER* pdev, JobFinishState* st, CLIPOBJ* pco) {
  const BYTE kind = KindOf(pdev, pco);
  // The record's type byte is out: any failure from here stops the journal.
  if (kind == 0xFF) return SetJournalError(st, ERROR_BAD_COMMAND);
  DWORD error = JfWriteByte(pdev, st, kind);
  if (error != 0) return error;
  switch (kind) {
    case kClipRect:
      error = PutRect(pdev, st, pco->rclBounds);
      break;
    case kClipRects:
      error = WriteRects(pdev, st, pco);
      break;
    case kClipPath:
      error = WriteClipPath(pdev, st, pco);
      break;
    default:
      break;
  }
  return error != 0 ? SetJournalError(st, error) : 0;
}

}  // namespace velq::finishing
