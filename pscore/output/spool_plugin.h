// The spool plug-in binding: a model may name a user-mode spool plug-in that takes the job's
// output in place of the spooler. The printer data value "SPLUserModePrinterDriver" names its file,
// which is loaded from the core's own directory at the first StartDoc of a PDEV and closed at its
// EndDoc; the probe happens once per PDEV, later documents write with WritePrinter.
//
// The value is outside input: only a plain file name (no separator, no "..", no drive), ended
// inside the value, and equal without regard to case to the model's own plug-in name is loaded.
// Whenever no plug-in takes the job (no value, a refused name, a module that does not load, lacks
// an entry point or answers no job handle) framing is turned off and the job is written as plain
// PostScript with WritePrinter.
#pragma once

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

constexpr DWORD kPlugInValueSize = 520;  // bytes of the printer data value read

// At StartDoc. Nothing when a plug-in is bound already; otherwise, while the probe flag is set,
// looks for the plug-in (directory: the core's, with its trailing separator) and starts its job.
// TRUE when a plug-in is bound afterwards.
BOOL LoadSplPlugIn(CoreOutput& out, const WCHAR* directory, const WCHAR* modelPlugIn, DWORD jobId);
// The plug-in's page calls, when one is bound (results ignored).
void SplStartPage(CoreOutput& out);
void SplEndPage(CoreOutput& out);
// At EndDoc: a bound plug-in's job is aborted (abort set) or ended, then closed and the module
// freed. The probe flag is cleared in every case.
void CloseSplPlugIn(CoreOutput& out, BOOL abort);

// Whether a printer data value names a plug-in file the core may load: a plain file name ended
// inside its cb bytes and equal to the model's name without regard to case. Gives its length.
BOOL PlugInNameAcceptable(const BYTE* value, DWORD cb, const WCHAR* modelPlugIn, size_t* length);

}  // namespace velq::pscore
