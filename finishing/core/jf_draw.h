// The vector half of the recording: path records (30) with their clip and path data, realised
// brushes and their records (15), and geometric pens (17). The writers are shared with the blit
// and text recorders, which write the same clip lists and brush references.
//
// Every writer returns 0 or an error code. A failure after a record's type byte sets the sticky
// error, so a journal with a half-written record never gets its trailer.
#pragma once

#include "finishing/core/jf_state.h"
#include "finishing/core/jf_stream.h"

namespace velq::finishing {

constexpr BYTE kRecCreateBrush = 15, kRecGeometricPen = 17, kRecStrokeAndFill = 30;

// A brush realisation as this core keeps it with GDI's brush (BRUSHOBJ_pvAllocRbrush, zeroed).
// Pattern realisations carry their palette data and encoded bitmap after the fixed part.
struct JfRealizedBrush {
  DWORD dwRecordId;      // position of the brush's record 15, 0 until it is written
  DWORD crColor1;        // colour of pattern value 1
  DWORD crColor0;        // colour of pattern value 0
  DWORD dwHatch;         // HS_*; HS_DDI_MAX and up: a pattern
  DWORD cbPaletteData;
  DWORD nPaletteEntries;
  DWORD dwPaletteCount;  // the palette record's count field
  DWORD cbPattern;       // encoded pattern bytes
  DWORD dwDocSerial;     // the document whose journal holds dwRecordId
};

// The serial of the document a state records (new at every BeginJournalJob; never 0).
DWORD NextDocumentSerial();

// Path data encoding: the subpath head, flags and count and the point groups of one enumerated
// record. `last` is the previous point (reset by the caller at a subpath's start).
BOOL EncodePathRecord(JfStream* stream, FLONG flags, const POINTFIX* points, ULONG count, POINTFIX* last);
// Every record of the path into `stream` (which the caller set up).
DWORD EncodePath(JfStream* stream, PATHOBJ* ppo);

// DWORD length and the encoded subpaths of the path, into the journal.
DWORD WritePathData(PDEVHEADER* pdev, JobFinishState* st, PATHOBJ* ppo);
// The clip list of a drawing record.
DWORD WriteClip(PDEVHEADER* pdev, JobFinishState* st, CLIPOBJ* pco);
// TRUE when the clip must be written (its kind is not 0).
BOOL ClipIsTrivial(PDEVHEADER* pdev, CLIPOBJ* pco);

// A brush reference: a solid colour, or the id of the realisation's record 15 (written now
// when the current journal does not hold it yet).
DWORD WriteBrushRef(PDEVHEADER* pdev, JobFinishState* st, BRUSHOBJ* pbo, DWORD* ref);
// Record 17 of a stroke (and the record 15 of its brush first when needed).
DWORD WriteGeometricPen(PDEVHEADER* pdev, JobFinishState* st, BRUSHOBJ* pbo, const LINEATTRS* pla, XFORMOBJ* pxo,
                        DWORD* penId);
// A colour as the journal records it: through the mono palette on a monochrome surface.
DWORD RecordedColor(const JobFinishState* st, ULONG color);

// Record 30 for the three path hooks. A geometric stroke under a transform that does not scale
// both axes alike returns FALSE without an error and writes nothing.
BOOL WritePathRecord(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                     LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);

// Slot 20: hatch and pattern realisations.
BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                  ULONG iHatch);

}  // namespace velq::finishing
