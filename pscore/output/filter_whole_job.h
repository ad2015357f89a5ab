// Whole-job compression: from the start-document list to the end-document list everything the
// core writes goes through a compressor (Flate when the job's fLZW is 2, LZW for any other
// non-zero value), with ASCII85 above the printer's side of it when the output protocol is 1, and
// the printer is told so by "\ncurrentfile [/ASCII85Decode filter ]/FlateDecode|/LZWDecode filter
// cvx exec\n".
#pragma once

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

// Does nothing (TRUE) when the method is 0, the output protocol is above 1 or whole-job
// compression is already open. Otherwise remembers the top as the compression mark, writes the
// decoding line and pushes the filters. All or nothing: when a filter cannot be had, nothing is
// written, the stack stays as it was and the result is FALSE.
BOOL StartWholeJobCompression(CoreOutput& out);
// When open: pops the filters down to the mark (the compressor and the ASCII85 encoder write
// their end data), writes "\n", clears the flag and the mark. TRUE when nothing was open.
BOOL EndWholeJobCompression(CoreOutput& out);

}  // namespace velq::pscore
