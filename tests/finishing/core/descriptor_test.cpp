// The descriptor helpers: rotation records, booklet and layout papers, the hide-player condition,
// the page action lists and the conditions through the PostScript core's evaluator.
#include <climits>

#include "finishing/core/jf_decision.h"
#include "finishing/core/jf_descriptor.h"
#include "model/programs_a.h"
#include "tests/finishing/core/jf_fixture.h"

namespace velq::finishing::test {
namespace {

// Places the rotation in an otherwise zero record and cuts the rot{...} part out of its
// description, so a failed comparison prints readable fields. It relies on Describe writing that
// part with its closing brace.
std::string Rot(const ROTATIONREC& o) {
  JOBFINISHREC r{};
  r.RotationRec = o;
  const std::string s = Describe(r);
  return s.substr(s.find("rot{"), s.find('}', s.find("rot{")) - s.find("rot{") + 1);
}

// Takes the fields in the record's own order, which differs from the rule's: the last member of a
// rule becomes the third flip, ahead of the mode.
ROTATIONREC Rec(WORD kind, WORD p, WORD l, BYTE f1, BYTE f2, BYTE f3, WORD mode, WORD p2, WORD l2, WORD ap, WORD al) {
  return ROTATIONREC{kind, p, l, f1, f2, f3, mode, p2, l2, ap, al};
}

TEST(SetRotationRec, KindsBeforeAndAtTheEndAndFieldsOutOfRange) {
  const ROTATIONRULE full{1, 2, 1, 1, 1, 1, 2, 1, 90, 270, 0};
  // Apart from the kind, every member is out of range, so the expected record shows each field's
  // own fallback. The angles fall back to 270 and 90, the reverse of the default record's 90 and
  // 270.
  const ROTATIONRULE wild{1, 7, 0, 2, 9, 5, 3, 4, 45, 0, 2};
  // Same valid fields as full, so it shows that kind 3 ignores them: before the end only the kind
  // is stored, at the end the default record is.
  ROTATIONRULE ask = full;
  ask.dwKind = 3;
  struct Case {
    const char* what;
    ROTATIONRULE rule;
    BOOL atEnd;
    ROTATIONREC want;
  } cases[] = {
      {"kind 1 takes every field", full, FALSE, Rec(1, 2, 1, 1, 1, 0, 1, 2, 1, 90, 270)},
      {"kind 1 at the end", full, TRUE, Rec(1, 2, 1, 1, 1, 0, 1, 2, 1, 90, 270)},
      {"kind 1, every field out of range", wild, FALSE, Rec(1, 1, 2, 0, 0, 1, 2, 1, 2, 270, 90)},
      {"kind 2 takes the third flip, the mode and the angles", {2, 2, 1, 1, 1, 1, 2, 1, 270, 90, 0}, FALSE,
       Rec(2, 0, 0, 0, 0, 0, 1, 0, 0, 270, 90)},
      {"kind 2 out of range", {2, 2, 1, 1, 1, 5, 2, 1, 1, 1, 7}, TRUE, Rec(2, 0, 0, 0, 0, 1, 2, 0, 0, 270, 90)},
      {"kind 3 before the end: only the kind", ask, FALSE, Rec(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"kind 3 at the end: the default record", ask, TRUE, DefaultRotationRec()},
      {"another kind is stored as 2 and takes every field", {7, 2, 1, 1, 0, 1, 2, 1, 90, 90, 1}, FALSE,
       Rec(2, 2, 1, 1, 0, 1, 1, 2, 1, 90, 90)},
  };
  for (const Case& c : cases) {
    ROTATIONREC got;
    // The filler shows that fields a kind does not use are written as 0 and not left alone.
    std::memset(&got, 0x5A, sizeof got);
    SetRotationRec(&c.rule, &got, c.atEnd);
    EXPECT_EQ(Rot(got), Rot(c.want)) << c.what;
  }
  EXPECT_EQ(Rot(DefaultRotationRec()), Rot(Rec(2, 0, 0, 0, 0, 0, 2, 0, 0, 90, 270)));
}

// The model's rotation answer (code 10) comes as the 32-byte block the rule's layout gives.
TEST(SetRotationRec, ReadsTheModelsAnswerBlockByItsLayout) {
  // Offsets 8 and 12 stay 0 and come out as the first two flips; the value at offset 28 becomes
  // the third.
  BYTE block[32] = {};
  auto put16 = [&](int at, WORD v) { std::memcpy(block + at, &v, 2); };
  auto put32 = [&](int at, DWORD v) { std::memcpy(block + at, &v, 4); };
  put32(0, 1);
  put16(4, 2);
  put16(6, 1);
  put32(16, 1);
  put16(20, 1);
  put16(22, 2);
  put16(24, 90);
  put16(26, 90);
  put32(28, 1);
  ROTATIONRULE rule;
  // Copying raw bytes ties the test to the member offsets, so a member added, resized or moved in
  // the rule would break it.
  std::memcpy(&rule, block, sizeof rule);
  ROTATIONREC got{};
  SetRotationRec(&rule, &got, TRUE);
  EXPECT_EQ(Rot(got), Rot(Rec(1, 2, 1, 0, 0, 1, 1, 1, 2, 90, 90)));
}

// The map is searched first, and a match is final: paper 1 with orientation 2 becomes 3 with 1,
// and the swap is not applied on top. Without a match, swap exchanges orientations 1 and 2 and
// refuses any other value.
TEST_F(JfTest, BookletPaperWithAndWithoutAMap) {
  struct Case {
    const char* what;
    bool map;
    BOOL swap;
    SHORT paper, orientation;
    BOOL result;
    SHORT paperAfter, orientationAfter;
  } cases[] = {
      {"no map, swap", false, TRUE, 9, 1, TRUE, 9, 2},
      {"no map, swap landscape", false, TRUE, 9, 2, TRUE, 9, 1},
      {"no map, no swap", false, FALSE, 9, 1, FALSE, 9, 1},
      {"no map, odd orientation", false, TRUE, 9, 3, FALSE, 9, 3},
      {"a matching entry", true, FALSE, 9, 1, TRUE, 8, 2},
      {"the second entry", true, TRUE, 1, 2, TRUE, 3, 1},
      {"no match, swap", true, TRUE, 9, 2, TRUE, 9, 1},
      {"after the end entry", true, FALSE, 11, 1, FALSE, 11, 1},
  };
  // The end entry stops the search even though the count is 4, so the entry for paper 11 is never
  // found.
  const JFBOOKLETPAPER map[] = {{9, 1, 8, 2}, {1, 2, 3, 1}, {JFBOOKLETPAPER_END, 0, 0, 0}, {11, 1, 12, 2}};
  for (const Case& c : cases) {
    JFDATA& jf = OwnDescriptor();
    if (c.map) jf.BookletPaperMap = {map, 4};
    // The call changes both values in place, so it gets copies; when it returns FALSE they must be
    // as before.
    SHORT paper = c.paper, orientation = c.orientation;
    EXPECT_EQ(BookletPaper(mcb.get(), c.swap, &paper, &orientation), c.result) << c.what;
    EXPECT_EQ(paper, c.paperAfter) << c.what;
    EXPECT_EQ(orientation, c.orientationAfter) << c.what;
  }
}

TEST_F(JfTest, LayoutPaperForTypesTwoAndSeven) {
  const PAPERINFO* papers = mcb->lpModelData->lpPapers;
  const INT count = mcb->lpModelData->iNumPapers;
  // The fallback the cases outside the table must return.
  dm()->dm.dmPaperSize = 9;
  // Type 2: iMultiPaperInd picks the entry (the rules set 4, 0, 8, 6 or 11).
  for (INT index : {4, 0, 8, 6, 11, count - 1}) {
    Set("iMultiPaperInd", index);
    EXPECT_EQ(LayoutPaper(mcb.get(), dm(), JFLAYOUT_FIT), papers[index].iPaperCode) << index;
  }
  // count is the first index after the last paper.
  for (INT index : {count, -1, INT_MAX}) {
    Set("iMultiPaperInd", index);
    EXPECT_EQ(LayoutPaper(mcb.get(), dm(), JFLAYOUT_FIT), 9) << "outside the table: the page keeps its paper";
  }
  // Without the reference other types take entry 0.
  Set("iMultiPaperInd", 6);
  // iMultiPaperInd is 6 here and has no effect on type 7.
  EXPECT_EQ(LayoutPaper(mcb.get(), dm(), JFLAYOUT_LAYOUT_PAPER), papers[0].iPaperCode);
  // Type 7 through the descriptor's layout-paper reference.
  JFDATA& jf = OwnDescriptor();
  jf.vrLayoutPaper = RefOf("iScaleFactor");
  Set("iScaleFactor", 7);
  EXPECT_EQ(LayoutPaper(mcb.get(), dm(), JFLAYOUT_LAYOUT_PAPER), papers[7].iPaperCode);
  // Once the reference is set it governs type 2 as well: the answer is entry 7, although
  // iMultiPaperInd still says 6.
  EXPECT_EQ(LayoutPaper(mcb.get(), dm(), JFLAYOUT_FIT), papers[7].iPaperCode);
}

TEST_F(JfTest, ConditionsListsAndHidePlayer) {
  // The family's conditions through the core's evaluator; a NULL condition is false.
  EXPECT_FALSE(EvalJfCondition(mcb.get(), nullptr, dm()));
  EXPECT_FALSE(EvalJfCondition(mcb.get(), family->DepRightToLeft, dm()));
  Set("fRightToLeft", 1);
  EXPECT_TRUE(EvalJfCondition(mcb.get(), family->DepRightToLeft, dm()));
  // Without the evaluator a condition is false even though its option is on.
  table.apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES] = nullptr;
  EXPECT_FALSE(EvalJfCondition(mcb.get(), family->DepRightToLeft, dm()));
  // Restores the whole table, since the HidePlayer check at the end needs the evaluator again.
  table = velq::pscore::CoreFuncTable();

  EXPECT_FALSE(HidePlayer(mcb.get(), dm()));
  EXPECT_EQ(GetJfActionList(mcb.get(), 2), nullptr);
  JFDATA& jf = OwnDescriptor();
  // Both lists hold just an end entry, but they are separate arrays, so comparing addresses shows
  // which one was returned.
  const ACTIONENTRY start[] = {ActionEnd()};
  const ACTIONENTRY end[] = {ActionEnd()};
  jf.lpPageStartActions = start;
  jf.lpPageEndActions = end;
  jf.lpHidePlayerDep = velq::model::DepTrue.data();
  EXPECT_EQ(GetJfActionList(mcb.get(), 2), start);
  EXPECT_EQ(GetJfActionList(mcb.get(), 3), end);
  // Only 2 and 3 name a list; other numbers give null even with both lists set.
  for (INT other : {0, 1, 4, -1}) EXPECT_EQ(GetJfActionList(mcb.get(), other), nullptr);
  EXPECT_TRUE(HidePlayer(mcb.get(), dm()));
}

}  // namespace
}  // namespace velq::finishing::test
