// The model-data lint: every condition program of the model data is sound for the evaluators that
// run it, none escapes the lint, and the lint itself catches each kind of fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/condition_ops.h"
#include "model/meanings.h"
#include "model/modeldata.h"
#include "model/programs_a.h"
#include "tests/support/condition_lint.h"

namespace {

namespace cond = velq::model::cond;
using velq::model::kLayoutA;

// The tests run the linter over condition programs, which are token arrays read by up to three
// evaluators. The first goes through the registry of programs, and the second walks from the model
// records to the programs they use and looks each up in that registry, so a program missing there
// cannot slip past the first. The third feeds the linter small faulty programs to show that its
// silence means something. Problems come back as a list of texts, and an empty list means sound.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "; ";
  return s;
}

TEST(ModelDataLint, EveryProgramIsSoundForItsEvaluators) {
  size_t n = 0;
  const velq::model::ProgramInfo* programs = velq::model::ModelPrograms(&n);
  // With an empty registry the loop below would pass without checking anything.
  ASSERT_GT(n, 0u);
  for (size_t i = 0; i < n; ++i) {
    const auto& p = programs[i];
    // The mask selects the rule sets to apply; with 0 a program would not be held to the rules of
    // an evaluator.
    EXPECT_NE(p.evaluators, 0u) << p.name;
    const auto problems = velq::test::LintProgram(p.tokens, p.length, p.evaluators, kLayoutA, Meanings);
    EXPECT_TRUE(problems.empty()) << p.name << ": " << Join(problems);
  }
}

TEST(ModelDataLint, EveryProgramTheRecordsReachIsRegistered) {
  size_t n = 0;
  const velq::model::ProgramInfo* programs = velq::model::ModelPrograms(&n);
  for (const MODELDATA* md : {&ModelData0, &ModelData1, &ModelData2}) {
    const std::vector<const INT*> reached = velq::test::ProgramsOfModelData(*md);
    // A lower bound that guards the walk itself: if it stopped following one of the record's
    // tables, the lookups below would still pass, just on fewer programs.
    EXPECT_GE(reached.size(), 21u);  // ten booklet papers, three sources, resolution, copies, duplex, add-ons, staple,
                                     // three job-finishing conditions
    for (const INT* jf : {velq::model::DepJfForce.data(), velq::model::DepJfScaleBorders.data(),
                          velq::model::DepJfRightToLeft.data()})
      EXPECT_NE(std::find(reached.begin(), reached.end(), jf), reached.end()) << "the lint misses a descriptor program";
    // Programs are matched by address, not by content, so an identical copy elsewhere does not
    // count as registered.
    for (const INT* p : reached)
      EXPECT_TRUE(std::any_of(programs, programs + n, [&](const auto& info) { return info.tokens == p; }))
          << "a program the model data use is not in the registry";
  }
}

// Tokens from 0x4000 up are field references: the top bits choose the part and the rest is the
// offset within it. The state part has 1092 bytes, so 0xC000 | 1092 is the first offset outside.
// The token after -41 is its operand, so in {-41, -10, -10} the first -10 is data and the second
// ends the program.
TEST(ModelDataLint, CatchesEachKindOfFault) {
  using V = std::vector<INT>;
  const unsigned both = cond::kRendering | cond::kUI;
  const struct {
    const char* what;
    V tokens;
    unsigned evaluators;
    // The expected text needs to appear somewhere in the joined problems, so further findings do
    // not fail a case. Sound cases, in contrast, must give none.
    const char* problem;  // nullptr: sound
  } cases[] = {
      {"sound", {0x8248, 1, -1, -10}, both, nullptr},
      {"no end token", {0x8248, 1, -1}, both, "no end token"},
      {"end before the last token", {1, -10, 2, -10}, both, "end token before the last token"},
      {"literal above 0x3FFF", {0x10000, -10}, both, "literal 0x10000 above 0x3FFF"},
      {"-41 operand is skipped", {-41, 0x7FFFFFFF, -10}, both, nullptr},
      {"-41 operand that looks like an end", {-41, -10, -10}, both, nullptr},
      {"reference into a field", {0x822D, -10}, both, "names no field start"},
      {"reference past its part", {0x4000 | 800, -10}, both, "outside its part"},
      {"state reference past the image", {0xC000 | 1092, -10}, cond::kUI, "outside its part"},
      {"run entries are field starts", {0x8000 | 1984, -10}, both, nullptr},
      {"-17 for the reduced evaluator", {1, 1, -17, -10}, cond::kReduced, "unknown to the reduced evaluator"},
      {"-13 on the rendering side", {-13, 0x82C4, -10}, both, "unknown to the rendering evaluator"},
      {"-24 on the UI side", {-24, 0, -10}, both, "unknown to the UI evaluator"},
      {"-22 operand must be a field", {7, -22, 0x822E, 1, -10}, cond::kUI, "names no field start"},
      {"-22 with a field", {7, -22, 0xC12C, 1, -10}, cond::kUI, nullptr},
      {"operand missing", {-41}, both, "without its operand"},
      {"unknown operator", {-23, -10}, both, "unknown to the rendering evaluator"},
  };
  for (const auto& c : cases) {
    const auto problems = velq::test::LintProgram(c.tokens.data(), c.tokens.size(), c.evaluators, kLayoutA, Meanings);
    if (c.problem == nullptr) {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << Join(problems);
    } else {
      EXPECT_NE(Join(problems).find(c.problem), std::string::npos) << c.what << ": " << Join(problems);
    }
  }
}

}  // namespace
