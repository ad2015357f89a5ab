// Record 30: the stroke and fill calls with their pen, brush, fill mode, clip and path.
#include <cstdlib>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace velq::finishing {
namespace {

constexpr BYTE kPathStroke = 1, kPathFill = 2;
constexpr WORD kFillAlternate = 1, kFillWinding = 2;
constexpr ULONG kMixNop = 0x0B0B;

// A geometric stroke needs a transform that scales both axes alike: (1000, 1000) must come out
// with equal absolute components (measured from the transformed origin).
bool ScalesAlike(XFORMOBJ* pxo) {
  if (pxo == nullptr) return true;
  POINTL pts[2] = {{0, 0}, {1000, 1000}};
  if (!XFORMOBJ_bApplyXform(pxo, XF_LTOL, 2, pts, pts)) return false;
  const int64_t dx = int64_t{pts[1].x} - pts[0].x, dy = int64_t{pts[1].y} - pts[0].y;
  return std::llabs(dx) == std::llabs(dy);
}

}  // namespace

BOOL WritePathRecord(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                     LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL*, MIX mix, FLONG flOptions) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) {
    SetLastError(StateOf(pdev) != nullptr ? StateOf(pdev)->dwError : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool nop = (mix & 0xFFFF) == kMixNop;
  BYTE flags = 0;
  DWORD penId = 0, brush = 0, error = 0;
  if (pboStroke != nullptr) {
    // GDI strokes the path by other means; the journal is untouched.
    if (pla != nullptr && (pla->fl & LA_GEOMETRIC) != 0 && !ScalesAlike(pxo)) {
      SetLastError(ERROR_SUCCESS);
      return FALSE;
    }
    flags |= kPathStroke;
    if (!nop) error = WriteGeometricPen(pdev, st, pboStroke, pla, pxo, &penId);
  }
  if (error == 0 && pboFill != nullptr) {
    flags |= kPathFill;
    if (!nop) error = WriteBrushRef(pdev, st, pboFill, &brush);
  }
  if (error != 0) return FALSE;
  const WORD fillMode = (flOptions & FP_WINDINGMODE) != 0 ? kFillWinding
                        : (flOptions & FP_ALTERNATEMODE) != 0 ? kFillAlternate : 0;
  BYTE head[13];
  head[0] = flags;
  PutLe16(head + 1, static_cast<WORD>(mix));
  PutLe32(head + 3, penId);
  PutLe32(head + 7, brush);
  PutLe16(head + 11, fillMode);
  error = StartJournalRecord(pdev, st, kRecStrokeAndFill);
  if (error == 0) error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0) error = WriteClip(pdev, st, pco);
  if (error == 0) error = WritePathData(pdev, st, ppo);
  if (error != 0) {
    SetJournalError(st, error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace velq::finishing
