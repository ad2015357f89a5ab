// The job-finishing decision with the family-A descriptor: one table of option settings over
// DEVMODEs that start from the model layer's default, with every field of the record checked;
// the border table; the branches that only other descriptors reach; hostile option values.
#include <climits>

#include "finishing/core/jf_decision.h"
#include "model/programs_a.h"
#include "tests/finishing/core/jf_fixture.h"

namespace velq::finishing::test {
namespace {

// The record of the model layer's default DEVMODE: no N-up (iMultiImage 0), the rotation rule of
// kind 3 (the model answers at the end), the default position 5 (0x24).
JOBFINISHREC DefaultRecord() {
  // The tests start from this record and change only what their settings affect. Fields not named
  // here are 0, the flags among them.
  JOBFINISHREC r{};
  r.RotationRec.wRotKind = 3;
  r.wPageLayoutKind = 1;
  r.wLayoutType = JFLAYOUT_PLAIN;
  r.wPageOrder = 1;
  r.wPosition = 0x24;
  r.wScalePercent = 100;
  r.wPageChangeMode = 0x101;
  return r;
}

struct Setting {
  const char* name;  // a family-A field, or "dmDuplex", "dmCollate", "dmCopies"
  INT value;
};

// Whether the job is recorded: not at all, because it needs finishing, or because the
// descriptor forces it.
enum Need { kPlain, kNeeded, kForced };

// Settings are applied to a fresh default DEVMODE, and expect then edits a fresh DefaultRecord. A
// null expect means the record stays the default one, whether or not the job is recorded.
struct Row {
  const char* what;
  std::vector<Setting> settings;
  Need need;
  std::function<void(JOBFINISHREC&)> expect;  // from DefaultRecord
  // 0 can stand for unchanged because the rows use only real duplex values, such as 1 for simplex.
  SHORT duplexAfter = 0;                       // 0: unchanged
};

// Adds its flags with OR, so it can be combined with other edits in one expect function.
void Nup(JOBFINISHREC& r, WORD cols, WORD rows) {
  r.wLayoutType = JFLAYOUT_NUP;
  r.wNupColumns = cols;
  r.wNupRows = rows;
  r.wJobFinishFlags |= JFREC_NUP | JFREC_LAYOUT;  // N-up is one of the layout types 2-6
  r.BorderSpec.wBorderMarks = 21;  // entry 0 of the border table is copied, and is no border
}

// Replaces the whole BorderSpec, including the marks value that Nup sets, so it has to run after
// Nup.
void SeparatorLines(JOBFINISHREC& r) {
  r.BorderSpec = BORDERSPEC{0x0101, 21, 0, 2, 1, 0, 0, {20, 30, 20, 30}};
  r.wJobFinishFlags |= JFREC_BORDERS | JFREC_BORDER_EXTRA;
}

class Decision : public JfTest {
 protected:
  // The three dm names go straight into the public part of the DEVMODE; any other name is passed
  // to Set as a family-A field.
  void Apply(const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
      const std::string n = s.name;
      if (n == "dmDuplex") {
        dm()->dm.dmDuplex = static_cast<SHORT>(s.value);
      } else if (n == "dmCollate") {
        dm()->dm.dmCollate = static_cast<SHORT>(s.value);
      } else if (n == "dmCopies") {
        dm()->dm.dmCopies = static_cast<SHORT>(s.value);
      } else {
        Set(s.name, s.value);
      }
    }
  }
  // Decides each row twice: first with the family's descriptor, then with its forcing condition
  // removed. A kForced row must be recorded only the first time and a kNeeded row both times,
  // which tells the two reasons apart.
  void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // The second half of the previous row switched to an altered descriptor, so the family's own
      // is put back first.
      mcb->lpJfData = family;
      ResetDevmode();
      Apply(row.settings);
      // Read after the settings and before the decision, which may itself rewrite the field.
      const SHORT duplexBefore = dm()->dm.dmDuplex;
      JOBFINISHREC got;
      // The filler makes a field that the decision leaves unwritten show up in the comparison,
      // even one whose expected value is 0.
      std::memset(&got, 0xA5, sizeof got);
      // Starts as TRUE so that the expected FALSE has to be written by the call.
      BOOL embed = TRUE;
      const BOOL recorded = GetJobFinishConfig(mcb.get(), dm(), &got, &embed);
      JOBFINISHREC want = DefaultRecord();
      if (row.expect) row.expect(want);
      EXPECT_EQ(recorded != 0, row.need != kPlain) << row.what;
      // The record is compared for plain jobs too: it is filled in even when the answer is not to
      // record.
      EXPECT_EQ(Describe(got), Describe(want)) << row.what;
      EXPECT_EQ(embed, FALSE) << row.what;
      EXPECT_EQ(dm()->dm.dmDuplex, row.duplexAfter != 0 ? row.duplexAfter : duplexBefore) << row.what;

