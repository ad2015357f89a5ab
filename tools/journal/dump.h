// The journal dump: every record on its own line, starting with its position in decimal and its
// record name, then its fields by name. Deterministic.
#pragma once

#include <string>

#include "finishing/journal/le.h"

namespace velq::journaltool {

// Dumps the journal at the file's tail (or, without a trailer, the records from the file's start
// as far as they parse). False when a part could not be read; the output names where and why.
bool DumpJournal(journal::Bytes file, std::string& out);

}  // namespace velq::journaltool
