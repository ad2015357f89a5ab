// The sink: the bottom filter. It collects output in a 4,096-byte buffer and hands whole buffers
// to the spool output (framed records while framing is on, else the printer).
#pragma once

#include "platform/base/types.h"
#include "pscore/output/filter_stack.h"

namespace velq::pscore {

constexpr DWORD kSinkBufferSize = 4096;

const FilterOps& SinkFilterOps();

}  // namespace velq::pscore
