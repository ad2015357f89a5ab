// The test sinks as the job code sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/types.h"

namespace velq::plat::spool {

// How much of a write may reach the job's file, and whether the write then fails.
struct SinkVerdict {
  size_t accept;
  bool fail;
  DWORD error;
};

// Before a write of size bytes to a job of the printer that has already written jobBytes.
SinkVerdict SinkBeforeWrite(std::u16string_view printer, uint64_t jobBytes, size_t size);
// After a write whose bytes all reached the job's file.
void SinkAfterWrite(std::u16string_view printer, const void* data, size_t size);

}  // namespace velq::plat::spool
