// The lint over broken journals (each names its rule, none crashes) and over valid ones.
#include <gtest/gtest.h>

#include "tests/finishing/journal_cases.h"
#include "tests/support/journal_lint.h"
#include "tools/journal/lint.h"

namespace {

using velq::test::JournalLint;
using velq::test::JournalLintFinds;

TEST(JournalLint, BrokenJournalsNameTheirRules) {
  for (const auto& c : velq::test::BrokenJournals()) {
    SCOPED_TRACE(c.name);
    // The streamed lint text shows what was reported instead when the expected rule is not among
    // the findings.
    EXPECT_TRUE(JournalLintFinds(c.file, true, c.rule)) << JournalLint(c.file, true);
    if (c.strict) {
      // A writer invariant only: the reader's rules let the journal through.
      EXPECT_EQ(JournalLint(c.file, false), "");
    } else {
      EXPECT_TRUE(JournalLintFinds(c.file, false, c.rule)) << JournalLint(c.file, false);
    }
  }
}

TEST(JournalLint, FindingsCarryPositionAndRule) {
  velq::test::JournalBuilder b;
  b.BeginPage();
  // `Raw` gives back the position at which its bytes went in, so the expected position is not
  // counted by hand; the formatted text below pins the same place at 251.
  const uint32_t at = b.Raw({99});
  const auto result = velq::journaltool::LintJournal(velq::journal::Bytes(b.Build()), false);
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].pos, at);
  EXPECT_EQ(result.findings[0].rule, "record.unknown");
  // `rfind` with a start of 0 can match only at index 0, so this tests the beginning of the text
  // and leaves the wording after the rule's name free.
  EXPECT_EQ(velq::journaltool::FormatFindings(result).rfind("251: record.unknown: ", 0), 0u);
}

TEST(JournalLint, F2CutAtEveryByteIsAFinding) {
  const auto f2 = velq::test::FixtureF2();
  // The bound leaves out the uncut file. The first cut, n = 0, is an empty journal, which has to
  // give a finding too.
  for (size_t n = 0; n < f2.size(); ++n) {
    const std::vector<uint8_t> cut(f2.begin(), f2.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(JournalLint(cut, false), "") << n;
    EXPECT_NE(JournalLint(cut, true), "") << n;
  }
}

TEST(JournalLint, ValidJournalsPassStrict) {
  for (const auto& [name, file] : velq::test::ValidJournals()) {
    EXPECT_EQ(JournalLint(file, true), "") << name;
    EXPECT_EQ(JournalLint(file, false), "") << name;
  }
}

}  // namespace
