// Placing a box in an area by the job's position, fitting a size into limits, the scale of a
// scaled page and the order of N-up cells.
#include <algorithm>
#include <limits>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Rounds to nearest, halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. The divisor
// must not be zero.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  // The operands are 32-bit values, so the product fits in 64 bits.
  const int64_t p = a * b;
  // The sign is set aside because integer division truncates towards zero, so adding half the
  // divisor rounds correctly only for a non-negative product.
  const bool negative = (p < 0) != (c < 0);
  const int64_t q = (p < 0 ? -p : p), d = (c < 0 ? -c : c);
  const int64_t r = (q + d / 2) / d;
  return negative ? -r : r;
}

// The low four bits hold the horizontal place and the high four the vertical one. An axis the mask
// selects is mirrored, and any value there other than its two edges becomes centred; an unselected
// axis is unchanged.
WORD SwapPlacement(WORD position, WORD mask) {
  WORD x = position & 0x0F, y = position & 0xF0;
  if ((mask & 0x0F) == 0x0F) x = x == kPosLeft ? kPosRight : x == kPosRight ? kPosLeft : kPosCentreX;
  if ((mask & 0xF0) == 0xF0) y = y == kPosTop ? kPosBottom : y == kPosBottom ? kPosTop : kPosCentreY;
  return static_cast<WORD>(x | y);
}

// Returns the top left corner for a box of c32 by e32 in an area of a32 by b32.
POINT ViewportPlacement(PlayerGlobals* g, const PhysicalPage* p, const LogicalPage* lp, int32_t a32, int32_t b32,
                        int32_t c32, int32_t e32, BOOL backSide) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  const bool inside = (jf.wJobFinishFlags & jl::kJfLayout) != 0;
  int64_t a = a32, b = b32, c = c32, e = e32;
  if (!inside) {
    // Without the layout flag the box is placed on the area widened by its borders, and the border
    // is subtracted at the end. Area 4800, borders 150 each and box 2550, centred: (5100 - 2550) /
    // 2 - 150 = 1125.
    a += int64_t{p->iBorderLeft} + p->iBorderRight;
    b += int64_t{p->iBorderTop} + p->iBorderBottom;
  }
  WORD position = jf.wPosition;
  if ((jf.wJobFinishFlags & jl::kJfNup) != 0) {
    if (lp != nullptr && (lp->dwFlags & kLogTurned) != 0) {
      std::swap(a, b);
      std::swap(c, e);
    }
    if ((p->dwFlags & kPhysNupTurned) != 0) position = SwapPlacement(position, 0xFF);
  }
  // The front is the side just before in the chain, so this relies on the pairing made by
  // ReCreateSheetList.
  if (backSide && (p->dwFlags & kPhysBack) != 0 && p->prev != nullptr) {
    const PhysicalPage* front = p->prev;
    if (front->wOrientation == p->wOrientation) {
      const bool portrait = p->wOrientation != 2;
      const bool vertical = (front->wDuplex == 3 && portrait) || (front->wDuplex == 2 && !portrait);
      // With equal orientations one axis is mirrored: for wDuplex 2 and orientation 1, left
      // becomes right while top stays top.
      position = SwapPlacement(position, vertical ? 0xF0 : 0x0F);
    } else if (front->wDuplex != 3) {
      position = SwapPlacement(position, 0xFF);
    }
  }
  int64_t x = 0, y = 0;
  switch (position & 0x0F) {
    // A box larger than the area gets a negative offset: area 1000 and box 1200 give -200 here and
    // -100 when centred.
    case kPosRight: x = a - c; break;
    case kPosCentreX: x = (a - c) / 2; break;
    default: break;
  }
  switch (position & 0xF0) {
    case kPosCentreY: y = (b - e) / 2; break;
    case kPosBottom: y = b - e; break;
    default: break;
  }
  if (inside) return {Clamp32(x + p->iBorderLeft), Clamp32(y + p->iBorderTop)};
  return {Clamp32(x - p->iBorderLeft), Clamp32(y - p->iBorderTop)};
}

