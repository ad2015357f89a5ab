// DOWNLOADFACE: a whole TrueType face sent at once, either as the text download sends a font or,
// with a glyph map, as one single font of the map's glyphs at their character codes.
#include <cstring>

#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/device_fonts.h"
#include "pscore/text/font_download.h"
#include "pscore/text/font_management.h"
#include "pscore/text/font_names.h"
#include "pscore/text/font_queries.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {
namespace {

// The codes of a glyph-map font: .notdef at 0 and 1 to 254, one single font whatever the face's
// glyph count, so that its headers carry the map's glyphs.
constexpr ULONG kMapCodes = 255;
constexpr ULONG kMapHandles = 256;

BOOL DownloadWithMap(PDEV* pdev, FONTOBJ* pfo, const DWORD* handles) {
  ULONG glyphs[kMapHandles];
  for (ULONG i = 0; i < kMapHandles; ++i) glyphs[i] = handles[i];
  FontRecord r{};
  r.iUniq = pfo->iUniq;
  r.iTTUniq = static_cast<ULONG>(pfo->iTTUniq);
  r.flFlags = RecordFormatFlags(pdev, pfo, ChooseOutline(pdev, pfo));
  r.lFontSize = pdev->gs.lFontSize;
  r.cGlyphs = kMapCodes;
  r.lpGlyphs = glyphs;
  r.fIdentity = FALSE;
  r.fStandardNames = TRUE;
  // The record lives for this call only; it takes no font record and no budget, and keeps no set
  // of sent glyphs (the map's handles are glyph indexes, not codes).
  if (!GenerateFontName(pdev, pfo, TRUE, TRUE, r.szName, sizeof r.szName)) return FALSE;
  if (!AddSuppliedFont(pdev, r.szName)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  BeginFont(pdev, r.szName);
  const BOOL ok = WriteFontHeader(pdev, pfo, &r, r.szName);
  if (ok) EndNewFontDefinition(pdev, &r, r.szName);
  EndFont(pdev);
  if (ok) {
    CopyStringA(pdev->gs.szCurrentFont, r.szName, static_cast<INT>(sizeof pdev->gs.szCurrentFont));
    pdev->gs.szCurrentFontPS[0] = 0;
  }
  FreeTrueTypeInfo(r.lpTTInfo);
  return ok;
}

}  // namespace

BOOL DownloadFontFace(PDEV* pdev, FONTOBJ* pfo, const DWORD* handles) {
  if (FONTOBJ_pifi(pfo) == nullptr || FONTOBJ_pxoGetXform(pfo) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (handles == nullptr) {
    BOOL redefined = FALSE;
    FontRecord* record = nullptr;
    return DownloadTrueTypeFont(pdev, pfo, nullptr, ChooseOutline(pdev, pfo), &redefined, &record);
  }
  CoreOutput& out = pdev->out;
  const BOOL tokens = out.fBinaryTokensPage;
  out.fBinaryTokensPage = FALSE;
  const BOOL ok = DownloadWithMap(pdev, pfo, handles);
  out.fBinaryTokensPage = tokens;
  return ok;
}

ULONG DownloadFace(PDEV* pdev, FONTOBJ* pfo, ULONG cjIn, const void* pvIn) {
  if (pdev->header.iJobFinishType == JOBFINISH_RECORDED) return TRUE;
  // A glyph map is the whole map; an input of 0 bytes carries none, whatever pvIn says.
  if ((cjIn != 0 && cjIn < kGlyphMapSize) || (cjIn != 0 && pvIn == nullptr) || pfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size decides between outlines and bitmaps as for text.
  pdev->gs.lFontSize = GetFontSize(pdev, pfo, &pdev->gs.xfFont);
  if ((pfo->flFontType & DEVICE_FONTTYPE) != 0 && DeviceFontOf(pdev, pfo->iFace) != nullptr) return TRUE;
  if ((pfo->flFontType & DEVICE_FONTTYPE) != 0 || (pfo->flFontType & TRUETYPE_FONTTYPE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The map's handles follow its WORD 1 and WORD of padding; they are copied out, the caller's
  // buffer having no alignment.
  DWORD handles[256];
  if (cjIn != 0) std::memcpy(handles, static_cast<const BYTE*>(pvIn) + 4, sizeof handles);
  return DownloadFontFace(pdev, pfo, cjIn != 0 ? handles : nullptr);
}

}  // namespace velq::pscore
