// The TrueType file of a font object, parsed for a Type 42 font: the font object's file and, for
// a collection, the face its IFIMETRICS names.
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {
namespace {

// A UTF-16 string of the IFIMETRICS, or NULL when its offset does not lead to a terminated
// string inside the record.
const WCHAR* IfiText(const IFIMETRICS* ifi, PTRDIFF32 offset) {
  if (ifi == nullptr || offset < static_cast<PTRDIFF32>(sizeof(IFIMETRICS)) || (offset & 1) != 0) return nullptr;
  const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
  for (size_t at = static_cast<size_t>(offset); at + 1 < ifi->cjThis; at += 2) {
    if (base[at] == 0 && base[at + 1] == 0) return reinterpret_cast<const WCHAR*>(base + offset);
  }
  return nullptr;
}

}  // namespace

BOOL ParseTrueTypeFont(PDEV*, FONTOBJ* pfo, const WCHAR* faceName, TrueTypeInfo* info) {
  ULONG size = 0;
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (file == nullptr || ifi == nullptr) {
    InitTrueTypeInfo(info);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (faceName == nullptr) faceName = IfiText(ifi, ifi->dpwszFaceName);
  return ParseTrueTypeBytes(file, size, faceName, ifi->jWinCharSet, info);
}

}  // namespace velq::pscore
