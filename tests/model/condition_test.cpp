// Condition programs from the builder: the tokens it produces for written conditions, and what the
// family-A programs evaluate to over settings images.
#include <gtest/gtest.h>

#include <vector>

#include "model/condition.h"
#include "model/evaluate.h"
#include "model/mcb.h"
#include "model/programs_a.h"
#include "pscore/actions/evaluator.h"

namespace {

namespace cond = velq::model::cond;
using velq::model::F;

// Copies a program into a vector, because each program is an array typed by its own length and one
// table could not otherwise hold programs of different lengths beside their written lists.
template <size_t N>
std::vector<INT> Tokens(const std::array<INT, N>& p) {
  return std::vector<INT>(p.begin(), p.end());
}

// Hand-written tokens; the references are the family-A ones.
constexpr INT kJobFinishType = 0xC0A4, kWmOnLogical = 0x8928, kBlankPage = 0xC0C4, kFinisher = 0x42E0,
              kDrawer = 0x42D4, kDiffButton = 0xC19C, kCopies = 0x823C, kScale = 0x826C;

// Operands come before the operator that uses them, and -10 ends each list. DepTray4Opt compares
// the drawer with 2 (-1 is equality), then with 3, and joins the two answers with -4, so a drawer
// of 2 leaves 1 and 0 and gives 1. A literal of 16383 stands bare, while 100000 takes -41 in
// front. The lists pin exact tokens, so reordering operands fails here even where the program
// would still evaluate alike.
TEST(ConditionBuilder, ProducesThePostfixTokensOfTheWrittenCondition) {
  const struct {
    const char* what;
    std::vector<INT> built;
    std::vector<INT> expected;
  } cases[] = {
      {"DepOptLCC", Tokens(velq::model::DepOptLCC), {0x42DC, 1, -1, -10}},
      {"DepTray4Opt", Tokens(velq::model::DepTray4Opt), {kDrawer, 2, -1, kDrawer, 3, -1, -4, -10}},
      {"DepTray3Opt", Tokens(velq::model::DepTray3Opt), {kDrawer, 1, -1, kDrawer, 2, -1, -4, kDrawer, 3, -1, -4, -10}},
      {"DepDupHDD", Tokens(velq::model::DepDupHDD), {0x4000, 1, -1, 0x42F0, 1, -1, -3, -10}},
      {"DepStapleSupport", Tokens(velq::model::DepStapleSupport), {kFinisher, 0, -1, kFinisher, 1, -1, -4, 1, -17, -10}},
      {"DepWatermark",
       Tokens(velq::model::DepWatermark),
       {kJobFinishType, 0, -1, kJobFinishType, 1, -1, kWmOnLogical, 1, -1, -3, -4, kJobFinishType, 2, -1, kWmOnLogical,
        0, -1, -3, -4, kBlankPage, 0, -1, -3, -10}},
      // The button-click idiom of the dialogs: compare with the saved copy, then update it.
      {"store idiom",
       Tokens(cond::Program(cond::InB(F("DiffButton")) !=
                            cond::Then(F("DiffButton"), cond::StoreInB(F("DiffButton"), F("DiffButton"))))),
       {-11, kDiffButton, -12, kDiffButton, kDiffButton, -11, -22, kDiffButton, -12, -2, -10}},
      {"store then value",
       Tokens(cond::Program(cond::Then(cond::Store(cond::Lit(7), F("iCustomDlgFLG")), cond::Lit(1)))),
       {7, -22, 0xC12C, 1, -10}},
      {"extra and a large literal",
       Tokens(cond::Program(cond::Extra() == 1 && F("iScale") == cond::Big(100000))),
       {-31, 1, -1, kScale, -41, 100000, -1, -3, -10}},
      {"arithmetic", Tokens(cond::Program((F("iCopies") + 2) * 3 > 10)), {kCopies, 2, -17, 3, -19, 10, -6, -10}},
      {"string length", Tokens(cond::Program(cond::StrLenW(F("szMacro")) > 0)), {-13, 0x82C4, 0, -6, -10}},
      {"not, order and public fields",
       Tokens(cond::Program(!(F("dmDefaultSource") <= 3) || 16383 >= F("iScale"))),
       {88 | 0x8000, 3, -9, -5, 16383, kScale, -8, -4, -10}},
      {"bit operators", Tokens(cond::Program((F("iCopies") & 1) != ((F("iCopies") ^ 3) | 4))),
       {kCopies, 1, -14, kCopies, 3, -16, 4, -15, -2, -10}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
}

// The binding is shared state that outlives a call, so the test clears it first instead of relying
// on what an earlier test left.
TEST(EvaluateDependencies, CallsTheEvaluatorTheHostBound) {
  _MCB block{};
  block.iOffsetPS = 2396;
  block.iOffsetSS = 3160;
  block.iCompleteDevmodeSize = sizeof(_CDEVMODE);
  _CDEVMODE dm{};
  dm.iLCCUnit = 1;
  BindEvaluateDependencies(nullptr);
  EXPECT_EQ(EvaluateDependencies(&block, nullptr, &dm, nullptr, 0), 1);  // a NULL program is true
  EXPECT_EQ(EvaluateDependencies(&block, velq::model::DepOptLCC.data(), &dm, nullptr, 0), 0);  // nothing bound
  BindEvaluateDependencies(pdlEvaluateDependencies);
  EXPECT_EQ(BoundEvaluateDependencies(), &pdlEvaluateDependencies);
  // The program and settings are the ones that gave 0 a moment ago; only the binding has changed,
  // so the 1 comes from the evaluator.
  EXPECT_EQ(EvaluateDependencies(&block, velq::model::DepOptLCC.data(), &dm, nullptr, 0), 1);
  // Static, so that the lambda can write it without a capture; a capturing lambda would not
  // convert to the plain function pointer that the binding takes.
  static INT seenExtra;
  BindEvaluateDependencies([](const _MCB*, const INT*, void*, void*, INT extra) -> INT {
    seenExtra = extra;
    return 42;
  });
  EXPECT_EQ(EvaluateDependencies(&block, velq::model::DepOptLCC.data(), &dm, nullptr, 9), 42);
  EXPECT_EQ(seenExtra, 9);
  // Unbinds the stub, which would otherwise go on answering 42 to later callers in this process.
  BindEvaluateDependencies(nullptr);
}

// Runs programs straight through pdlEvaluateDependencies, so the results do not depend on what is
// bound. Each test gets a new fixture with zeroed settings, but within a test dm_ keeps its values
// from one case to the next, so a loop must set each field that its program reads.
class ModelPrograms : public ::testing::Test {
 protected:
  ModelPrograms() {
    block_.iOffsetPS = 2396;
    block_.iOffsetSS = 3160;
    block_.iCompleteDevmodeSize = sizeof(_CDEVMODE);
  }
  template <size_t N>
  INT Run(const std::array<INT, N>& p) {
    return pdlEvaluateDependencies(&block_, p.data(), &dm_, nullptr, 0);
  }
  _MCB block_{};
  _CDEVMODE dm_{};
};

// The program holds when the finish type is 0, or is 1 with the logical flag 1, or is 2 with the
// flag 0, and in each case no blank page is inserted. So {2, 1, 0} gives 0 because the flag is
// wrong for type 2, {2, 0, 1} gives 0 for its blank page alone, and type 3 matches no branch.
TEST_F(ModelPrograms, WatermarkOnTheRightPassOfTheJob) {
  const struct {
    INT jobFinishType, onLogical, blank, result;
  } cases[] = {
      {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 1},
      {2, 1, 0, 0}, {3, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, {2, 0, 1, 0},
  };
  for (const auto& c : cases) {
    dm_.iJobFinishType = c.jobFinishType;
    dm_.iJFWatermarkOnLogical = c.onLogical;
    dm_.iInsertedBlankPage = c.blank;
    EXPECT_EQ(Run(velq::model::DepWatermark), c.result) << c.jobFinishType << c.onLogical << c.blank;
  }
}

TEST_F(ModelPrograms, StapleAnswerAndOptionalSources) {
  // The answer is a number, not a truth value: the program adds 1 to the comparison, so finishers
  // 0 and 1 give 1 + 1 = 2, and 2 and 3 give 0 + 1 = 1.
  const INT staple[] = {2, 2, 1, 1};
  for (INT finisher = 0; finisher < 4; ++finisher) {
    dm_.iFinisherUnit = finisher;
    EXPECT_EQ(Run(velq::model::DepStapleSupport), staple[finisher]) << finisher;
  }
  // Drawers 0 and 4 lie just outside the accepted values, and drawer 1 separates the two programs:
  // it satisfies DepTray3Opt but not DepTray4Opt.
  for (INT drawer = 0; drawer <= 4; ++drawer) {
    dm_.fDrawerUnit = drawer;
    EXPECT_EQ(Run(velq::model::DepTray3Opt), drawer >= 1 && drawer <= 3 ? 1 : 0) << drawer;
    EXPECT_EQ(Run(velq::model::DepTray4Opt), drawer == 2 || drawer == 3 ? 1 : 0) << drawer;
  }
  for (INT duplex : {0, 1})
    for (INT hdd : {0, 1}) {
      dm_.iDuplexUnit = duplex;
      dm_.iCopierHDD = hdd;
      EXPECT_EQ(Run(velq::model::DepDupHDD), duplex && hdd ? 1 : 0);
      EXPECT_EQ(Run(velq::model::DepDuplexUnit), duplex);
    }
  EXPECT_EQ(Run(velq::model::DepTrue), 1);
}

}  // namespace