      // Without the forcing condition only the jobs that need finishing are recorded.
      OwnDescriptor().lpForceDep = nullptr;
      // The first decision may have changed the DEVMODE, as the poster row does when it turns
      // duplex into simplex, so the settings are applied again from the start.
      ResetDevmode();
      Apply(row.settings);
      EXPECT_EQ(GetJobFinishConfig(mcb.get(), dm(), &got, nullptr) != 0, row.need == kNeeded) << row.what;
    }
  }
};

// Need does not follow from the flags alone. A type-1 booklet or a changed page order needs
// finishing with all flags at 0, while a right-to-left setting without N-up or booklet neither
// sets a flag nor causes recording. Scaling at 100 % falls back to the plain type, so it counts as
// no layout.
TEST_F(Decision, FamilyADescriptorOverTheOptions) {
  const std::vector<Row> rows = {
      {"defaults: the job stays plain", {}, kPlain, nullptr},
      {"N-up chosen, iMultiImage 0: no N-up", {{"iJFOption", 1}, {"iMultiImage", 0}}, kPlain, nullptr},
      {"N-up 2 pages: 1 column, 2 rows", {{"iMultiImage", 1}}, kNeeded, [](auto& r) { Nup(r, 1, 2); }},
      {"N-up 6 pages: 2 x 3", {{"iMultiImage", 3}}, kNeeded, [](auto& r) { Nup(r, 2, 3); }},
      {"N-up 16 pages: 4 x 4", {{"iMultiImage", 6}}, kNeeded, [](auto& r) { Nup(r, 4, 4); }},
      {"N-up 4 pages: 2 x 2", {{"iMultiImage", 2}}, kNeeded, [](auto& r) { Nup(r, 2, 2); }},
      {"N-up 8 pages: 2 x 4", {{"iMultiImage", 4}}, kNeeded, [](auto& r) { Nup(r, 2, 4); }},
      {"N-up 9 pages: 3 x 3", {{"iMultiImage", 5}}, kNeeded, [](auto& r) { Nup(r, 3, 3); }},
      {"fit to the paper", {{"iJFOption", 3}}, kNeeded,
       [](auto& r) { r.wLayoutType = JFLAYOUT_FIT; r.wJobFinishFlags = JFREC_LAYOUT; }},
      {"scale 100 %: no layout", {{"iJFOption", 4}, {"iScaleFactor", 100}}, kPlain, nullptr},
      {"scale 50 %", {{"iJFOption", 4}, {"iScaleFactor", 50}}, kNeeded,
       [](auto& r) { r.wLayoutType = JFLAYOUT_SCALE; r.wScalePercent = 50; r.wJobFinishFlags = JFREC_LAYOUT; }},
      {"poster 200 %: duplex becomes simplex", {{"iJFOption", 5}, {"iScaleFactor", 200}, {"dmDuplex", 2}}, kNeeded,
       [](auto& r) { r.wLayoutType = JFLAYOUT_POSTER; r.wScalePercent = 200; r.wJobFinishFlags = JFREC_LAYOUT; }, 1},
      {"booklet through iJFOption 2: type 4 kept", {{"iJFOption", 2}}, kNeeded,
       [](auto& r) { r.wLayoutType = JFLAYOUT_SCALED_BOOKLET; r.wBooklet = 1; r.wJobFinishFlags = JFREC_LAYOUT; }},
      {"booklet through iJFOption 7: a type-1 booklet", {{"iJFOption", 7}}, kNeeded, [](auto& r) { r.wBooklet = 1; }},
      {"layout paper without its reference: plain", {{"iJFOption", 6}}, kPlain, nullptr},
      {"fEnableCharSubst alone: forced", {{"fEnableCharSubst", 1}}, kForced, nullptr},
      {"dmCollate with 1 copy", {{"dmCollate", 1}, {"dmCopies", 1}}, kPlain, nullptr},
      {"dmCollate with 3 copies: the player never collates", {{"dmCollate", 1}, {"dmCopies", 3}}, kPlain, nullptr},
      {"duplex: the player never does duplex", {{"dmDuplex", 2}}, kPlain, nullptr},
      {"PrintOrder 1: pages reversed", {{"PrintOrder", 1}}, kNeeded, [](auto& r) { r.wPageOrder = 3; }},
      {"PrintOrder 4: map value 0, so order 1", {{"PrintOrder", 4}}, kPlain, nullptr},
      {"PrintOrder 2 and 3: the user order", {{"PrintOrder", 2}}, kNeeded, [](auto& r) { r.wPageOrder = 4; }},
      {"PrintOrder 3", {{"PrintOrder", 3}}, kNeeded, [](auto& r) { r.wPageOrder = 4; }},
      {"iScalePosition 0", {{"iScalePosition", 0}, {"PrintOrder", 1}}, kNeeded,
       [](auto& r) { r.wPosition = 0x11; r.wPageOrder = 3; }},
      {"iScalePosition 8", {{"iScalePosition", 8}, {"PrintOrder", 1}}, kNeeded,
       [](auto& r) { r.wPosition = 0x44; r.wPageOrder = 3; }},
      {"separator lines with N-up", {{"iMultiImage", 1}, {"iBorderType", 4}}, kNeeded,
       [](auto& r) { Nup(r, 1, 2); SeparatorLines(r); }},
      {"borders scaled with the pages", {{"iMultiImage", 1}, {"iBorderType", 4}, {"fScaleBorders", 1}}, kNeeded,
       [](auto& r) { Nup(r, 1, 2); SeparatorLines(r); r.wJobFinishFlags |= JFREC_SCALE_BORDERS; }},
      {"fScaleBorders without a valid border", {{"iMultiImage", 1}, {"fScaleBorders", 1}}, kNeeded,
       [](auto& r) { Nup(r, 1, 2); }},
      {"N-up right to left", {{"iMultiImage", 3}, {"fRightToLeft", 1}}, kNeeded,
       [](auto& r) { Nup(r, 2, 3); r.wJobFinishFlags |= JFREC_RIGHT_TO_LEFT; }},
      {"booklet right to left", {{"iJFOption", 7}, {"fRightToLeft", 1}}, kNeeded,
       [](auto& r) { r.wBooklet = 1; r.wJobFinishFlags |= JFREC_RIGHT_TO_LEFT; }},
      {"right to left alone", {{"fRightToLeft", 1}}, kPlain, nullptr},
      {"page layout kind 2 with N-up", {{"iMultiImage", 1}, {"iPageLayout", 1}}, kNeeded,
       [](auto& r) { Nup(r, 1, 2); r.wPageLayoutKind = 2; }},
  };
  RunRows(rows);
}

