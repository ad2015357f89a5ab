// The output writer: every byte of PostScript and PJL the core produces passes through here on
// its way into the filter stack.
//
// Write modes: kModePostScript (0), kModeData (1, inside an embedded-data section), kModeKeep
// (-1). A change of mode writes the section brackets "%%BeginDocument: Postscript_Data\n" and
// "%%EndDocument\n" unless fDataModeLocked is set.
#pragma once

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

extern const char kBeginDataSection[];  // "%%BeginDocument: Postscript_Data\n"
extern const char kEndDataSection[];    // "%%EndDocument\n"

// Hands the bytes to the top filter. FALSE when the PDEV is being disabled, the page start was
// refused, or the filters did not deliver the bytes.
BOOL WriteBytes(CoreOutput& out, const void* data, DWORD length, INT mode);
// Only the section-bracket logic of WriteBytes.
void SetDataMode(CoreOutput& out, INT mode);
// Flushes the filter stack and, while framing, the framed-record buffer.
BOOL FlushOutput(CoreOutput& out);
BOOL WriteString(CoreOutput& out, const char* text, INT mode);

// Formats (binary number tokens while fBinaryTokens and fBinaryTokensPage are set and the format
// does not start with "%%") and writes in mode 0. Returns the bytes formatted (0: nothing written),
// or -1 when the write failed.
int WritePrintf(CoreOutput& out, const char* format, ...);

// Pairs of upper-case hex digits; each full line of 128 digits goes out in mode 0 followed by
// "\n", the rest in the given mode without a line break.
BOOL WriteHex(CoreOutput& out, DWORD length, const void* data, INT mode);
// A model text with hex runs: "<" starts a run of digit pairs, each giving one byte, and ">"
// where a pair would begin ends it; other characters are copied. A length of 0 means the text's
// own length. Written in mode 0. Returns 1, or 0 when the write failed.
int WriteHexText(CoreOutput& out, const char* text, DWORD length);
// Integers as binary number tokens (while in force) or decimal text, in one write (mode 0):
// WriteIntegers with one blank between values, WriteIntegerArray with one blank after each.
BOOL WriteIntegers(CoreOutput& out, int count, ...);
BOOL WriteIntegerArray(CoreOutput& out, const INT* values, DWORD count);

// The output entry of model and add-on code (pdlWriteDev): the bytes in mode 0.
BOOL WriteDev(CoreOutput& out, DWORD ignored, const void* data, DWORD length);

}  // namespace velq::pscore
