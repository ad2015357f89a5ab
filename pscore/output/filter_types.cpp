// The filter types the core has, by the type value given to PushFilter.
#include "pscore/output/filter_encoders.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/sink_filter.h"

namespace velq::pscore {

// Maps a filter type value to the function table that PushFilter copies into a new node. Values
// are matched whole, not as bits, so 3 gives NULL, and PushFilter then fails before it allocates a
// node.
const FilterOps* FindFilterOps(WORD type) {
  switch (type) {
    case kFilterSink:
      return &SinkFilterOps();
    case kFilterRunLength:
      return &RunLengthFilterOps();
    case kFilterAscii85:
      return &Ascii85FilterOps();
    case kFilterTbcp:
      return &TbcpFilterOps();
    case kFilterLzw:
      return &LzwFilterOps();
    case kFilterString:
      return &StringFilterOps();
    case kFilterAsciiHex:
      return &AsciiHexFilterOps();
    case kFilterDct:
      return &DctFilterOps();
    case kFilterFlate:
      return &FlateFilterOps();
    default:
      return nullptr;
  }
}

}  // namespace velq::pscore