// The border table over its fifteen entries, for N-up (type 3) and the layout paper (type 7).
TEST_F(Decision, BorderValidityForTypesThreeAndSeven) {
  // The family's descriptor has no layout-paper reference and would make iJFOption 6 plain; with
  // one set, type 7 can be reached.
  JFDATA& jf = OwnDescriptor();
  jf.vrLayoutPaper = RefOf("iMultiPaperInd");
  // The three arrays are indexed by iBorderType. Entries 9 and 10 are valid for both types, while
  // 0 and 2 are valid for neither.
  const bool validNup[15] = {false, true, false, true, true, true, true, true, true, true, true, false, false, false, false};
  const bool validPaper[15] = {false, false, false, false, false, false, false, false, false, true, true, true, true, true, true};
  // One array serves both types, because the extra flag does not depend on the border being valid:
  // entry 2 sets it although neither type accepts that border.
  const bool margins[15] = {false, false, true, false, true, false, false, false, false, true, true, false, false, false, false};
  for (INT type : {3, 7}) {
    for (INT entry = 0; entry < 15; ++entry) {
      ResetDevmode();
      if (type == 3) {
        Set("iMultiImage", 1);
      } else {
        Set("iJFOption", 6);
      }
      Set("iBorderType", entry);
      JOBFINISHREC r;
      // An ASSERT, as the checks that follow mean nothing unless the job was recorded with the
      // intended type.
      ASSERT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
      ASSERT_EQ(r.wLayoutType, type);
      const bool valid = type == 3 ? validNup[entry] : validPaper[entry];
      EXPECT_EQ((r.wJobFinishFlags & JFREC_BORDERS) != 0, valid) << "type " << type << " entry " << entry;
      EXPECT_EQ((r.wJobFinishFlags & JFREC_BORDER_EXTRA) != 0, margins[entry]) << "type " << type << " entry " << entry;
      // Kind and line style are copied from the table even when the border is not valid for the
      // type; only the flag tells whether it applies.
      EXPECT_EQ(r.BorderSpec.wBorderKind, family->BorderTypeMap.lpEntries[entry].wBorderKind);
      EXPECT_EQ(r.BorderSpec.wLineStyle, family->BorderTypeMap.lpEntries[entry].wLineStyle);
    }
  }
}

