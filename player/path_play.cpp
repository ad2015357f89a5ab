// Path data played into the DC's path: the window counts in sixteenths for the time of the path,
// the points are handed on in batches of 256 without splitting a Bezier, and a batch is drawn by
// PolyDraw, by its emulation when the driver asks for it, or, for a plain filled rectangle, by
// PatBlt.
#include <algorithm>
#include <limits>

#include "finishing/journal/path.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/paths.h"
#include "player/geometry.h"
#include "player/objects.h"

namespace velq::player {

using namespace journal;

namespace {

constexpr int64_t kSixteenths = 16;

bool Fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// move-to, two line-tos and a closing line-to, each edge along an axis; or the same with a
// fourth line-to back onto the starting point.
bool IsRectangle(const POINT* p, const BYTE* t, int n) {
  if (n != 4 && n != 5) return false;
  if (t[0] != PT_MOVETO) return false;
  for (int i = 1; i < n - 1; ++i)
    if (t[i] != PT_LINETO) return false;
  if (t[n - 1] != (PT_LINETO | PT_CLOSEFIGURE)) return false;
  if (n == 5 && (p[4].x != p[0].x || p[4].y != p[0].y)) return false;
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  return across || down;
}

// Runs of one point type: PolylineTo, PolyBezierTo or a MoveToEx to the run's last point; a run
// ends at its first closing point, which CloseFigure follows.
BOOL EmulatePolyDraw(HDC hdc, const POINT* p, const BYTE* t, int n) {
  int i = 0;
  while (i < n) {
    const BYTE kind = t[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
    int j = i;
    bool close = false;
    while (j < n && (t[j] & static_cast<BYTE>(~PT_CLOSEFIGURE)) == kind) {
      close = (t[j] & PT_CLOSEFIGURE) != 0;
      ++j;
      if (close) break;
    }
    int run = j - i;
    BOOL ok = TRUE;
    if (kind == PT_LINETO) {
      ok = PolylineTo(hdc, p + i, static_cast<DWORD>(run));
    } else if (kind == PT_BEZIERTO) {
      run = std::min((run + 2) / 3 * 3, n - i);  // whole triples, never past the batch
      ok = PolyBezierTo(hdc, p + i, static_cast<DWORD>(run));
    } else if (kind == PT_MOVETO) {
      ok = MoveToEx(hdc, p[j - 1].x, p[j - 1].y, nullptr);
    } else {
      return FALSE;
    }
    if (!ok) return FALSE;
    if (close && !CloseFigure(hdc)) return FALSE;
    i += std::max(run, 1);
  }
  return TRUE;
}

// The points of the path data, gathered into batches.
struct PathPlayer {
  PlayerGlobals* g;
  BOOL rectangle;
  POINT points[kPathBatch];
  BYTE types[kPathBatch];
  int count = 0;
  SubpathInfo sub{};
  uint32_t index = 0;  // of the next point inside its subpath
  bool failed = false;

  void Flush() {
    if (count == 0 || failed) return;
    if (g->onPathBatch != nullptr) g->onPathBatch(g->pathBatchCookie, types, count);
    if (myPolyDraw(g, points, types, count, rectangle) != 0) failed = true;
    rectangle = FALSE;
    count = 0;
  }

  void Point(const PathPoint& pt) {
    if (failed) return;
    const bool begin = (sub.flags & path::kBegin) != 0;
    const bool bezier = (sub.flags & path::kBezier) != 0;
    const bool isMove = begin && index == 0;
    BYTE type = isMove ? PT_MOVETO : bezier ? PT_BEZIERTO : PT_LINETO;
    // A figure is closed on its last line or curve point; a lone move-to has nothing to close.
    if ((sub.flags & path::kClose) != 0 && index + 1 == sub.total && !isMove) type |= PT_CLOSEFIGURE;
    if (!Fits32(pt.x) || !Fits32(pt.y)) {
      failed = true;
      Fail(g, 1, "path.point: a point lies beyond the 32-bit range");
      return;
    }
    POINT p{static_cast<LONG>(pt.x), static_cast<LONG>(pt.y)};
    p = RotatePoint(g->iRotateExtent, g->dwPageFlags, p);
    // A Bezier triple goes into one batch.
    const uint32_t k = index - (begin ? 1u : 0u);
    const int room = !isMove && bezier && k % 3 == 0 ? 3 : 1;
    if (count + room > kPathBatch) Flush();
    if (failed) return;
    points[count] = p;
    types[count] = type;
    ++count;
    ++index;
  }
};

}  // namespace

int32_t myPolyDraw(PlayerGlobals* g, const POINT* points, const BYTE* types, int count, BOOL rectangle) {
  if (count <= 0) return g->iError;
  // A blit paints the brush's background too: only a fill with an opaque background may become one.
  if (rectangle && GetROP2(g->hdc) == R2_COPYPEN && GetBkMode(g->hdc) == OPAQUE && IsRectangle(points, types, count)) {
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < 4; ++i) {
      left = std::min<int>(left, points[i].x);
      right = std::max<int>(right, points[i].x);
      top = std::min<int>(top, points[i].y);
      bottom = std::max<int>(bottom, points[i].y);
    }
    if (!PatBlt(g->hdc, left, top, right - left, bottom - top, PATCOPY)) return Fail(g, 1, "path: PatBlt failed");
    return g->iError;
  }
  if (g->iPolyDrawMode == 0) {
    const int answer = ExtEscape(g->hdc, kEscPolyDrawQuery, 0, nullptr, 0, nullptr);
    g->iPolyDrawMode = answer == 1 ? 1 : -1;
  }
  const BOOL ok = g->iPolyDrawMode == 1 ? EmulatePolyDraw(g->hdc, points, types, count)
                                        : PolyDraw(g->hdc, points, types, count);
  if (!ok) return Fail(g, 1, g->iPolyDrawMode == 1 ? "path: the PolyDraw emulation failed" : "path: PolyDraw failed");
  return g->iError;
}

int32_t PlayPath(PlayerGlobals* g, Bytes data, BOOL rectangle) {
  POINT org{};
  SIZE ext{};
  if (!GetWindowOrgEx(g->hdc, &org) || !GetWindowExtEx(g->hdc, &ext)) return Fail(g, 1, "path: the DC's window");
  const int64_t o16x = org.x * kSixteenths, o16y = org.y * kSixteenths;
  const int64_t e16x = ext.cx * kSixteenths, e16y = ext.cy * kSixteenths;
  const int64_t r16 = int64_t{g->iRotateExtent} * kSixteenths;
  if (!Fits32(o16x) || !Fits32(o16y) || !Fits32(e16x) || !Fits32(e16y) || !Fits32(r16))
    return Fail(g, 1, "path: the window in sixteenths exceeds the 32-bit range");
  const int32_t rotateExtent = g->iRotateExtent;
  SetWindowOrgEx(g->hdc, static_cast<int>(o16x), static_cast<int>(o16y), nullptr);
  SetWindowExtEx(g->hdc, static_cast<int>(e16x), static_cast<int>(e16y), nullptr);
  g->iRotateExtent = static_cast<int32_t>(r16);

  PathPlayer player{g, rectangle, {}, {}};
  bool walked = false;
  if (!BeginPath(g->hdc)) {
    Fail(g, 1, "path: BeginPath failed");
  } else {
    PathError pe;
    walked = WalkPath(
        data,
        [&](const SubpathInfo& sp) {
          player.sub = sp;
          player.index = 0;
        },
        [&](const PathPoint& p) { player.Point(p); }, &pe);
    if (!walked) Fail(g, 1, "path.data: " + std::string(pe.what));
    player.Flush();
    if (walked && !player.failed && g->iError == 0) {
      if (!EndPath(g->hdc)) Fail(g, 1, "path: EndPath failed");
    } else {
      AbortPath(g->hdc);
    }
  }
  g->iRotateExtent = rotateExtent;
  SetWindowExtEx(g->hdc, ext.cx, ext.cy, nullptr);
  SetWindowOrgEx(g->hdc, org.x, org.y, nullptr);
  return g->iError;
}

int32_t jfReadPathRecordSub(PlayerGlobals* g, const PathData& path, BOOL rectangle) {
  if (path.data.size() != path.size) return Fail(g, 1, "path.size: the path data is shorter than its size");
  return PlayPath(g, path.data, rectangle);
}

}  // namespace velq::player
