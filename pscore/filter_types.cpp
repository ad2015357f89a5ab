// The filter types the core has, by the type value given to PushFilter.
#include "pscore/filter_stack.h"
#include "pscore/sink_filter.h"

namespace velq::pscore {

const FilterOps* FindFilterOps(WORD type) {
  switch (type) {
    case kFilterSink:
      return &SinkFilterOps();
    default:
      return nullptr;
  }
}

}  // namespace velq::pscore
