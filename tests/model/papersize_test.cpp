// The paper-size engine: names from the language resources, the conversions between the public
// fields and the UI fields with their rule order, the checks and fallbacks, custom sizes and their
// limits, and the paper-source check.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "model/papersize.h"
#include "tests/model/model_fixture.h"

namespace {

using velq::model::test::Image;
using velq::model::test::ModelFixture;
using velq::model::test::Name;
using velq::model::test::SetName;

// Drives the paper-size engine in both directions between the public DEVMODE fields, which hold
// codes, names and tenths of a millimetre, and the UI fields, which hold a table row and units of
// 1/300 inch. Tables of cases fill a fresh image, call ModelGetPaperSize in one of its modes and
// compare the fields it wrote. The image is passed as both input and output, so the inputs must be
// set before the call. The remaining tests cover the smaller helpers: names, value mapping,
// installing by code, unit conversion and the paper-source list.
constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;

class PaperSize : public ModelFixture {
 protected:
  void SetUp() override {
    // The base part comes first because it binds the dependency evaluator, which decides whether
    // booklet papers are usable.
    ModelFixture::SetUp();
    mcb_ = Build();
    ASSERT_NE(mcb_, nullptr);
  }
  velq::test::McbPtr mcb_;
};

TEST_F(PaperSize, RowNamesComeFromTheLanguageResources) {
  const char16_t* const names[24] = {
      u"Letter", u"Legal", u"Ledger", u"Executive", u"Invoice", u"Foolscap", u"A4", u"A3",
      u"A5", u"A6", u"B4", u"B5", u"Japanese Post Card", u"Custom Paper Size",
      u"Pamphlet Invoice on Letter", u"Pamphlet Letter on Ledger", u"Pamphlet A5 on A4", u"Pamphlet A4 on A3",
      u"Pamphlet B5 on B4", u"Pamphlet Letter on Letter", u"Pamphlet Ledger on Ledger", u"Pamphlet A4 on A4",
      u"Pamphlet A3 on A3", u"Pamphlet B4 on B4"};
  WCHAR buffer[PAPER_NAME_CHARS];
  for (INT row = 0; row < 24; ++row) {
    const std::u16string expected = names[row];
    // The returned length leaves out the terminator, which the comparison below relies on. A row
    // without a name returns 0 and also empties the buffer, as the preset x shows.
    EXPECT_EQ(ModelGetPaperName(mcb_.get(), row, buffer), static_cast<INT>(expected.size())) << row;
    EXPECT_EQ(std::u16string(buffer), expected) << row;
  }
  for (INT row : {24, -1, 1000}) {
    buffer[0] = u'x';
    EXPECT_EQ(ModelGetPaperName(mcb_.get(), row, buffer), 0) << row;
    EXPECT_EQ(buffer[0], 0) << row;
  }
  mcb_->hLangRes = nullptr;  // without the language library no row has a name
  EXPECT_EQ(ModelGetPaperName(mcb_.get(), 0, buffer), 0);
}

// The members up to copierHDD are input, the rest is expected output. The row is both the return
// value and the new iPaperSize, and sizeBitsStay tells whether the width and length bits survive
// in dmFields.
struct ToUiCase {
  const char* what;
  DWORD fields;
  SHORT code;
  std::u16string form;
  SHORT width, length;  // tenths of a millimetre
  INT copierHDD;
  INT row;
  INT uiWidth, uiHeight;  // -1: unchanged
  bool sizeBitsStay;
  BOOL notTaken;
};

// A known form name wins over the code: A4 with code 1 gives row 6. A name that matches no row is
// passed over, so a4 with code 1 gives row 0. A size matches a standard paper within 2 mm: 2115 is
// 1.5 mm from A4's 2100 and matches, 2125 is 2.5 mm away and becomes custom, with 2125 * 300 / 254
// = 2510 units.
TEST_F(PaperSize, DevmodeToUiTakesTheFirstRuleThatApplies) {
  // The name fills all 32 characters of dmFormName, so a search that relied on a terminator would
  // run into the fields behind it.
  const std::u16string kLong(32, u'A');  // a form name without terminator
  const ToUiCase cases[] = {
      {"form name first", DM_FORMNAME | DM_PAPERSIZE, 1, u"A4", 0, 0, 1, 6, -1, -1, false, 0},
      {"Letter by name", DM_FORMNAME | DM_PAPERSIZE, 9, u"Letter", 0, 0, 1, 0, -1, -1, false, 0},
      {"names compare exactly", DM_FORMNAME | DM_PAPERSIZE, 1, u"a4", 0, 0, 1, 0, -1, -1, false, 0},
      {"form name without its bit", DM_PAPERSIZE, 8, u"A4", 0, 0, 1, 7, -1, -1, false, 0},
      {"unterminated form name", DM_FORMNAME | DM_PAPERSIZE, 11, kLong, 0, 0, 1, 8, -1, -1, false, 0},
      {"code", DM_PAPERSIZE, 9, u"", 0, 0, 1, 6, -1, -1, false, 0},
      {"size of A4", kSize, 0, u"", 2100, 2970, 1, 6, -1, -1, false, 0},
      {"within 2 mm of A4", kSize, 0, u"", 2115, 2985, 1, 6, -1, -1, false, 0},
      {"Letter before its booklet rows", kSize, 0, u"", 2159, 2794, 1, 0, -1, -1, false, 0},
      {"beyond 2 mm: custom", kSize, 0, u"", 2125, 2970, 1, 13, 2510, 3508, true, 0},
      // A clamped size and a fallback are still taken: the source lists them.
      {"custom above the limits", kSize, 0, u"", 5000, 6000, 1, 13, 3513, 5105, true, 0},
      {"custom below the limits", kSize, 0, u"", -100, 0, 1, 13, 1183, 1750, true, 0},
      {"custom by name with a size", DM_FORMNAME | kSize, 0, u"Custom Paper Size", 1500, 2000, 1, 13, 1772, 2362, true,
       0},
      {"custom by code without a size", DM_PAPERSIZE, 256, u"", 0, 0, 1, 13, 0, 0, false, 0},
      {"booklet paper", DM_PAPERSIZE, 260, u"", 0, 0, 1, 17, -1, -1, false, 0},
      // The fallback (the default DEVMODE's Letter) brings its size along.
      {"booklet paper without the disk", DM_PAPERSIZE, 260, u"", 0, 0, 0, 0, 2550, 3300, false, 0},
  };
  for (const ToUiCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image dm(mcb_.get());
    dm->dm.dmFields = c.fields;
    dm->dm.dmPaperSize = c.code;
    SetName(dm->dm.dmFormName, c.form);
    dm->dm.dmPaperWidth = c.width;
    dm->dm.dmPaperLength = c.length;
    dm->iCopierHDD = c.copierHDD;
    BOOL notTaken = 7;
    // The paper code under test is also passed as the fallback. For code 260 without the disk both
    // are unusable, and the engine has to find Letter by itself.
    EXPECT_EQ(ModelGetPaperSize(mcb_.get(), dm.get(), dm.get(), PAPER_DM_TO_UICB, &dm->dm.dmDefaultSource,
                                dm->dm.dmPaperSize, &notTaken),
              c.row);
    EXPECT_EQ(dm->iPaperSize, c.row);
    // A fresh image has 0 in both UI extents, so an unchanged extent is expected to read 0.
    EXPECT_EQ(dm->iPaperWidth, c.uiWidth < 0 ? 0 : c.uiWidth);
    EXPECT_EQ(dm->iPaperHeight, c.uiHeight < 0 ? 0 : c.uiHeight);
    // Only a custom paper with a given size keeps its size bits. For a table paper they are
    // cleared, since the row already determines the size.
    EXPECT_EQ((dm->dm.dmFields & kSize) == kSize, c.sizeBitsStay);
    EXPECT_EQ(notTaken, c.notTaken);
  }
}

TEST_F(PaperSize, DevmodeToUiWithoutAnyPaperFieldKeepsTheRow) {
  Image dm(mcb_.get());
  dm->dm.dmFields = 0;
  dm->iPaperSize = 5;
  // The row stays 5 although the fallback is code 1, which would be row 0: with no paper field set
  // there is nothing to convert. The source pointer may be null.
  EXPECT_EQ(ModelGetPaperSize(mcb_.get(), dm.get(), dm.get(), PAPER_DM_TO_UICB, nullptr, 1), 5);
}

struct CheckCase {
  const char* what;
  DWORD fields;
  SHORT code;
  std::u16string form;
  SHORT width, length;
  INT row, uiWidth, uiHeight;
  INT copierHDD;
  INT fallback;
  SHORT expectCode;
  std::u16string expectForm;
  SHORT expectWidth, expectLength;
};

// This mode repairs the public fields. An unknown code gives way to the UI row, so 999 with row 7
// becomes A3, but a known paper that the options rule out gives way to the fallback, so 260
// without the disk becomes 9 although the UI row is 0. If the fallback is ruled out as well,
// Letter remains. Custom extents are clamped: 5000 becomes 2974 and 100 becomes 1482.
TEST_F(PaperSize, ValidationOfTheDevmode) {
  const CheckCase cases[] = {
      // A size alone gives the custom paper even at the size of a standard paper.
      {"size of A4", kSize, 0, u"", 2100, 2970, 0, 0, 0, 1, 1, 256, u"Custom Paper Size", 2100, 2970},
      {"code", DM_PAPERSIZE, 9, u"", 0, 0, 0, 0, 0, 1, 1, 9, u"A4", 2100, 2970},
      {"form name", DM_FORMNAME, 0, u"A3", 0, 0, 0, 0, 0, 1, 1, 8, u"A3", 2970, 4199},
      {"custom size held to the limits", DM_PAPERSIZE | kSize, 256, u"", 5000, 100, 0, 0, 0, 1, 1, 256,
       u"Custom Paper Size", 2974, 1482},
      {"custom size from the UI fields", DM_PAPERSIZE, 256, u"", 0, 0, 0, 2000, 3000, 1, 1, 256, u"Custom Paper Size",
       1693, 2540},
      {"unknown code: the UI row", DM_PAPERSIZE, 999, u"", 0, 0, 7, 0, 0, 1, 1, 8, u"A3", 2970, 4199},
      {"UI row beyond the table", 0, 0, u"", 0, 0, 99, 0, 0, 1, 1, 1, u"Letter", 2159, 2794},
      {"negative UI row", 0, 0, u"", 0, 0, -5, 0, 0, 1, 1, 1, u"Letter", 2159, 2794},
      {"other case of a name", DM_FORMNAME, 0, u"a4", 0, 0, 0, 0, 0, 1, 1, 1, u"Letter", 2159, 2794},
      {"booklet paper", DM_PAPERSIZE, 260, u"", 0, 0, 0, 0, 0, 1, 9, 260, u"Pamphlet A4 on A3", 2100, 2970},
      {"booklet paper without the disk", DM_PAPERSIZE, 260, u"", 0, 0, 0, 0, 0, 0, 9, 9, u"A4", 2100, 2970},
      {"unusable fallback too", DM_PAPERSIZE, 260, u"", 0, 0, 0, 0, 0, 0, 264, 1, u"Letter", 2159, 2794},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image dm(mcb_.get());
    dm->dm.dmFields = c.fields;
    dm->dm.dmPaperSize = c.code;
    SetName(dm->dm.dmFormName, c.form);
    dm->dm.dmPaperWidth = c.width;
    dm->dm.dmPaperLength = c.length;
    dm->iPaperSize = c.row;
    dm->iPaperWidth = c.uiWidth;
    dm->iPaperHeight = c.uiHeight;
    dm->iCopierHDD = c.copierHDD;
    EXPECT_EQ(ModelGetPaperSize(mcb_.get(), dm.get(), dm.get(), PAPER_CHECK_DM, &dm->dm.dmDefaultSource, c.fallback),
              c.expectCode);
    EXPECT_EQ(dm->dm.dmPaperSize, c.expectCode);
    EXPECT_EQ(Name(dm->dm.dmFormName), c.expectForm);
    EXPECT_EQ(dm->dm.dmPaperWidth, c.expectWidth);
    EXPECT_EQ(dm->dm.dmPaperLength, c.expectLength);
    // Code and name are both marked valid afterwards, whichever of them was given, so that they
    // agree. The size bits are set only for the custom paper.
    EXPECT_EQ(dm->dm.dmFields & (DM_PAPERSIZE | DM_FORMNAME), DM_PAPERSIZE | DM_FORMNAME);
    EXPECT_EQ((dm->dm.dmFields & kSize) == kSize, c.expectCode == 256);
  }
}

// Extents are clamped in units before they are converted: -7 is raised to 1183 units, which is
// 1002 tenths, and 0x7FFFFFFF is lowered to 5105 units, which is 4322. The clamped flag comes from
// PaperSizeUicbToDm alone; ModelGetPaperSize still reports such a paper as taken.
TEST_F(PaperSize, UiToDevmodeClampsACustomSize) {
  struct Case {
    INT row, width, height, copierHDD, fallback;
    SHORT code;
    std::u16string form;
    SHORT w, l;
    BOOL clamped, notTaken;
  } cases[] = {
      {6, 0, 0, 1, 1, 9, u"A4", 2100, 2970, 0, 0},
      // The source takes every paper, the clamped size and the fallback included.
      {13, 4000, 3000, 1, 1, 256, u"Custom Paper Size", 2974, 2540, 1, 0},  // 3513 x 254 / 300
      {13, 2000, 3000, 1, 1, 256, u"Custom Paper Size", 1693, 2540, 0, 0},
      {13, -7, 0x7FFFFFFF, 1, 1, 256, u"Custom Paper Size", 1002, 4322, 1, 0},
      {17, 0, 0, 1, 1, 260, u"Pamphlet A4 on A3", 2100, 2970, 0, 0},
      {17, 0, 0, 0, 8, 8, u"A3", 2970, 4199, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Image dm(mcb_.get());
    dm->iPaperSize = c.row;
    dm->iPaperWidth = c.width;
    dm->iPaperHeight = c.height;
    dm->iCopierHDD = c.copierHDD;
    // Both functions write into their image, so the second one works on a copy made beforehand and
    // each starts from the same fields.
    Image again(mcb_.get());
    std::memcpy(again.bytes(), dm.bytes(), dm.size());
    EXPECT_EQ(PaperSizeUicbToDm(mcb_.get(), again.get(), again.get()), c.clamped);
    BOOL notTaken = 7;
    EXPECT_EQ(ModelGetPaperSize(mcb_.get(), dm.get(), dm.get(), PAPER_UICB_TO_DM, &dm->dm.dmDefaultSource, c.fallback,
                                &notTaken),
              c.code);
    EXPECT_EQ(Name(dm->dm.dmFormName), c.form);
    EXPECT_EQ(dm->dm.dmPaperWidth, c.w);
    EXPECT_EQ(dm->dm.dmPaperLength, c.l);
    EXPECT_EQ(notTaken, c.notTaken);
  }
}

// The fallback is given in the same terms as the value and is converted with it: row 17 without
// the disk falls back to row 6 and returns code 9. If the fallback is unusable too, or the mode is
// unknown, the result is 0.
TEST_F(PaperSize, MapPaperValueModes) {
  struct Case {
    INT value, mode, fallback, copierHDD, result;
    BOOL notFound;
  } cases[] = {
      {6, PAPERMAP_ROW_TO_CODE, 0, 1, 9, 0},    {17, PAPERMAP_ROW_TO_CODE, 6, 1, 260, 0},
      {17, PAPERMAP_ROW_TO_CODE, 6, 0, 9, 1},   {24, PAPERMAP_ROW_TO_CODE, 0, 1, 1, 1},
      {9, PAPERMAP_CODE_TO_ROW, 1, 1, 6, 0},    {266, PAPERMAP_CODE_TO_ROW, 1, 1, 23, 0},
      {260, PAPERMAP_CODE_TO_ROW, 1, 0, 0, 1},  {70, PAPERMAP_CHECK_CODE, 9, 1, 70, 0},
      {999, PAPERMAP_CHECK_CODE, 9, 1, 9, 1},   {999, PAPERMAP_CHECK_CODE, 260, 0, 0, 1},
      {23, PAPERMAP_CHECK_ROW, 0, 1, 23, 0},    {23, PAPERMAP_CHECK_ROW, 4, 0, 4, 1},
      {-1, PAPERMAP_CHECK_ROW, 5, 1, 5, 1},     {6, 7, 6, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " mode " << c.mode << " disk " << c.copierHDD);
    Image dm(mcb_.get());
    dm->iCopierHDD = c.copierHDD;
    BOOL notFound = 7;
    EXPECT_EQ(MapPaperValue(mcb_.get(), dm.get(), c.value, c.mode, c.fallback, &notFound), c.result);
    EXPECT_EQ(notFound, c.notFound);
  }
}

TEST_F(PaperSize, InstallingAPaperByCode) {
  Image dm(mcb_.get());
  dm->iPaperWidth = 11;
  dm->iPaperHeight = 22;
  EXPECT_TRUE(PaperSizeSetUicb(mcb_.get(), dm.get(), 256));  // custom: the size stays
  EXPECT_EQ(dm->iPaperSize, 13);
  EXPECT_EQ(dm->iPaperWidth, 11);
  EXPECT_TRUE(PaperSizeSetUicb(mcb_.get(), dm.get(), 9));
  EXPECT_EQ(dm->iPaperSize, 6);
  EXPECT_EQ(dm->iPaperWidth, 2480);
  EXPECT_EQ(dm->iPaperHeight, 3508);
  // An unknown code returns false and leaves the paper installed before it in place.
  EXPECT_FALSE(PaperSizeSetUicb(mcb_.get(), dm.get(), 4242));
  EXPECT_EQ(dm->iPaperSize, 6);

  dm->dm.dmFields = kSize;
  EXPECT_TRUE(PaperSizeSetDm(mcb_.get(), dm.get(), 1));
  EXPECT_EQ(Name(dm->dm.dmFormName), u"Letter");
  // The size bits set above are gone, because a standard paper is described by its code and name.
  EXPECT_EQ(dm->dm.dmFields, DWORD{DM_PAPERSIZE | DM_FORMNAME});
  EXPECT_TRUE(PaperSizeSetDm(mcb_.get(), dm.get(), 256));  // the custom row has no size: the smallest
  EXPECT_EQ(dm->dm.dmPaperSize, 256);
  EXPECT_EQ(dm->dm.dmPaperWidth, 1002);
  EXPECT_EQ(dm->dm.dmPaperLength, 1482);
  EXPECT_EQ(dm->dm.dmFields & kSize, kSize);
  EXPECT_FALSE(PaperSizeSetDm(mcb_.get(), dm.get(), 4242));
  EXPECT_EQ(dm->dm.dmPaperSize, 256);
}

// The conversions round to nearest, and every limit survives the way back: 1183 units are 1002
// tenths, and 1002 * 300 / 254 is 1183 again. A tenth of a millimetre is about 1.18 units, so
// rounding costs at most one unit.
TEST_F(PaperSize, LimitsAndUnits) {
  EXPECT_EQ(ModelGetMaxPaperLength(mcb_.get()), 5105);
  EXPECT_EQ(ModelGetMinPaperLength(mcb_.get()), 1750);
  EXPECT_EQ(ModelGetMaxPaperWidth(mcb_.get()), 3513);
  EXPECT_EQ(ModelGetMinPaperWidth(mcb_.get()), 1183);
  // The limits in tenths of a millimetre, as the custom-paper dialog shows them.
  EXPECT_EQ(PaperUnitsToTenthMm(1183, 300), 1002);
  EXPECT_EQ(PaperUnitsToTenthMm(3513, 300), 2974);
  EXPECT_EQ(PaperUnitsToTenthMm(1750, 300), 1482);
  EXPECT_EQ(PaperUnitsToTenthMm(5105, 300), 4322);
  EXPECT_EQ(TenthMmToPaperUnits(2974, 300), 3513);
  EXPECT_EQ(TenthMmToPaperUnits(2100, 300), 2480);
  // Values from outside cannot overflow.
  EXPECT_EQ(PaperUnitsToTenthMm(INT_MAX, 300), static_cast<INT>((int64_t{INT_MAX} * 254 + 150) / 300));
  // This direction enlarges the value by 300 / 254, so the result no longer fits an INT and is
  // held at its limits. The other direction shrinks it and needs 64 bits only for the product.
  EXPECT_EQ(TenthMmToPaperUnits(INT_MAX, 300), INT_MAX);
  EXPECT_EQ(TenthMmToPaperUnits(INT_MIN, 300), INT_MIN);
  // Back and forth over the custom range loses at most one unit.
  for (INT x = 1183; x <= 5105; x += 7)
    EXPECT_LE(std::abs(TenthMmToPaperUnits(PaperUnitsToTenthMm(x, 300), 300) - x), 1) << x;
}

TEST_F(PaperSize, ThePaperSourceMustListThePaper) {
  // In the cases below source 7 takes only the listed codes 9 and 1, so paper 8 is refused. Source
  // 15 takes paper 8 although its entry does not name it, and source 4, which has no entry, takes
  // it too.
  static const INT kMap[] = {7, 9, 1, 0x4000, 15, 0xFFFF, 0x4000, 0x8000};
  // The model copy and its map are declared before the control block built from them, so they
  // outlive it.
  MODELDATA md = ModelData0;
  md.lpBinPaperMap = kMap;
  const velq::test::McbPtr mcb = Build(0, &md);
  ASSERT_NE(mcb, nullptr);
  struct Case {
    SHORT source, paper;
    BOOL notTaken;
  } cases[] = {{7, 9, 0}, {7, 1, 0}, {7, 8, 1}, {15, 8, 0}, {4, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " paper " << c.paper);
    Image dm(mcb.get());
    dm->dm.dmFields = DM_PAPERSIZE;
    dm->dm.dmPaperSize = c.paper;
    dm->dm.dmDefaultSource = c.source;
    BOOL notTaken = 7;
    EXPECT_EQ(ModelGetPaperSize(mcb.get(), dm.get(), dm.get(), PAPER_CHECK_DM, &dm->dm.dmDefaultSource, 1, &notTaken),
              c.paper);  // the paper stays; only the answer says the source does not take it
    EXPECT_EQ(notTaken, c.notTaken);
  }
}

}  // namespace
