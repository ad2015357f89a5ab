// The bracket's point list: figures added by the drawing calls and by PolyDraw, and the engine
// path that the path calls hand the device.
#include "platform/gdi/internal/path_bracket.h"

#include "platform/engine/objects.h"

namespace velq::plat::gdi {

namespace {

constexpr BYTE kKindMask = static_cast<BYTE>(~PT_CLOSEFIGURE & 0xFF);

bool Same(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }

// A figure begins at p: a trailing lone move is replaced, as it would draw nothing.
void MoveTo(PathBracket& b, POINTFIX p) {
  if (!b.types.empty() && b.types.back() == PT_MOVETO) {
    b.pts.back() = p;
  } else {
    b.pts.push_back(p);
    b.types.push_back(PT_MOVETO);
  }
  b.newFigure = false;
}

// Lines and curves from the current position p: the figure being drawn goes on when it ends there.
void StartAt(PathBracket& b, POINTFIX p) {
  if (b.newFigure || b.pts.empty() || (b.types.back() & PT_CLOSEFIGURE) || !Same(b.pts.back(), p)) MoveTo(b, p);
}

void Close(PathBracket& b) {
  if (!b.types.empty() && (b.types.back() & kKindMask) != PT_MOVETO) b.types.back() |= PT_CLOSEFIGURE;
  b.newFigure = true;
}

// Room for n more points (and a move); reserved, so that adding them cannot fail half way.
bool Room(PathBracket& b, size_t n) {
  if (n > kMaxPathPoints || b.pts.size() + n + 1 > kMaxPathPoints) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  b.pts.reserve(b.pts.size() + n + 1);
  b.types.reserve(b.types.size() + n + 1);
  return true;
}

}  // namespace

PathBracket* OpenBracket(DeviceContext& dc) { return dc.path && dc.path->open ? dc.path.get() : nullptr; }

bool AddFigure(PathBracket& b, POINTFIX start, bool fromCurrent, const POINTFIX* pts, size_t n, BYTE kind,
               bool close) {
  if (!Room(b, n)) return false;
  if (fromCurrent)
    StartAt(b, start);
  else
    MoveTo(b, start);
  b.pts.insert(b.pts.end(), pts, pts + n);
  b.types.insert(b.types.end(), n, kind);
  if (close) Close(b);
  // A figure of its own leaves the current position where it was: the next line starts anew.
  if (!fromCurrent) b.newFigure = true;
  return true;
}

bool PolyDrawKindsOk(const BYTE* pj, size_t c) {
  for (size_t i = 0; i < c; ++i) {
    switch (pj[i] & kKindMask) {
      case PT_MOVETO:
        if (pj[i] & PT_CLOSEFIGURE) return false;
        break;
      case PT_LINETO:
        break;
      case PT_BEZIERTO:
        if (c - i < 3 || (pj[i] & PT_CLOSEFIGURE) || pj[i + 1] != PT_BEZIERTO ||
            (pj[i + 2] & kKindMask) != PT_BEZIERTO)
          return false;
        i += 2;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool AddPolyDraw(PathBracket& b, POINTFIX current, const POINTFIX* pts, const BYTE* pj, size_t c) {
  if (!Room(b, c)) return false;
  for (size_t i = 0; i < c; ++i) {
    const BYTE kind = pj[i] & kKindMask;
    if (kind == PT_MOVETO) {
      MoveTo(b, pts[i]);
    } else {
      StartAt(b, current);
      const size_t n = kind == PT_BEZIERTO ? 3 : 1;
      b.pts.insert(b.pts.end(), pts + i, pts + i + n);
      b.types.insert(b.types.end(), n, kind);
      i += n - 1;
      if (pj[i] & PT_CLOSEFIGURE) Close(b);
    }
    current = pts[i];
  }
  return true;
}

PATHOBJ* MakeEnginePath(const PathBracket& b, bool closeAll) {
  PATHOBJ* ppo = CreatePathObject();
  if (!ppo) return nullptr;
  const size_t c = b.pts.size();
  bool ok = true, inFigure = false;
  for (size_t i = 0; i < c && ok;) {
    const BYTE kind = b.types[i] & kKindMask;
    if (kind == PT_MOVETO) {
      if (inFigure && closeAll) ok = PathCloseFigure(ppo);
      inFigure = false;
      // A move that no line or curve follows draws nothing.
      if (ok && i + 1 < c && (b.types[i + 1] & kKindMask) != PT_MOVETO) {
        ok = PathMoveTo(ppo, b.pts[i]);
        inFigure = true;
      }
      ++i;
      continue;
    }
    // A run of one kind, up to the first point that closes the figure.
    size_t j = i;
    while (j < c && (b.types[j] & kKindMask) == kind && !(j > i && (b.types[j - 1] & PT_CLOSEFIGURE))) ++j;
    const ULONG n = static_cast<ULONG>(j - i);
    ok = kind == PT_BEZIERTO ? PathPolyBezierTo(ppo, &b.pts[i], n) : PathPolyLineTo(ppo, &b.pts[i], n);
    if (ok && (b.types[j - 1] & PT_CLOSEFIGURE)) {
      ok = PathCloseFigure(ppo);
      inFigure = false;
    }
    i = j;
  }
  if (ok && inFigure && closeAll) ok = PathCloseFigure(ppo);
  if (!ok) {
    LastErrorKeeper keep;
    EngDeletePath(ppo);
    return nullptr;
  }
  return ppo;
}

}  // namespace velq::plat::gdi
