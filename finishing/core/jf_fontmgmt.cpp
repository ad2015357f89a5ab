// Font management on a recording PDEV: the PostScript core answers; a face it downloaded in a
// started document is recorded, so that the player selects it around the replayed escape.
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_font.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/escapes.h"

namespace velq::finishing {

ULONG jfFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  const auto core = reinterpret_cast<ULONG (*)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(
      pdev != nullptr ? PdlSlot(pdev, CORE_SLOT_FONTMANAGEMENT) : nullptr);
  if (core == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const ULONG result = core(pso, pfo, iMode, cjIn, pvIn, cjOut, pvOut);
  JobFinishState* st = StateOf(pdev);
  if (result == 0 || result == DDI_ERROR || iMode != DOWNLOADFACE || st == nullptr ||
      (st->dwDocFlags & kDocStarted) == 0)
    return result;
  if (st->dwError != 0) {
    SetLastError(st->dwError);
    return 0;
  }
  DWORD id = 0;
  if (WriteFontRecord(pdev, st, pfo, POINTL{0, 0}, &id) != 0) {
    SetLastError(st->dwError);
    return 0;
  }
  if (id == 0) return result;  // a face without metrics has no record 11 for the player to select
  BYTE data[8];
  PutLe32(data, id);
  PutLe32(data + 4, 1);
  if (!WriteEscapeRecord(pdev, st, DOWNLOADFACE, data, sizeof data)) return 0;
  return result;
}

}  // namespace velq::finishing