TEST_F(Decision, BorderKindRuleAndLineStyleOfAValidBorder) {
  struct Case {
    WORD kind;
    WORD type;
    bool valid;
  } cases[] = {{0x0100, 3, false}, {0x0101, 3, true}, {0x0203, 3, true}, {0x0104, 3, false}, {0x0401, 3, true},
               {0x0402, 3, false}, {0x1001, 3, false}, {0x1002, 7, true}, {0x2002, 7, true}, {0x0101, 7, false},
               {0x0402, 7, false}, {0x0102, 2, false}, {0x0101, 1, false}};
  // Both bytes of the kind and the layout type count: 0x0401 is valid for type 3 but 0x0402 is
  // not, and 0x0101 is valid for type 3 but not for type 7.
  for (const Case& c : cases) EXPECT_EQ(IsBorderValid(c.kind, c.type), c.valid) << std::hex << c.kind << " " << c.type;

  // A valid border whose line style is outside 1-6 draws style 2.
  JFDATA& jf = OwnDescriptor();
  // The line style here is 9, outside the range, while the other values are ones that can be
  // recognised in the record. The null pointer at the end means no margins, so JFREC_BORDER_EXTRA
  // must stay off.
  const JFBORDERTYPE odd[] = {{0x0101, 21, 0x123456, 9, 3, 4, 5, nullptr}};
  // iBorderType is 0 by default and so picks this single entry.
  jf.BorderTypeMap = {odd, 1};
  Set("iMultiImage", 1);
  JOBFINISHREC r;
  ASSERT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_EQ(r.BorderSpec.wLineStyle, 2);
  EXPECT_EQ(r.BorderSpec.crBorder, 0x123456u);
  EXPECT_EQ(r.BorderSpec.wLineWidth2, 4);
  EXPECT_EQ(r.wJobFinishFlags, JFREC_NUP | JFREC_LAYOUT | JFREC_BORDERS);
}

