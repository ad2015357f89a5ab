// The journal lint for tests: the same lint as `velq-journal lint`, over bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/journal/lint.h"

namespace velq::test {

// The findings as text, one a line; empty when the journal is clean.
std::string JournalLint(const std::vector<uint8_t>& file, bool strict);
// True when a finding names the rule.
bool JournalLintFinds(const std::vector<uint8_t>& file, bool strict, const std::string& rule);

}  // namespace velq::test
