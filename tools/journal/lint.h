// The journal lint: the reader's rules (trailer bounds and order, record 1, name lengths, DEVMODE
// sizes, counts within the bytes left, references inside [0, summary) naming records of their
// type, no type outside the table), and in strict mode the writer's invariants besides (pages
// contiguous and ending in their record 5, object ids equal to their records' positions and
// references pointing backwards, one size-list entry per bitmap
// equal to its data, the journal filled to its trailer, no type that is never written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finishing/journal/le.h"

namespace velq::journaltool {

struct Finding {
  uint64_t pos = 0;  // journal position; a file offset when no journal was found
  std::string rule;
  std::string detail;
};

struct LintResult {
  bool journalFound = false;
  uint64_t base = 0;  // file offset of the journal's first byte
  std::vector<Finding> findings;
};

LintResult LintJournal(journal::Bytes file, bool strict);
// One finding per line: "<pos>: <rule>: <detail>".
std::string FormatFindings(const LintResult& result);

}  // namespace velq::journaltool
