// The two private escapes that the journal player sends to the model: 15206 (`JFESC_QUERY`, the
// query code in the input's first WORD) and 15212 (`JFESC_PAGEMARK`, the code in the WORD at byte
// 4). Only the user page order (8) and the font code data (13) pass; the page marks (code 21) are
// the printer interface DLL's.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "pscore/pdev/pdev_header.h"

#define JFESC_QUERY 15206
#define JFESC_PAGEMARK 15212

namespace velq::graphics {

// 1 when the model answered, else 0 (no error is set). The input and output sizes must be equal.
// For 15206 the input is copied to the output and the model fills the output after the code
// word; for 15212 the model works on the output buffer as it is. Every answer stays inside the
// output: a block too short for its own header is refused, and the block's own count (the page
// entries of code 8, the item capacity of code 13) is held to what the output holds, so the
// player's exact requests (code 8 with its entry count, code 13 at 79 + 82 n bytes) go through
// unchanged.
ULONG EscJobFinishCallback(_MCB* mcb, PDEVHEADER* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

}  // namespace velq::graphics
