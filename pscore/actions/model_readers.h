// The core's readers of its model record (PSL2Data) and of the model data it needs: copy limit,
// printer memory, compression choices, grey weights, N-up grid, font thresholds and the like.
// Every table index that comes from a stored setting is checked against its table's length.
#pragma once

#include "model/mcb.h"
#include "model/psl2data.h"
#include "platform/base/types.h"
#include "pscore/actions/option_access.h"

namespace velq::pscore {

// The model's copy limit for the job: the first limit of model data 35 whose condition holds
// (1 when none does), lowered to the limit of the job's paper source in model data 24.
INT GetCopyLimit(const CoreSettings& s);
// PrinterMemoryTable[iPrinterMemory] (the first entry for a value outside it), or the stored
// value when the model has no table.
INT GetPrinterMemory(const CoreSettings& s);
// The Flate level 1-9, else -1 (zlib's default).
INT GetFlateLevel(const CoreSettings& s);
INT GetBinaryTokens(const CoreSettings& s);
// Replaces *params (filled by the caller with its defaults) by the model's JPEG table entry for
// the job, references resolved, when the index lies inside the table.
void GetJpegParameters(const CoreSettings& s, JPEGMETHOD* params);
// The compression method (COMPRESS_*) for an image of the given depth and size.
INT GetBitmapCompression(const CoreSettings& s, INT bitsPerPixel, INT bytesPerRow, INT rows);
// Red, green and blue weights in the three low bytes (77, 151, 28 by default).
DWORD GetGreyWeights(const CoreSettings& s);
const CHAR* GetJobEndText(const CoreSettings& s);
INT GetLanguageLevel(const CoreSettings& s);
void GetDefaultScreen(const CoreSettings& s, INT* frequency, INT* angle);
// Whether the model has lists for the start or end of a logical page.
BOOL HasLogicalPageLists(const CoreSettings& s);
// Whether the job start is written at StartDoc (flag bit 15 of the record).
BOOL StartsJobAtStartDoc(const CoreSettings& s);
// List n (0-6) of the model's font lists; NULL for another n or a model without them.
const ACTIONENTRY* GetFontList(const _MCB* mcb, INT n);

struct FontThresholds {
  INT lowerLimit;     // points: bitmap fonts below
  INT upperLimit;     // points
  INT format2Switch;
  INT emLimit;        // units per em from which outlines are scaled down
};
FontThresholds GetFontThresholds(const CoreSettings& s, INT deviceResolution);

// Whether text goes out ASCII85-encoded: the model's value at word 32 differs from word 33.
BOOL GetAscii85Text(const CoreSettings& s);
// *state = 1 when allowed (fPassThrough, fAllColoursToBlack), else -1; TRUE when allowed.
BOOL AskPassThrough(const CoreSettings& s, INT* state);
BOOL AskMonochrome(const CoreSettings& s, INT* state);

// Columns and rows of the N-up grid for the job (one page per sheet when the model lays out
// N-up itself). Never fewer than one column and one row.
void GetNupLayout(const CoreSettings& s, BOOL nupByModel, INT* columns, INT* rows);

// Whether the model asks for framed records: its module table names a spool plug-in and it has
// no framing condition (the model record carries none).
BOOL FramingRequested(const CoreSettings& s);
// The file name of the model's spool plug-in (its module table's row 14), or NULL when it names
// none.
const WCHAR* SpoolPlugInName(const CoreSettings& s);

}  // namespace velq::pscore
