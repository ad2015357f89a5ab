// The family-A action lists as data: every condition they use is sound for the rendering
// evaluator, every list ends the way its runner needs (event lists with the end of the run,
// sub-lists and groups with a return), every text is whole, and every field they name is the
// start of a field of the layout inside its part.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/actionlists_a.h"
#include "model/condition_ops.h"
#include "model/meanings.h"
#include "model/modeldata.h"
#include "model/programs_a.h"
#include "tests/support/condition_lint.h"

namespace {

using velq::model::kLayout;

// Puts "; " after every item, the last one too, and gives an empty string for an empty list. Used
// only for failure messages.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "; ";
  return s;
}

// Walk steps through a list and hands each entry to Entry, which checks the operand by its opcode
// and calls Walk again for the branches of a condition. Faults are gathered in problems with the
// path to the entry, so one run reports them all instead of stopping at the first. Nothing is
// executed or evaluated, so both branches are checked whatever the settings.
class ListWalker {
 public:
  std::vector<std::string> problems;
  // Holds the address of each condition met, so one used in several lists appears once. The test
  // compares them with the registered programs afterwards.
  std::set<const INT*> programs;

  // Walks a list that must end with `end`.
  void Walk(const ACTIONENTRY* list, DWORD end, const std::string& where) {
    // A null list is allowed: a model may have no list for an event, and a condition may lack a
    // branch.
    if (list == nullptr) return;
    // The limit keeps the walk from running on without bound when a list has no end entry.
    for (int i = 0; i < 200; ++i) {
      const ACTIONENTRY& e = list[i];
      const std::string at = where + "[" + std::to_string(i) + "]";
      // Either end stops the walk, even the wrong one, since entries after it may not belong to
      // the list.
      if (e.dwOpcode == ACTION_END || e.dwOpcode == ACTION_RETURN) {
        if (e.dwOpcode != end) problems.push_back(at + ": ends with the wrong opcode");
        return;
      }
      Entry(e, at);
    }
    problems.push_back(where + ": no end within 200 entries");
  }

 private:
  void Text(const ACTIONTEXT* t, const std::string& at) {
    if (t == nullptr) return problems.push_back(at + ": no text record");
    // A record may have no text. Otherwise the stored length must equal the length up to the first
    // NUL, so a wrong count and a NUL inside the text are both reported.
    if (t->lpText != nullptr && std::strlen(t->lpText) != t->dwLength) problems.push_back(at + ": text length");
  }
  // Offsets in the lists count from the start of their part, while the layout counts from the
  // start of the whole. Offset 0 in the printer part, for example, is looked up at offsetPS.
  void Field(INT selector, INT offset, const std::string& at) {
    int base = 0, size = 0;
    switch (selector) {
      case ACTIONLOC_SETTINGS: size = kLayout.offsetPS; break;
      case ACTIONLOC_PRINTER: base = kLayout.offsetPS, size = kLayout.offsetSS - kLayout.offsetPS; break;
      case ACTIONLOC_STATE: base = kLayout.offsetSS, size = kLayout.completeSize - kLayout.offsetSS; break;
      // Offsets into the PDEV are not checked, as the layout describes only the three parts above.
      case ACTIONLOC_PDEV: return;
      default: return problems.push_back(at + ": selector " + std::to_string(selector));
    }
    bool start = false;
    for (const auto& f : kLayout) start = start || f.offset == base + offset;
    // The range is tested besides the field start, because an offset past the end of its part
    // could still hit the start of a field in the next one.
    if (offset < 0 || offset >= size || !start) problems.push_back(at + ": offset names no field of its part");
  }
  void Entry(const ACTIONENTRY& e, const std::string& at) {
    switch (e.dwOpcode) {
      case ACTION_TEXT:
      case ACTION_SNIPPET:
      case ACTION_LISTGROUP:
        Text(static_cast<const ACTIONTEXTREF*>(e.lpOperand)->lpText, at);
        break;
      case ACTION_IF: {
        const auto* c = static_cast<const ACTIONCONDITION*>(e.lpOperand);
        // The condition is only noted here. Its branches are sub-lists, so they must end with a
        // return even inside an event list.
        programs.insert(c->lpCondition);
        Walk(c->lpThen, ACTION_RETURN, at + ".then");
        Walk(c->lpElse, ACTION_RETURN, at + ".else");
        break;
      }
      case ACTION_SELECT: {
        const auto* s = static_cast<const ACTIONSELECT*>(e.lpOperand);
        Field(s->iSelector, s->iOffset, at);
        int n = 0;
        // Stops at the end marker, whose record is not checked as text. If n reaches 32, no marker
        // was found among the first 32 records.
        for (; n < 32 && s->lpTable[n].iMarker != ACTIONTEXT_TABLE_END; ++n) Text(&s->lpTable[n], at);
        if (n == 32) problems.push_back(at + ": a select table without its end");
        break;
      }
      case ACTION_DECIMAL:
      case ACTION_FIELDTEXT: {
        const auto* f = static_cast<const ACTIONFIELD*>(e.lpOperand);
        Field(f->iSelector, f->iOffset, at);
        break;
      }
      case ACTION_CALLBACK:
      case ACTION_ADDON:
      case ACTION_INJECT:
        if (e.lpOperand == nullptr) problems.push_back(at + ": no operand");
        break;
      // An opcode without a case counts as a problem, so a list that starts to use a new one needs
      // a check for it here.
      default:
        problems.push_back(at + ": opcode " + std::to_string(e.dwOpcode) + " is not one the lists use");
    }
  }
};