// Collation and player duplex, which the family's flags switch off, with a descriptor that allows
// them; a zero columns value in the N-up table gives no N-up.
TEST_F(Decision, BranchesOtherDescriptorsReach) {
  JFDATA& jf = OwnDescriptor();
  jf.dwJfFlags = 0;
  // A null condition counts as false. In the last case both duplex conditions hold, and the one
  // that forbids duplex wins: no flag remains, not even the reverse one.
  struct Case {
    const char* what;
    SHORT duplex, collate, copies;
    DEPPROGRAM noDuplex, extra, noCollate;
    WORD flags;
  } cases[] = {
      {"collation", 1, 1, 3, nullptr, nullptr, nullptr, JFREC_COLLATE},
      {"one copy", 1, 1, 1, nullptr, nullptr, nullptr, 0},
      {"no collation by condition", 1, 1, 3, nullptr, nullptr, velq::model::DepTrue.data(), 0},
      {"player duplex", 2, 0, 1, nullptr, nullptr, nullptr, JFREC_DUPLEX},
      {"reversed second sides", 3, 0, 1, nullptr, velq::model::DepTrue.data(), nullptr,
       JFREC_DUPLEX | JFREC_DUPLEX_REVERSE},
      {"no duplex by condition", 2, 0, 1, velq::model::DepTrue.data(), velq::model::DepTrue.data(), nullptr, 0},
  };
  for (const Case& c : cases) {
    ResetDevmode();
    dm()->dm.dmDuplex = c.duplex;
    dm()->dm.dmCollate = c.collate;
    dm()->dm.dmCopies = c.copies;
    // All three conditions are set in every round, so none carries over from the case before.
    jf.lpNoDuplexDep = c.noDuplex;
    jf.lpDuplexExtraDep = c.extra;
    jf.lpNoCollateDep = c.noCollate;
    JOBFINISHREC r;
    const BOOL recorded = GetJobFinishConfig(mcb.get(), dm(), &r, nullptr);
    EXPECT_EQ(r.wJobFinishFlags, c.flags) << c.what;
    // Everything else is at its default, so the collate or duplex flag alone decides whether the
    // job is recorded.
    EXPECT_EQ(recorded != 0, c.flags != 0) << c.what;
  }

  const JFNUPENTRY zeroColumns[] = {{2, 0}, {-1, -1}};
  // Copies the family's descriptor over the altered one, which undoes the flags and conditions set
  // by the loop.
  jf = *family;
  jf.MultipleImagesTable = {zeroColumns, 1};
  ResetDevmode();
  // With the family's own table this setting gives 1 column and 2 rows.
  Set("iMultiImage", 1);
  JOBFINISHREC r;
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_EQ(r.wLayoutType, JFLAYOUT_PLAIN);
  EXPECT_EQ(r.wNupColumns, 0);
  EXPECT_EQ(r.wJobFinishFlags & JFREC_NUP, 0);

  // The embed-all flag follows its condition.
  jf = *family;
  jf.lpEmbedFontsDep = velq::model::DepTrue.data();
  ResetDevmode();
  Set("PrintOrder", 1);
  // Starts as FALSE, so the TRUE must come from the call; the table rows check the opposite
  // direction.
  BOOL embed = FALSE;
  EXPECT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, &embed));
  EXPECT_TRUE(embed);
}

TEST_F(Decision, WrongDescriptorMeansNoFinishing) {
  // Makes the job one that needs finishing, so each refusal below comes from the descriptor and
  // not from a plain job.
  Set("PrintOrder", 1);
  JOBFINISHREC r;
  JFDATA& jf = OwnDescriptor();
  jf.dwVersion = 2;
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  // Restores the valid version first, leaving the size as the only thing wrong.
  jf = *family;
  jf.dwSize = 144;
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  mcb->lpJfData = nullptr;
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  // A refused descriptor leaves a record of zeros, not the default record with its scale of 100
  // and position 0x24.
  EXPECT_EQ(Describe(r), Describe(JOBFINISHREC{}));
}

// Hostile values in every option the descriptor references: no read outside a map (the
// sanitizer build would see it), and the step's default.
TEST_F(Decision, HostileOptionValuesTakeTheDefaults) {
  // The fallback is not always the default record. A bad iScalePosition gives 0x11 rather than the
  // default 0x24, a bad iRotationRule gives the fixed default rotation instead of asking the
  // model, and a bad iBorderType leaves the border empty, without even the marks of entry 0.
  struct Case {
    const char* option;
    // The first index after the map: the border table has entries 0 to 14, so 15 is the nearest
    // value outside it.
    INT pastMap;
    std::vector<Setting> base;  // makes the option matter
    std::function<void(JOBFINISHREC&)> expect;
    BOOL recorded;
  } cases[] = {
      {"iJFOption", 8, {}, nullptr, FALSE},
      {"iPageLayout", 6, {{"iMultiImage", 1}}, [](auto& r) { Nup(r, 1, 2); }, TRUE},
      {"iBorderType", 15, {{"iMultiImage", 1}}, [](auto& r) { Nup(r, 1, 2); r.BorderSpec = BORDERSPEC{}; }, TRUE},
      {"PrintOrder", 5, {}, nullptr, FALSE},
      {"iScalePosition", 9, {{"PrintOrder", 1}}, [](auto& r) { r.wPosition = 0x11; r.wPageOrder = 3; }, TRUE},
      {"iRotationRule", 1, {{"PrintOrder", 1}}, [](auto& r) { r.RotationRec = DefaultRotationRec(); r.wPageOrder = 3; }, TRUE},
      {"iMultiImage", 7, {}, nullptr, FALSE},
  };
  for (const Case& c : cases) {
    // Covers both ends of the integer range and the values directly next to the map on either
    // side, where an off-by-one bound would show.
    for (INT value : {-1, INT_MAX, INT_MIN, c.pastMap}) {
      ResetDevmode();
      for (const Setting& s : c.base) Set(s.name, s.value);
      Set(c.option, value);
      JOBFINISHREC r;
      const BOOL recorded = GetJobFinishConfig(mcb.get(), dm(), &r, nullptr);
      JOBFINISHREC want = DefaultRecord();
      if (c.expect) c.expect(want);
      EXPECT_EQ(recorded != 0, c.recorded != 0) << c.option << " = " << value;
      EXPECT_EQ(Describe(r), Describe(want)) << c.option << " = " << value;
    }
  }
  // A scale factor is a value, not an index: any value is taken as it is.
  ResetDevmode();
  Set("iJFOption", 4);
  Set("iScaleFactor", INT_MAX);
  JOBFINISHREC r;
  EXPECT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_EQ(r.wLayoutType, JFLAYOUT_SCALE);

  // A reference past the image reads 0 (entry 0 of the map).
  JFDATA& jf = OwnDescriptor();
  // The offset lies far outside the option data. The 0 read instead picks entry 0 of the order
  // map, which is page order 1, so the job stays plain.
  jf.vrPrintOrder = velq::model::MakeRef(VALUEREF_PART_STATE, 0x3FFF);
  ResetDevmode();
  EXPECT_FALSE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
  EXPECT_EQ(r.wPageOrder, 1);
}

