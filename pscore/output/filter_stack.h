// The output filter stack: the sink at the bottom, encoders and compressors pushed above it for
// the stretch of output that needs them. Nodes and states come from the core pool.
#pragma once

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

// Filter types (the value given to PushFilter).
constexpr WORD kFilterSink = 0;
constexpr WORD kFilterRunLength = 1;
constexpr WORD kFilterAscii85 = 2;
constexpr WORD kFilterTbcp = 4;
constexpr WORD kFilterLzw = 8;
constexpr WORD kFilterString = 16;
constexpr WORD kFilterAsciiHex = 32;
constexpr WORD kFilterDct = 64;
constexpr WORD kFilterFlate = 128;

// The functions of one filter type. init allocates the node's state (FALSE: nothing allocated);
// write accepts a length of 0 or NULL data and does nothing; flush pushes buffered output down and
// flushes the filter below; close writes what ends the encoding into the filter below and frees
// the state.
struct FilterOps {
  PFN_FILTER_WRITE write;
  PFN_FILTER_INIT init;
  PFN_FILTER_FLUSH flush;
  PFN_FILTER_CLOSE close;
};

// The functions of a filter type; NULL for a type the core does not have.
const FilterOps* FindFilterOps(WORD type);

// Pushes a filter above the current top. On success *mark (when given) receives the previous top,
// the mark to pop back to. On failure (unknown type, no memory, init failed) the stack is left as
// it was and the result is FALSE.
BOOL PushFilter(CoreOutput& out, WORD type, const void* params, FilterNode** mark);
// Closes the top filter, unlinks and frees it; FALSE when the stack is empty or the close failed
// (the node is removed all the same).
BOOL PopFilter(CoreOutput& out);
// Pops until the top is the mark (every filter when the mark is not on the stack); FALSE when any
// close failed.
BOOL PopFiltersTo(CoreOutput& out, FilterNode* mark);
BOOL PopAllFilters(CoreOutput& out);

// Writes into the top filter, flushes the whole stack, writes into the filter below the top.
BOOL WriteTop(CoreOutput& out, const void* data, DWORD length);
BOOL FlushFilters(CoreOutput& out);
BOOL WriteBelow(CoreOutput& out, const void* data, DWORD length);

}  // namespace velq::pscore
