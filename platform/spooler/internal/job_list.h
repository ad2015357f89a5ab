// The job list as the job calls keep it.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/spooler/job_list.h"

namespace velq::plat::spool {

// Sets the state of job id in the list of the printer whose folder is given: a started job is
// appended (an older entry of the same id, left by a wrapped-around id, goes), a done or aborted
// one has its entry changed (or appended when the list no longer holds it). The oldest entries go
// beyond kMaxListedJobs. Returns the store's error code; the job does not depend on it.
DWORD RecordJobState(const std::string& folder, DWORD id, std::u16string_view document, const std::string& output,
                     SpoolJobState state);

}  // namespace velq::plat::spool