TEST(FamilyAActionLists, EndAsTheirRunnersNeedAndNameRealFields) {
  for (const MODELDATA* md : {&ModelData0, &ModelData1, &ModelData2}) {
    const PSL2DATA* p = md->lpPSL2Data;
    ASSERT_NE(p, nullptr);
    ListWalker w;
    w.Walk(md->lpActStartDoc, ACTION_END, "StartDoc");
    w.Walk(md->lpActEndDoc, ACTION_END, "EndDoc");
    w.Walk(md->lpActAbortDoc, ACTION_END, "AbortDoc");
    w.Walk(md->lpActStartPage, ACTION_END, "StartPage");
    w.Walk(md->lpActEndPage, ACTION_END, "EndPage");
    w.Walk(p->lpActJCLProlog, ACTION_END, "JCLProlog");
    w.Walk(p->lpActStartLogicalPage, ACTION_END, "StartLogicalPage");
    w.Walk(p->lpActEndLogicalPage, ACTION_END, "EndLogicalPage");
    // The three lists share one label, so a message beginning with "pdl" does not tell which of
    // them it means.
    for (const ACTIONENTRY* l : {p->lpPdlReset, p->lpPdlJCLStart, p->lpPdlJCLtoPS}) w.Walk(l, ACTION_END, "pdl");
    w.Walk(p->lpActPrologPPD, ACTION_RETURN, "PrologPPD");
    w.Walk(p->lpActStartDocPPD, ACTION_RETURN, "StartDocPPD");
    w.Walk(p->lpActStartPagePPD, ACTION_RETURN, "StartPagePPD");
    w.Walk(p->lpActEndPagePPD, ACTION_RETURN, "EndPagePPD");
    w.Walk(p->lpActEndDocPPD, ACTION_RETURN, "EndDocPPD");
    w.Walk(p->lpActAbortDocPPD, ACTION_RETURN, "AbortDocPPD");
    EXPECT_TRUE(w.problems.empty()) << Join(w.problems);
    // The job-end text exists and is empty: the job end writes nothing of its own.
    ASSERT_NE(p->lpPdlPStoJCL, nullptr);
    EXPECT_STREQ(p->lpPdlPStoJCL, "");
    // Every condition the lists reach is one of the registered programs.
    size_t n = 0;
    const velq::model::ProgramInfo* programs = velq::model::ActionListPrograms(&n);
    for (const INT* reached : w.programs) {
      bool known = false;
      // Compared by address, not by content: an equal copy of a program would not count as
      // registered. This ties the lists to the next test, which checks the registered programs.
      for (size_t i = 0; i < n; ++i) known = known || programs[i].tokens == reached;
      EXPECT_TRUE(known) << "a condition of the lists is not registered";
    }
  }
}

TEST(FamilyAActionLists, EveryConditionIsSoundForTheRenderingEvaluator) {
  size_t n = 0;
  const velq::model::ProgramInfo* programs = velq::model::ActionListPrograms(&n);
  // Keeps the loop from passing on an empty or cut-down registry, where there would be little or
  // nothing to check.
  ASSERT_GT(n, 20u);
  for (size_t i = 0; i < n; ++i) {
    const auto problems = velq::test::LintProgram(programs[i].tokens, programs[i].length, programs[i].evaluators,
                                                  kLayout, Meanings);
    EXPECT_TRUE(problems.empty()) << programs[i].name << ": " << Join(problems);
  }
}

}  // namespace
