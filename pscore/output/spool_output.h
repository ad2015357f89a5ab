// The printer path of the spool output: the spool plug-in's write when one is loaded, else the
// spooler's WritePrinter on the PDEV's printer handle.
#pragma once

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

// TRUE only when every byte was delivered (a length of 0 succeeds at once). A failed or short
// write is a failure, also when the layer left the last error at 0 (the error then becomes
// ERROR_WRITE_FAULT); it sets out.fOutputFailed. Nothing is retried.
BOOL SendToPrinter(CoreOutput& out, const void* data, DWORD length);

}  // namespace velq::pscore
