// The font hooks and DrvFontManagement, which answers the question which font-management escapes
// are supported itself.
#include <cstring>

#include "graphics/hooks.h"
#include "graphics/prologue.h"
#include "platform/engine/escapes.h"

namespace velq::graphics {
namespace {

// `DrvFontManagementQuerySupport`: the escape numbers the core serves through slot 30.
BOOL DrvFontManagementQuerySupport(const DWORD* queried) {
  switch (*queried) {
    case QUERYESCSUPPORT:
    case GETEXTENDEDTEXTMETRICS:
    case GETFACENAME:
    case DOWNLOADFACE:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL HookTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return Forward(PdevOf(pso), CORE_SLOT_TEXTOUT, CancelTest::Apply, BOOL{FALSE}, pso, pstro, pfo, pco, prclExtra,
                 prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

IFIMETRICS* HookQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_QUERYFONT, CancelTest::Apply, static_cast<IFIMETRICS*>(nullptr), dhpdev,
                 iFile, iFace, pid);
}

// No cancelled-job test: GDI still frees a cancelled job's fonts through the tree.
void* HookQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_QUERYFONTTREE, CancelTest::Skip, static_cast<void*>(nullptr), dhpdev, iFile,
                 iFace, iMode, pid);
}

LONG HookQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_QUERYFONTDATA, CancelTest::Apply, LONG{0}, dhpdev, pfo, iMode, hg, pgd, pv,
                 cjSize);
}

ULONG HookGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_GETGLYPHMODE, CancelTest::Apply, ULONG{0}, dhpdev, pfo);
}

BOOL HookQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  return Forward(PdevOf(dhpdev), CORE_SLOT_QUERYADVANCEWIDTHS, CancelTest::Apply, BOOL{FALSE}, dhpdev, pfo, iMode, phg,
                 pvWidths, cGlyphs);
}

ULONG HookFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (iMode == QUERYESCSUPPORT) {
    // The queried number: a DWORD, or a WORD from a 2-byte input; nothing to read is no support.
    if (pvIn == nullptr || cjIn < sizeof(WORD)) return FALSE;
    DWORD queried = 0;
    if (cjIn >= sizeof(DWORD)) {
      std::memcpy(&queried, pvIn, sizeof(DWORD));
    } else {
      WORD w;
      std::memcpy(&w, pvIn, sizeof w);
      queried = w;
    }
    return DrvFontManagementQuerySupport(&queried);
  }
  return Forward(PdevOf(pso), CORE_SLOT_FONTMANAGEMENT, CancelTest::Apply, ULONG{0}, pso, pfo, iMode, cjIn, pvIn, cjOut,
                 pvOut);
}

}  // namespace velq::graphics
