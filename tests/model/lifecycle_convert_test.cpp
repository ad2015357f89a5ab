// The conversions between the public fields and the UI fields, validation of the public fields,
// the ModelSync functions, and the model rules that run after each step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/condition.h"
#include "model/devmode_validate.h"
#include "tests/model/model_fixture.h"

namespace {

using velq::model::test::Image;
using velq::model::test::ModelFixture;

// Drives the steps that keep the public DEVMODE fields and the UI fields in line: conversion both
// ways, validation, the sync functions reached through the block, and the dependency rules. Each
// test sets fields in a default image, runs a step and reads the outcome from the same image,
// since the steps work in place. The conversion from UI to public fields also runs the rules and
// returns their result, so one setting can change others. Tests without special needs share the
// plain block from SetUp; those about add-on parts or a dependency program make their own.
class Convert : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    mcb_ = Build();
    ASSERT_NE(mcb_, nullptr);
  }
  velq::test::McbPtr mcb_;
};

// The reference copy is taken after the first conversion, because that step may rightly change the
// image: it writes the public fields and runs the rules. Converting back must then change no byte
// anywhere in the image.
TEST_F(Convert, UiFieldsSurviveTheRoundTrip) {
  int checked = 0;
  for (INT orientation : {0, 1})
    for (INT row = 0; row < 24; ++row)
      for (INT duplex = 0; duplex < 4; ++duplex)
        for (INT source : {0, 1, 3, 4, 5, 7}) {
          SCOPED_TRACE(testing::Message() << "orientation " << orientation << " row " << row << " duplex " << duplex
                                          << " source " << source);
          Image dm(mcb_.get());
          // Both units have to be present, since a source whose drawer is missing is replaced by
          // another and would not come back.
          dm->fDrawerUnit = 1;  // tray 3 fitted
          dm->iLCCUnit = 1;
          dm->iOrientation = orientation;
          dm->iPaperSize = row;
          dm->iPaperWidth = 2000;
          dm->iPaperHeight = 3000;
          dm->iPaperSource = source;
          // Gives varied copy counts inside the permitted 1 to 999: row 23 with duplex 3 gives 1 +
          // 854 = 855.
          dm->iCopies = 1 + (row * 37 + duplex) % 999;
          dm->iColourModel = row % 2;
          dm->iColour = row % 2 ? 2 : 1;
          dm->iDuplex = duplex;
          dm->iTTOption = row % 3;
          // Halving the row first makes collation vary independently of the colour settings, which
          // follow the lowest bit of the row.
          dm->iCollate = (row / 2) % 2;
          ModelUICBtoDM(mcb_.get(), dm.get());
          const std::vector<BYTE> converted(dm.bytes(), dm.bytes() + dm.size());
          ModelDMtoUICB(mcb_.get(), dm.get());
          ASSERT_EQ(std::memcmp(converted.data(), dm.bytes(), dm.size()), 0);
          ++checked;
        }
  // Shows that the loops ran through all 1152 combinations.
  EXPECT_EQ(checked, 2 * 24 * 4 * 6);
}

// The public field knows only portrait and landscape, so rotation is kept in fRotatedLandscape.
// Converting back yields index 2 only when that flag is set and the public orientation is
// landscape; with portrait the flag is ignored.
TEST_F(Convert, RotatedLandscapeComesBackOnlyFromALandscapeDevmode) {
  Image dm(mcb_.get());
  dm->iOrientation = 2;
  ModelUICBtoDM(mcb_.get(), dm.get());
  EXPECT_EQ(dm->fRotatedLandscape, 1);
  EXPECT_EQ(dm->dm.dmOrientation, 1);  // an index without a pair: the default orientation
  ModelDMtoUICB(mcb_.get(), dm.get());
  EXPECT_EQ(dm->iOrientation, 0);
  dm->iOrientation = 2;
  ModelUICBtoDM(mcb_.get(), dm.get());
  // Set by hand, because the conversion has just written portrait for index 2.
  dm->dm.dmOrientation = DMORIENT_LANDSCAPE;
  ModelDMtoUICB(mcb_.get(), dm.get());
  EXPECT_EQ(dm->iOrientation, 2);
}

