// The geometry's mapping applied to the printer DC: a side maps one unit to one device unit over its
// printable area; a logical page gets its window, viewport and clip region (kept in hrgnClip until
// the side's mapping is set again).
#include "platform/gdi/dc_state.h"
#include "platform/gdi/regions.h"
#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace {

void ApplyMapping(HDC hdc, const PageMapping& m) {
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowOrgEx(hdc, m.windowOrgX, m.windowOrgY, nullptr);
  SetWindowExtEx(hdc, m.windowExtX, m.windowExtY, nullptr);
  SetViewportOrgEx(hdc, m.viewportOrgX, m.viewportOrgY, nullptr);
  SetViewportExtEx(hdc, m.viewportExtX, m.viewportExtY, nullptr);
}

void DropClip(PlayerGlobals* g) {
  if (g->hrgnClip == nullptr) return;
  SelectClipRgn(g->hdc, nullptr);
  DeleteObject(static_cast<HGDIOBJ>(g->hrgnClip));
  g->hrgnClip = nullptr;
}

}  // namespace

void SetViewPortsForPhysicalPage(PlayerGlobals* g) {
  if (g->hdc == nullptr || g->lpCurPhysPage == nullptr) return;
  DropClip(g);
  ApplyMapping(g->hdc, MappingForPhysicalPage(g->lpCurPhysPage));
}

BOOL SetViewPortsForLogicalPage(PlayerGlobals* g) {
  const PhysicalPage* p = g->lpCurPhysPage;
  const LogicalPage* lp = g->lpCurLogPage;
  if (g->hdc == nullptr || p == nullptr || lp == nullptr) return FALSE;
  PageMapping m;
  const uint32_t index = g->wLogicalIndex > 0 ? g->wLogicalIndex - 1u : 0u;
  if (!MappingForLogicalPage(g, p, lp, index, (p->dwFlags & kPhysInstruction) != 0, &m)) return FALSE;
  DropClip(g);
  ApplyMapping(g->hdc, m);
  HRGN clip = CreateRectRgn(m.clip.left, m.clip.top, m.clip.right, m.clip.bottom);
  if (clip == nullptr) return Fail(g, 1, "CreateRectRgn failed"), FALSE;
  SelectClipRgn(g->hdc, clip);
  g->hrgnClip = clip;
  return TRUE;
}

void SetBoundingBox(PlayerGlobals*) {}

}  // namespace velq::player
