// Page-mark requests (escape 15212): a 65-byte block for each logical page (before it, after its
// mapping, at its end, after the side's mapping is back) and for each side (its start and end).
// The printer interface DLL answers in the DWORD at offset 8 of the output buffer the player owns;
// an answer of 0 ends the requests for the rest of the job. The borders are drawn with the first
// request of a logical page and of a side.
#include <cstddef>
#include <cstring>

#include "player/geometry.h"
#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace {

constexpr int kEscPageMark = 15212;
constexpr DWORD kPageNoMarks = 0x40, kPageHalfTurn = 0x4;
constexpr uint16_t kMarkRequest = 21;

// The block as it travels: little-endian fields at fixed offsets, no padding.
#pragma pack(push, 1)
struct PageMarkBlock {
  uint32_t size;     // 65
  uint16_t request;  // 21
  uint16_t unused;
  uint32_t answer;   // 0 in the input; the answer comes back here in the output
  uint16_t code;
  uint16_t angle;
  uint8_t back;
  int32_t scale;
  uint16_t turnOrRows;
  uint16_t positionOrColumns;
  uint16_t perSideOrCellWidthLow;
  uint16_t tilesOrCellWidthHigh;
  int32_t rotateExtentOrCellHeight;
  int32_t left, top, right, bottom;
  int32_t marginLeft, marginTop, marginRight, marginBottom;
};
#pragma pack(pop)
static_assert(sizeof(PageMarkBlock) == 65);
static_assert(offsetof(PageMarkBlock, answer) == 8);
static_assert(offsetof(PageMarkBlock, code) == 12);
static_assert(offsetof(PageMarkBlock, back) == 16);
static_assert(offsetof(PageMarkBlock, scale) == 17);
static_assert(offsetof(PageMarkBlock, turnOrRows) == 21);
static_assert(offsetof(PageMarkBlock, perSideOrCellWidthLow) == 25);
static_assert(offsetof(PageMarkBlock, rotateExtentOrCellHeight) == 29);
static_assert(offsetof(PageMarkBlock, left) == 33);
static_assert(offsetof(PageMarkBlock, marginLeft) == 49);

constexpr uint16_t kLogicalCodes[4] = {530, 529, 546, 545};
constexpr uint16_t kPhysicalCodes[2] = {272, 288};

bool Poster(const PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  return jf.wLayoutType == 6 && jf.wScalePercent > 100;
}

void Send(PlayerGlobals* g, const PageMarkBlock& in) {
  unsigned char input[sizeof in], output[sizeof in] = {};
  std::memcpy(input, &in, sizeof in);
  ExtEscape(g->hdc, kEscPageMark, static_cast<int>(sizeof input), reinterpret_cast<const char*>(input),
            static_cast<int>(sizeof output), reinterpret_cast<char*>(output));
  uint32_t answer = 0;
  std::memcpy(&answer, output + offsetof(PageMarkBlock, answer), sizeof answer);
  if (answer == 0) g->dwPageFlags |= kPageNoMarks;
}

PageMarkBlock Head(const PlayerGlobals* g, const PhysicalPage* p, uint16_t code) {
  PageMarkBlock b{};
  b.size = sizeof b;
  b.request = kMarkRequest;
  b.code = code;
  b.angle = (g->dwPageFlags & kPageHalfTurn) != 0 ? 180 : 0;
  b.back = p != nullptr && (p->dwFlags & kPhysBack) != 0 ? 0xFF : 0;
  return b;
}

}  // namespace

void DoLogicalPageMarks(PlayerGlobals* g, const LogicalPage* lp, int kind) {
  if (lp == nullptr || kind < 0 || kind > 3) return;
  // Before the page: its borders, whether or not marks are still asked for.
  if (kind == 1) DrawBordersOnLogicalPage(g, lp);
  if ((g->dwPageFlags & kPageNoMarks) != 0) return;
  const uint16_t code = kLogicalCodes[kind];
  PageMarkBlock b = Head(g, g->lpCurPhysPage, code);
  b.scale = lp->iScaleX;
  b.turnOrRows = (lp->dwFlags & kLogTurned) == 0 ? 0 : (lp->dwFlags & kLogTurnDirection) != 0 ? 90 : 270;
  const bool poster = Poster(g);
  b.positionOrColumns = poster ? static_cast<uint16_t>(lp->iPosterTile + 1) : g->wLogicalIndex;
  b.perSideOrCellWidthLow = poster ? 1 : static_cast<uint16_t>(PagesPerSide(g));
  const PhysicalPage* p = g->lpCurPhysPage;
  b.tilesOrCellWidthHigh = poster && p != nullptr ? static_cast<uint16_t>(p->iPosterTiles) : 1;
  b.rotateExtentOrCellHeight = g->iRotateExtent;
  b.left = lp->iViewportOrgX;
  b.top = lp->iViewportOrgY;
  b.right = Clamp32(int64_t{lp->iViewportOrgX} + lp->iViewportExtX);
  b.bottom = Clamp32(int64_t{lp->iViewportOrgY} + lp->iViewportExtY);
  if (code != 530 && code != 546) {
    b.marginLeft = lp->rcMarkMargins.left;
    b.marginTop = lp->rcMarkMargins.top;
    b.marginRight = lp->rcMarkMargins.right;
    b.marginBottom = lp->rcMarkMargins.bottom;
  }
  Send(g, b);
}

void DoPhysicalPageMarks(PlayerGlobals* g, const PhysicalPage* p, int kind) {
  if (p == nullptr || kind < 0 || kind > 1) return;
  if (kind == 0 && (p->dwFlags & kPhysBlank) == 0) DrawBordersOnPhysicalPage(g, p);
  if ((g->dwPageFlags & kPageNoMarks) != 0) return;
  PageMarkBlock b = Head(g, p, kPhysicalCodes[kind]);
  if ((p->dwFlags & kPhysBlank) != 0) b.angle = 0;
  b.scale = p->iScale;
  b.turnOrRows = p->wCellRows;
  b.positionOrColumns = p->wCellColumns;
  const auto width = static_cast<uint32_t>(p->iCellWidth);
  b.perSideOrCellWidthLow = static_cast<uint16_t>(width);
  b.tilesOrCellWidthHigh = static_cast<uint16_t>(width >> 16);
  b.rotateExtentOrCellHeight = p->iCellHeight;
  Send(g, b);
}

}  // namespace velq::player