TEST_F(Convert, ASizeAloneIsAStandardPaperForTheUiButCustomForValidation) {
  Image dm(mcb_.get());
  // Assigned, not added, so DM_PAPERSIZE is gone and only the two measures describe the paper.
  dm->dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
  dm->dm.dmPaperWidth = 2100;
  dm->dm.dmPaperLength = 2970;
  // Both steps write into their image, so each gets its own copy of the same starting bytes.
  Image validated(mcb_.get());
  std::memcpy(validated.bytes(), dm.bytes(), dm.size());
  ModelDMtoUICB(mcb_.get(), dm.get());
  // The conversion searches the papers by measure and finds row 6 for 2100 by 2970.
  EXPECT_EQ(dm->iPaperSize, 6);
  ModelValidateEnvironment(mcb_.get(), validated.get());
  // 256 is DMPAPER_USER: validation doesn't look for a matching standard paper and keeps the
  // measures as they are.
  EXPECT_EQ(validated->dm.dmPaperSize, 256);
  EXPECT_EQ(validated->dm.dmPaperWidth, 2100);
  EXPECT_EQ(validated->dm.dmPaperLength, 2970);
}

TEST_F(Convert, ValidationHoldsThePublicFieldsToTheModel) {
  // The replacement depends on the field. Copies move to the nearest limit, 0 to 1 and 5000 to
  // 999, while orientation 5 becomes 1 and a resolution of 300 becomes 0.
  struct Case {
    const char* what;
    SHORT DEVMODEW::*field;
    SHORT value;
    INT duplexUnit;
    SHORT result;
  } cases[] = {
      {"orientation", &DEVMODEW::dmOrientation, 2, 1, 2},
      {"orientation outside", &DEVMODEW::dmOrientation, 5, 1, 1},
      {"source", &DEVMODEW::dmDefaultSource, 4, 1, 4},
      {"source without its drawer", &DEVMODEW::dmDefaultSource, 2, 1, 7},
      {"no copies", &DEVMODEW::dmCopies, 0, 1, 1},
      {"too many copies", &DEVMODEW::dmCopies, 5000, 1, 999},
      {"colour", &DEVMODEW::dmColor, 2, 1, 2},
      {"colour outside", &DEVMODEW::dmColor, 3, 1, 0},
      {"duplex", &DEVMODEW::dmDuplex, 3, 1, 3},
      {"duplex outside", &DEVMODEW::dmDuplex, 5, 1, 1},
      {"duplex without the unit", &DEVMODEW::dmDuplex, 5, 0, 5},
      {"TrueType", &DEVMODEW::dmTTOption, 2, 1, 2},
      {"resolution not offered", &DEVMODEW::dmYResolution, 300, 1, 0},
      {"print quality not offered", &DEVMODEW::dmPrintQuality, 300, 1, 0},
      {"collate outside", &DEVMODEW::dmCollate, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image dm(mcb_.get());
    dm->dm.*c.field = c.value;
    dm->iDuplexUnit = c.duplexUnit;
    ModelValidateEnvironment(mcb_.get(), dm.get());
    EXPECT_EQ(dm->dm.*c.field, c.result);
    // The duplex flag follows the unit, not the value. Without the unit the flag is cleared and
    // the value is left alone, which is why 5 stays 5 in that case.
    EXPECT_EQ((dm->dm.dmFields & DM_DUPLEX) != 0, c.duplexUnit == 1);
    EXPECT_NE(dm->dm.dmFields & DM_COLLATE, 0u);
  }
  Image dm(mcb_.get());
  dm->dm.dmTTOption = 3;  // not offered: the model's TrueType answer
  ModelValidateEnvironment(mcb_.get(), dm.get());
  // Compared with the function's answer instead of a fixed number, so the check follows the model.
  EXPECT_EQ(dm->dm.dmTTOption, ModelGetDefaultTTOption(mcb_.get()));
}

TEST_F(Convert, SyncBringsOneUiFieldInLine) {
  // The rotated column matters only for landscape: portrait with the flag set still gives 0.
  // Source 2 without its drawer gives UI index 0 here, whereas validation above replaces the
  // public value with 7.
  struct Case {
    const char* what;
    PFN_MODELSYNC _MCB::*slot;
    SHORT DEVMODEW::*field;
    SHORT value;
    INT rotated;
    INT _CDEVMODE::*uiField;
    INT result;
  } cases[] = {
      {"landscape", &_MCB::pfnModelSyncOrientation, &DEVMODEW::dmOrientation, 2, 0, &_CDEVMODE::iOrientation, 1},
      {"rotated landscape", &_MCB::pfnModelSyncOrientation, &DEVMODEW::dmOrientation, 2, 1, &_CDEVMODE::iOrientation,
       2},
      {"portrait", &_MCB::pfnModelSyncOrientation, &DEVMODEW::dmOrientation, 1, 1, &_CDEVMODE::iOrientation, 0},
      {"paper", &_MCB::pfnModelSyncPaperSize, &DEVMODEW::dmPaperSize, 8, 0, &_CDEVMODE::iPaperSize, 7},
      {"source", &_MCB::pfnModelSyncPaperSource, &DEVMODEW::dmDefaultSource, 3, 0, &_CDEVMODE::iPaperSource, 4},
      {"source without its drawer", &_MCB::pfnModelSyncPaperSource, &DEVMODEW::dmDefaultSource, 2, 0,
       &_CDEVMODE::iPaperSource, 0},
      {"copies", &_MCB::pfnModelSyncCopies, &DEVMODEW::dmCopies, 12, 0, &_CDEVMODE::iCopies, 12},
      {"no copies", &_MCB::pfnModelSyncCopies, &DEVMODEW::dmCopies, 0, 0, &_CDEVMODE::iCopies, 1},
      {"too many copies", &_MCB::pfnModelSyncCopies, &DEVMODEW::dmCopies, 5000, 0, &_CDEVMODE::iCopies, 999},
      {"duplex", &_MCB::pfnModelSyncDuplex, &DEVMODEW::dmDuplex, 3, 0, &_CDEVMODE::iDuplex, 2},
      {"duplex outside", &_MCB::pfnModelSyncDuplex, &DEVMODEW::dmDuplex, 9, 0, &_CDEVMODE::iDuplex, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image dm(mcb_.get());
    dm->dm.*c.field = c.value;
    dm->fRotatedLandscape = c.rotated;
    // No case expects -1, so a sync function that returned the right value without storing it
    // would be noticed. The raw pointer is needed because an overloaded -> doesn't provide ->* as
    // well.
    dm.get()->*c.uiField = -1;
    const PFN_MODELSYNC sync = mcb_.get()->*c.slot;
    ASSERT_NE(sync, nullptr);
    // The function both returns the UI value and stores it; the two are checked separately.
    EXPECT_EQ(sync(mcb_.get(), dm.get()), c.result);
    EXPECT_EQ(dm.get()->*c.uiField, c.result);
  }
}

// The rows fall into groups. Rows 0 and 13 clear the booklet flag and keep N-up and interleaving.
// Rows 14 to 23 force duplex 3 and clear both. Of these, 19 to 23 also set iMultiPaperInd and
// SSBooklet, and SSDuplex keeps the duplex that was asked for: row 21 with duplex 2 ends with
// iDuplex 3 and SSDuplex 2. Row 24 leaves duplex, booklet flag, N-up and interleaving as set.
TEST_F(Convert, RulesByPaperRow) {
  struct Case {
    INT row, duplex, pageSizeCheck;
    INT expDuplex, expBooklet, expMultiPaperInd, expSSBooklet, expSSDuplex, expJFOption, expMultiImage, expInterleave;
  } cases[] = {
      // A booklet duplex on a standard paper: simplex, the sheets too.
      {0, 3, 0, 0, 0, 12, 0, 0, 0, 3, 1},  {13, 1, 0, 1, 0, 12, 0, 1, 0, 3, 1}, {0, 1, 1, 1, 0, 12, 0, 1, 3, 3, 1},
      {14, 0, 0, 3, 1, 12, 0, 3, 0, 0, 0}, {18, 1, 1, 3, 1, 12, 0, 3, 0, 0, 0}, {19, 0, 0, 3, 1, 4, 1, 0, 3, 0, 0},
      {20, 0, 0, 3, 1, 0, 1, 0, 3, 0, 0},  {21, 2, 0, 3, 1, 8, 1, 2, 3, 0, 0},  {22, 0, 0, 3, 1, 6, 1, 0, 3, 0, 0},
      {23, 0, 0, 3, 1, 11, 1, 0, 3, 0, 0}, {24, 2, 0, 2, 1, 12, 0, 2, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Image dm(mcb_.get());
    dm->iPaperSize = c.row;
    dm->iDuplex = c.duplex;
    dm->iPageSizeCheckBox = c.pageSizeCheck;
    // The fields start with values other than zero, so a rule that clears one can be told from a
    // rule that leaves it alone.
    dm->iBooklet = 1;
    dm->iMultiPaperInd = 12;
    dm->iMultiImage = 3;
    dm->iInterleaveCheckBox = 1;
    EXPECT_EQ(JobFinishingDependencies(mcb_.get(), dm.get(), nullptr), 3);
    EXPECT_EQ(dm->iDuplex, c.expDuplex);
    EXPECT_EQ(dm->iBooklet, c.expBooklet);
    EXPECT_EQ(dm->iMultiPaperInd, c.expMultiPaperInd);
    EXPECT_EQ(dm->SSBooklet, c.expSSBooklet);
    EXPECT_EQ(dm->SSDuplex, c.expSSDuplex);
    // The page size check box gives option 3 on row 0, but not on row 18, where the result stays
    // 0.
    EXPECT_EQ(dm->iJFOption, c.expJFOption);
    EXPECT_EQ(dm->iMultiImage, c.expMultiImage);
    EXPECT_EQ(dm->iInterleaveCheckBox, c.expInterleave);
  }
}

TEST_F(Convert, RulesForBordersRotationAndThePrinterPart) {
  struct Case {
    INT separators, mirror, orientation;
    INT border;
    SHORT rotation;
  } cases[] = {{1, 0, 0, 4, 0}, {0, 1, 1, 0, 2}, {2, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
  for (const Case& c : cases) {
    Image dm(mcb_.get());
    dm->fMultiSeparatorLines = c.separators;
    dm->fMirror = c.mirror;
    dm->iOrientation = c.orientation;
    // The rules copy these DS fields to their counterparts in the printer-sticky part. The zero
    // below is copied like any other value and doesn't mean "not set".
    dm->DSScreenFrequency = 777;
    dm->DSScreenAngle = 150;
    dm->DSDownloadFontFmt = 2;
    dm->DSSubstituteFonts = 0;
    JobFinishingDependencies(mcb_.get(), dm.get(), nullptr);
    EXPECT_EQ(dm->iBorderType, c.border);
    EXPECT_EQ(dm->wRotation, c.rotation);
    EXPECT_EQ(dm->iScreenFrequency, 777);
    EXPECT_EQ(dm->iScreenAngle, 150);
    EXPECT_EQ(dm->iDownloadFontFmt, 2);
    EXPECT_EQ(dm->fSubstituteFonts, 0);
  }
}

// A watermark add-on whose document part starts with `on`.
struct Watermark {
  // The first four bytes of the document part hold the on state. They are copied in because the
  // part is a plain byte array.
  explicit Watermark(INT on, INT id = ADDON_ID_WATERMARK) : doc(8, 0) {
    std::memcpy(doc.data(), &on, sizeof on);
    table.iAddOnId = id;
    table.cbDocPart = 8;
    table.cbPrinterPart = 12;
    table.cbStatePart = 16;
    // Points into the vector of this object. Resizing doc can move its storage, and a copied
    // object would still point at the first one's bytes, so the pointer must be set again in both
    // cases.
    table.lpDocDefaults = doc.data();
  }
  std::vector<BYTE> doc;
  ADDONFUNCTABLE table{};
};

TEST_F(Convert, TheWatermarkDecidesPassThrough) {
  struct Case {
    INT on, waterFlag, passThrough, charSubst;
    INT expPassThrough, expCharSubst;
  } cases[] = {{1, 0, 1, 0, 0, 1}, {1, 1, 1, 0, 1, 0}, {0, 1, 0, 1, 1, 0}, {0, 0, 0, 1, 0, 1}};
  // In every row pass-through ends equal to the flag and character substitution ends as its
  // opposite. Rows 1 and 3, where watermark and flag differ, start with the reverse values and so
  // show both being changed.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "watermark " << c.on << " flag " << c.waterFlag);
    Watermark addOn(c.on);
    velq::test::McbSpec spec;
    spec.addOnTables[20] = &addOn.table;
    const velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(spec);
    ASSERT_NE(mcb, nullptr);
    Image dm(mcb.get());
    dm->iWaterFlg = c.waterFlag;
    dm->fPassThrough = c.passThrough;
    dm->fEnableCharSubst = c.charSubst;
    JobFinishingDependencies(mcb.get(), dm.get(), nullptr);
    EXPECT_EQ(dm->fPassThrough, c.expPassThrough);
    EXPECT_EQ(dm->fEnableCharSubst, c.expCharSubst);
  }
  // The default block's add-on record has no table: no watermark part.
  Image dm(mcb_.get());
  // Without a function table there is no part size to rely on, so the answer is null even though
  // the block has an add-on record.
  EXPECT_EQ(GetWatermarkAddOnDocSticky(dm.get(), mcb_.get()), nullptr);
}

TEST_F(Convert, TheWatermarkPartIsTheFirstWatermarkOrTheLastAddOn) {
  // The function receives only the header and finds the entries behind it, so the array must
  // follow the header directly.
  struct {
    _MCB header;
    ADDONENTRY entries[3];
  } block{};
  Watermark other(1, 7), watermark(1), empty(1);
  // Still carries the watermark id, so the last check shows that the size is tested as well as the
  // id.
  empty.table.cbDocPart = 0;
  // Leaves room for three document parts of 8 bytes, at 2396, 2404 and 2412, all before the
  // printer-sticky part.
  block.header.iOffsetPS = 2396 + 24;
  block.header.iNumberOfAddOns = 3;
  const ADDONFUNCTABLE* tables[3][3] = {{&other.table, &watermark.table, &other.table},
                                        {&other.table, nullptr, &other.table},
                                        {nullptr, nullptr, nullptr}};
  // The first set has its watermark in entry 1, hence 2404. The second has none, so the last entry
  // with a table serves, at 2412. The third has no tables at all, and -1 stands for a null result.
  const INT expected[3] = {2396 + 8, 2396 + 16, -1};
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 3; ++i) {
      block.entries[i].lpAddOnFuncTable = tables[t][i];
      block.entries[i].iOffsetDS = 2396 + 8 * i;
    }
    // Supplies only the base address; what the part contains is not looked at.
    Image dm(mcb_.get());
    void* part = GetWatermarkAddOnDocSticky(dm.get(), &block.header);
    if (expected[t] < 0)
      EXPECT_EQ(part, nullptr);
    else
      EXPECT_EQ(part, dm.bytes() + expected[t]) << t;
  }
  // A part without room for its first word is no part.
  block.entries[0].lpAddOnFuncTable = &empty.table;
  block.entries[1].lpAddOnFuncTable = block.entries[2].lpAddOnFuncTable = nullptr;
  Image dm(mcb_.get());
  EXPECT_EQ(GetWatermarkAddOnDocSticky(dm.get(), &block.header), nullptr);
}

TEST_F(Convert, RulesWriteThePartsWhereTheBlockHasThem) {
  Watermark addOn(0);
  addOn.doc.resize(40);
  addOn.table.cbDocPart = 40;
  // Resizing may have moved the bytes, so the pointer set by the constructor is taken anew.
  addOn.table.lpDocDefaults = addOn.doc.data();
  velq::test::McbSpec spec;
  spec.addOnTables[20] = &addOn.table;
  const velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  Image dm(mcb.get());
  dm->DSScreenFrequency = 555;
  dm->iDuplex = 2;
  // Read before the rules run. In this block the printer-sticky part begins later, so the
  // structure's own offset for the field no longer names the field.
  const INT unmoved = dm.Int(offsetof(_CDEVMODE, iScreenFrequency));
  JobFinishingDependencies(mcb.get(), dm.get(), nullptr);
  // The place of the field within its part, its structure offset less 2396, is added to where this
  // block puts the part. The state field below is found the same way from 3160.
  EXPECT_EQ(dm.Int(static_cast<size_t>(mcb->iOffsetPS) + (offsetof(_CDEVMODE, iScreenFrequency) - 2396)), 555);
  EXPECT_EQ(dm.Int(static_cast<size_t>(mcb->iOffsetSS) + (offsetof(_CDEVMODE, SSDuplex) - 3160)), 2);
  // A rule that wrote through the structure member would have changed this word.
  EXPECT_EQ(dm.Int(offsetof(_CDEVMODE, iScreenFrequency)), unmoved);
}

TEST_F(Convert, TheModelsDependencyProgramGivesTheResult) {
  // Static, so the program's data outlives every use through the pointer placed in the model
  // record.
  static constexpr auto kMode = velq::model::cond::Program(velq::model::cond::Extra());
  // A copy, so the shared record stays without a program for the other tests.
  MODELDATA md = ModelData0;
  md.lpModelDeps = kMode.data();
  const velq::test::McbPtr mcb = Build(0, &md);
  ASSERT_NE(mcb, nullptr);
  Image dm(mcb.get());
  dm->fMultiSeparatorLines = 1;
  // The program simply returns its extra argument, so the 2 passed in comes back instead of the 3
  // that the rules give.
  EXPECT_EQ(ModelRunDevmodeDeps(mcb.get(), dm.get(), nullptr, 2), 2);
  EXPECT_EQ(dm->iBorderType, 4);  // the family's rules ran first
  // The conversion hands the program 0 as the extra argument, and the program's result becomes its
  // own.
  EXPECT_EQ(ModelUICBtoDM(mcb.get(), dm.get()), 0);
  EXPECT_EQ(ModelUICBtoDM(mcb_.get(), dm.get()), 3);  // without a program: the rules' result
}

}  // namespace