// Only ever shrinks, keeping proportions: 3000 x 2000 within 1500 x 1500 becomes 1500 x 1000. A
// size that already fits, or any non-positive value, is left alone.
void ScaleImageSize(int32_t widthLimit, int32_t heightLimit, int32_t* width, int32_t* height, BOOL fit) {
  if (!fit || *width <= 0 || *height <= 0 || widthLimit <= 0 || heightLimit <= 0) return;
  if (*width <= widthLimit && *height <= heightLimit) return;
  // These truncated ratios only choose which limit governs; the new size is computed from the
  // limit itself.
  const int64_t rx = int64_t{1000} * widthLimit / *width, ry = int64_t{1000} * heightLimit / *height;
  int64_t w = 0, h = 0;
  if (rx < ry) {
    w = MulDiv64(*width, widthLimit, *width);
    h = MulDiv64(*height, widthLimit, *width);
  } else {
    w = MulDiv64(*width, heightLimit, *height);
    h = MulDiv64(*height, heightLimit, *height);
  }
  // Rounding can never make the fitted size larger than the size itself.
  *width = Clamp32(std::min<int64_t>(w, *width));
  *height = Clamp32(std::min<int64_t>(h, *height));
}

void SetupPageScaling(PlayerGlobals* g, PhysicalPage* p, int32_t percent) {
  // 75 percent is stored as 750.
  const int32_t thousandths = Clamp32(int64_t{percent} * 10);
  g->iBorderScale = thousandths;
  if (p != nullptr) p->iScale = thousandths;
}

// Maps the zero-based page k to a column and row. For k = 3 in 2 columns by 3 rows, the default
// order gives column 1, row 1; kind 2 gives column 1, row 0; kind 3 gives column 1, row 2.
POINT GetMultiUpPosition(const PlayerGlobals* g, uint32_t k, uint32_t columns, uint32_t rows, BOOL landscape,
                         BOOL mirror) {
  if (columns == 0 || rows == 0) return {0, 0};
  const journal::JobFinishRec jf = JobFinishOf(g);
  const uint64_t cells = uint64_t{columns} * rows;
  k = static_cast<uint32_t>(k % cells);
  uint32_t column = 0, row = 0;
  if (jf.wPageLayoutKind == 2) {
    row = k % rows;
    column = k / rows;
  } else if (jf.wPageLayoutKind == 3) {
    row = rows - 1 - k % rows;
    column = k / rows;
  } else {
    if (jf.wPageLayoutKind == 4) {
      const DWORD* table = landscape ? g->lpNupOrderLandscape : g->lpNupOrder;
      // The tables hold one entry per cell of the record's grid.
      const uint64_t stored = uint64_t{jf.wNupColumns} * jf.wNupRows;
      if (table != nullptr)
        for (uint64_t i = 0; i < std::min(cells, stored); ++i)
          if (table[i] == uint64_t{k} + 1) {
            // The table lists one-based page numbers by cell, so the search inverts it: if entry 1
            // holds the value 1, page 0 goes to cell 1. Without a match k is kept.
            k = static_cast<uint32_t>(i);
            break;
          }
    }
    row = k / columns;
    column = k % columns;
  }
  if ((jf.wJobFinishFlags & jl::kJfRightToLeft) != 0 && jf.wPageLayoutKind != 4) column = columns - 1 - column;
  // Mirroring reverses both axes, so in a 2 by 3 grid cell (0, 0) becomes (1, 2). Combined with
  // right-to-left, the two column reversals cancel out.
  if (mirror) {
    column = columns - 1 - column;
    row = rows - 1 - row;
  }
  return {static_cast<LONG>(column), static_cast<LONG>(row)};
}

}  // namespace velq::player