// The mapped value holds a kind in the high byte and a mode in the low byte; a combination that is
// not allowed becomes 0x101. Kind 8 needs a type-1 booklet, kind 4 needs no booklet, and 0x105 and
// 0x102 drop to 0x101 in a booklet. 0xFFFF0000 shows that a value with an empty low word also ends
// as 0x101.
TEST(PageChangeMode, KindsAndModesByBookletAndLayout) {
  struct Case {
    DWORD mapped;
    WORD booklet, type, want;
  } cases[] = {
      {0x101, 0, 1, 0x101}, {0x105, 0, 1, 0x105}, {0x105, 1, 1, 0x101}, {0x102, 0, 3, 0x102}, {0x102, 1, 1, 0x101},
      {0x106, 0, 1, 0x106}, {0x103, 0, 1, 0x101}, {0x201, 1, 1, 0x201}, {0x401, 0, 1, 0x401}, {0x401, 1, 1, 0x101},
      {0x801, 1, 1, 0x801}, {0x801, 0, 1, 0x101}, {0x801, 1, 4, 0x101}, {0x301, 0, 1, 0x101}, {0xFFFF0000, 0, 1, 0x101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageChangeMode(c.mapped, c.booklet, c.type), c.want) << std::hex << c.mapped << " " << c.booklet;
  }
}

// The page-change mode through a descriptor that references an option and has family B's map.
TEST_F(Decision, PageChangeModeFromTheDescriptorsMap) {
  // Index 3 reads 0x801, which stays in a booklet and becomes 0x101 without one. Index 6 is the
  // first outside the map and gives 0x101, as -1 does.
  const DWORD map[] = {0x101, 0x105, 0x102, 0x801, 0x201, 0x401};
  JFDATA& jf = OwnDescriptor();
  jf.PageChangeMap = {map, 6};
  // iMultiPaperInd merely serves as a free option to carry the index.
  jf.vrPageChange = RefOf("iMultiPaperInd");
  struct Case {
    INT index;
    bool booklet;
    WORD want;
  } cases[] = {{1, false, 0x105}, {1, true, 0x101}, {3, true, 0x801}, {3, false, 0x101},
               {5, false, 0x401}, {5, true, 0x101}, {6, false, 0x101}, {-1, false, 0x101}};
  for (const Case& c : cases) {
    ResetDevmode();
    Set("iMultiPaperInd", c.index);
    // Reverses the pages so that every case is recorded, whatever its page-change mode.
    Set("PrintOrder", 1);
    // Option 7 gives a booklet that keeps layout type 1, the form 0x801 requires; option 2 would
    // give type 4.
    if (c.booklet) Set("iJFOption", 7);
    JOBFINISHREC r;
    ASSERT_TRUE(GetJobFinishConfig(mcb.get(), dm(), &r, nullptr));
    EXPECT_EQ(r.wPageChangeMode, c.want) << c.index << (c.booklet ? " booklet" : "");
  }
}

}  // namespace
}  // namespace velq::finishing::test
