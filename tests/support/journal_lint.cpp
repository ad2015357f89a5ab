/*
 * Wraps the bytes and runs the linter afresh on each call, then either formats the findings as
 * text or compares their rule names exactly.
 */
#include "tests/support/journal_lint.h"

namespace velq::test {

std::string JournalLint(const std::vector<uint8_t>& file, bool strict) {
  return journaltool::FormatFindings(journaltool::LintJournal(journal::Bytes(file), strict));
}

bool JournalLintFinds(const std::vector<uint8_t>& file, bool strict, const std::string& rule) {
  for (const auto& f : journaltool::LintJournal(journal::Bytes(file), strict).findings)
    if (f.rule == rule) return true;
  return false;
}

}  // namespace velq::test
