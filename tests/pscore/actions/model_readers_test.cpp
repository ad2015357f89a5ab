/*
 * Checks the functions that combine a model's data with a job's stored settings and give the value
 * to work with. Most tests walk a table of rows: where a row names a model, Use selects it first,
 * the Store calls then fill the job image, and the reader is called with the fixture's shared s. A
 * null model in a row means family A; other rows take a Synthetic model whose tables or references
 * the test has replaced. The rows concentrate on edges: indexes outside a table, null tables,
 * references set to 0 and lists in which nothing matches.
 */
#include <gtest/gtest.h>

#include "model/condition.h"
#include "model/setting_ids.h"
#include "pscore/actions/model_readers.h"
#include "tests/pscore/fixtures/option_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;
namespace cond = velq::model::cond;
using velq::model::kLayout;

// Turns a field name into a reference through the layout. Being consteval it runs only at compile
// time, so the name must be a constant.
consteval VALUEREF RefOf(const char* name) { return cond::Ref(kLayout, name); }

// A condition program made of the single value 0 and the end mark, so an entry that carries it is
// passed over.
constexpr INT kFalse[] = {0, cond::kEnd};
// The value 1 holds for any job, so entries placed after one with this condition would not be
// reached.
constexpr INT kTrue[] = {1, cond::kEnd};
// Holds when the job copy's iDuplex is 2.
constexpr auto kDuplexIs2 = cond::Program(cond::Field(kLayout, "iDuplex") == cond::Lit(2));

// The result is the smaller of two limits: that of the first condition that holds and that of the
// paper source. With duplex 2 and source 8 the conditions give 40 and the tray 500, so 40 is
// expected; with duplex 1 and source 7 they give 77 and 20, so 20.
TEST_F(OptionTest, CopyLimitTakesTheFirstHoldingConditionAndThePaperSourceLimit) {
  // Order matters here: for duplex 2 both the 40 and the 77 entries hold, and the earlier one must
  // win. The arrays are static because the model keeps only pointers to them.
  static const COPYLIMIT kLimits[] = {{5, kFalse}, {40, kDuplexIs2.data()}, {77, kTrue}, {MAP_END, nullptr}};
  static const COPYLIMIT kNone[] = {{5, kFalse}, {MAP_END, nullptr}};
  // Tray 7 lies below both model limits and tray 8 above them, so each side gets to be the smaller
  // one. Source 42 has no entry and leaves the model's limit alone.
  static const VALUEMAPENTRY kBins[] = {{7, 20}, {8, 500}, {MAP_END, MAP_END}};
  auto& limits = Synthetic<10>();
  limits.md.lpMaxCopiesDeps = kLimits;
  limits.md.lpBinCopiesMap = kBins;
  auto& none = Synthetic<11>();
  none.md.lpMaxCopiesDeps = kNone;
  none.md.lpBinCopiesMap = nullptr;
  struct Row {
    const MODELDATA* md;
    INT duplex;
    SHORT source;
    INT expected;
  } rows[] = {
      {nullptr, 1, 7, 999},          // family A: 999 from every tray
      {nullptr, 1, 11, 999},         // a tray limit above the model's limit
      {&limits.md, 1, 42, 77},       // no tray entry
      {&limits.md, 2, 42, 40},       // the earlier condition holds for this job copy
      {&limits.md, 1, 7, 20},        // the tray's smaller limit
      {&limits.md, 2, 8, 40},
      {&none.md, 1, 7, 1},           // no condition holds
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreSetting(setting::iDuplex, r.duplex);
    Image()->dm.dmDefaultSource = r.source;
    EXPECT_EQ(GetCopyLimit(s), r.expected) << "duplex " << r.duplex << " source " << r.source;
  }
}

// With family A's table the stored value is an index: 16 gives 16 << 20, which is 16777216, and
// 128 is still inside while 129 and -4 give 0.
TEST_F(OptionTest, PrinterMemoryComesFromTheTableInsideItsLength) {
  auto& noTable = Synthetic<12>();
  // Without a table the stored number comes back unchanged, neither scaled nor bounded, as the
  // 5000 row shows.
  noTable.psl2.lpPrinterMemoryTable = nullptr;
  struct Row {
    const MODELDATA* md;
    INT stored;
    INT expected;
  } rows[] = {
      {nullptr, 16, 16 << 20}, {nullptr, 128, 128 << 20}, {nullptr, 129, 0},
      {nullptr, -4, 0},        {&noTable.md, 16, 16},    {&noTable.md, 5000, 5000},
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreSetting(setting::iPrinterMemory, r.stored);
    EXPECT_EQ(GetPrinterMemory(s), r.expected) << r.stored;
  }
}

// Levels 1 to 9 pass through; 0, 10 and -3 lie just outside or below that range and give -1.
TEST_F(OptionTest, FlateLevelAndBinaryTokensFollowTheirReferences) {
  struct Row {
    INT stored;
    INT level;
  } rows[] = {{1, 1}, {9, 9}, {6, 6}, {0, -1}, {10, -1}, {-3, -1}};
  for (const auto& r : rows) {
    StoreField("iFlateCompressionLevel", r.stored);
    EXPECT_EQ(GetFlateLevel(s), r.level) << r.stored;
  }
  StoreField("iTokenisedPS", 1);
  EXPECT_EQ(GetBinaryTokens(s), 1);
  auto& unused = Synthetic<13>();
  // A reference of 0 names no field. The fields are then filled with 6 and 1, values that would be
  // accepted, so the answers -1 and 0 can only come from the missing references.
  unused.psl2.vrFlateCompressionLevel = 0;
  unused.psl2.vrTokenisedPS = 0;
  Use(&unused.md);
  StoreField("iFlateCompressionLevel", 6);
  StoreField("iTokenisedPS", 1);
  EXPECT_EQ(GetFlateLevel(s), -1);
  EXPECT_EQ(GetBinaryTokens(s), 0);
}

// Index 0 selects an entry whose parts refer to the job's own fields, while 1 and 4 select fixed
// values. The result is read from iValue, so the reader must have replaced any reference by its
// value.
TEST_F(OptionTest, JpegParametersFromTheTableWithReferencesResolved) {
  struct Row {
    INT index;
    INT quality, fast, smoothing;
  } rows[] = {
      {0, 77, 0, 5},    // the user's own fields
      {1, 95, 0, 0},
      {4, 40, 1, 30},
      {5, 50, 1, 50},   // outside the table: the caller's values stay
      {-1, 50, 1, 50},
  };
  for (const auto& r : rows) {
    StoreField("iJPEGCompression", r.index);
    // These are stored for each row, though only index 0 may show them; 77 turning up for another
    // index would mean the wrong entry was used.
    StoreField("JPEGQuality", 77);
    StoreField("JPEGSpeed", 0);
    StoreField("JPEGSmoothing", 5);
    // The preset 50, 1, 50 is what must survive for indexes 5 and -1, since the reader writes
    // nothing when the index is outside the table.
    JPEGMETHOD p{{0, 50}, {0, 1}, {0, 50}};
    GetJpegParameters(s, &p);
    EXPECT_EQ(p.quality.iValue, r.quality) << r.index;
    EXPECT_EQ(p.fastDct.iValue, r.fast) << r.index;
    EXPECT_EQ(p.smoothing.iValue, r.smoothing) << r.index;
  }
}

// A list of three records: 8 bits per pixel, any depth, and a later "any" record that wins over
// the earlier one. Choices: first 1 (DCT), second 2 (LZW), third by a reference into a table.
constexpr INT kMethodTable[] = {3, 4};
// A record holds a depth, an area limit, a row width limit in bytes and three choices. Above both
// limits the first choice applies, below the area limit the second, and with enough area but a
// narrow row the third. The 9s belong to the record that must lose, so a 9 as a result shows that
// the wrong "any" record was taken.
const COMPRESSIONRECORD kRecords[] = {
    {8, 1000, 50, {{0, 1, 0, nullptr}, {0, 2, 0, nullptr}, {1, RefOf("JPEGQuality"), 2, kMethodTable}}},
    {0, 0, 0, {{0, 9, 0, nullptr}, {0, 9, 0, nullptr}, {0, 9, 0, nullptr}}},
    {0, 10, 0, {{0, 3, 0, nullptr}, {0, 4, 0, nullptr}, {0, 0, 0, nullptr}}},
};
// This list has no record for any depth, so a bitmap of 8 bits per pixel matches nothing and the
// compress switch decides between run length and none.
const COMPRESSIONRECORD kOnly24[] = {{24, 0, 0, {{0, 1, 0, nullptr}, {0, 1, 0, nullptr}, {0, 1, 0, nullptr}}}};
// Each list gives its record count first; it must agree with the array, which has no end mark.
const COMPRESSIONLIST kLists[] = {{3, kRecords}, {1, kOnly24}};

// Area is bytes per row times rows: 10 by 10 is 100, under the limit of 1000, while 40 by 100 is
// 4000 but narrower than 50 bytes. An index outside the lists, -1 included, falls back to run
// length when compression is on and to none when it is off.
TEST_F(OptionTest, BitmapCompressionChoosesByDepthAreaAndWidth) {
  auto& m = Synthetic<14>();
  m.psl2.lpBitmapCompressionList = kLists;
  m.psl2.iBitmapCompressionCount = 2;
  auto& noList = Synthetic<15>();
  noList.psl2.lpBitmapCompressionList = nullptr;
  struct Row {
    const MODELDATA* md;
    INT index, compress, bpp, bytesPerRow, rows, quality;
    INT expected;
  } rows[] = {
      {nullptr, 0, 1, 8, 100, 100, 0, COMPRESS_NONE},
      {nullptr, 1, 1, 8, 100, 100, 0, COMPRESS_FLATE},
      {nullptr, 1, 1, 8, 7, 9, 0, COMPRESS_NONE},  // below the area threshold
      {nullptr, 3, 1, 1, 100, 100, 0, COMPRESS_FLATE},
      {nullptr, 3, 1, 24, 100, 100, 0, COMPRESS_DCT},
      {nullptr, 4, 0, 8, 100, 100, 0, COMPRESS_NONE},      // index outside the list
      {nullptr, 4, 1, 8, 100, 100, 0, COMPRESS_RUNLENGTH},
      {nullptr, -1, 1, 8, 100, 100, 0, COMPRESS_RUNLENGTH},
      {&m.md, 0, 1, 8, 10, 10, 0, 2},      // area 100 below 1000: the second choice
      {&m.md, 0, 1, 8, 60, 100, 0, 1},     // wide enough: the first
      {&m.md, 0, 1, 8, 40, 100, 1, 4},     // narrow: the third, table[1]
      {&m.md, 0, 1, 8, 40, 100, 0, 3},
      {&m.md, 0, 1, 8, 40, 100, 7, 7},     // the value outside the table is the method
      {&m.md, 0, 1, 24, 1, 1, 0, 4},       // the last "any" record
      {&m.md, 0, 1, 24, 100, 100, 0, 3},
      {&m.md, 1, 1, 8, 100, 100, 0, COMPRESS_RUNLENGTH},  // no record fits
      {&m.md, 1, 0, 8, 100, 100, 0, COMPRESS_NONE},
      {&noList.md, 3, 1, 8, 100, 100, 0, 3},  // without a list the index is the method
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreField("iBitmapCompression", r.index);
    StoreSetting(setting::fCompressBitmaps, r.compress);
    // For the synthetic lists this field is only the index behind the third choice: 0 and 1 pick 3
    // and 4 from kMethodTable, and 7 is beyond it and is returned as it is.
    StoreField("JPEGQuality", r.quality);
    EXPECT_EQ(GetBitmapCompression(s, r.bpp, r.bytesPerRow, r.rows), r.expected)
        << "index " << r.index << " bpp " << r.bpp << " " << r.bytesPerRow << "x" << r.rows;
  }
}

// One member, iGreyWeights, serves two purposes: without a table it is the weight itself, with a
// table it is a reference whose value is the index. Indexes 2 and -1 miss the two entries and give
// the first one, 0x111111.
TEST_F(OptionTest, GreyWeightsFromTheDefaultALiteralOrATable) {
  static const DWORD kWeights[] = {0x111111, 0x222222};
  auto& literal = Synthetic<16>();
  literal.psl2.iGreyWeights = 0x0A141E;
  auto& table = Synthetic<17>();
  table.psl2.iGreyWeights = RefOf("JPEGQuality");
  table.psl2.lpGreyWeightTable = kWeights;
  table.psl2.iGreyWeightCount = 2;
  struct Row {
    const MODELDATA* md;
    INT index;
    DWORD expected;
  } rows[] = {
      {nullptr, 0, 0x1C974D}, {&literal.md, 0, 0x0A141E}, {&table.md, 1, 0x222222},
      {&table.md, 0, 0x111111}, {&table.md, 2, 0x111111}, {&table.md, -1, 0x111111},
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreField("JPEGQuality", r.index);
    EXPECT_EQ(GetGreyWeights(s), r.expected) << r.index;
  }
}

// With a table the stored value leads to a listed grid; without one a rule works from the page
// count. The rule's grid may hold fewer cells than the count: 10 gives 3 by 3 and 40 gives 6 by 6.
// Counts of 0 and below give 1 by 1, and so does byModel, even with 6 stored.
TEST_F(OptionTest, NupGridFromTheTableOrTheBuiltInRule) {
  auto& noTable = Synthetic<18>();
  noTable.psl2.lpMultipleImagesTable = nullptr;
  // The value map has to be emptied as well, or the stored number would be mapped before the rule
  // sees it and the rows could not state page counts directly.
  static const UIVALUEMAP kNoMaps[] = {{UIVALUEMAP_END, nullptr, 0}};
  noTable.psl2.lpMapUItoValues = kNoMaps;
  struct Row {
    const MODELDATA* md;
    BOOL byModel;
    INT stored;
    INT columns, rows;
  } rows[] = {
      {nullptr, FALSE, 0, 1, 1},  {nullptr, FALSE, 2, 2, 2},  {nullptr, FALSE, 3, 2, 3},
      {nullptr, FALSE, 6, 4, 4},  {nullptr, FALSE, 5, 3, 3},  {nullptr, FALSE, 42, 1, 1},
      {nullptr, TRUE, 6, 1, 1},
      {&noTable.md, FALSE, 1, 1, 1},  {&noTable.md, FALSE, 2, 1, 2},  {&noTable.md, FALSE, 3, 2, 1},
      {&noTable.md, FALSE, 8, 2, 4},  {&noTable.md, FALSE, 10, 3, 3}, {&noTable.md, FALSE, 20, 4, 5},
      {&noTable.md, FALSE, 30, 5, 6}, {&noTable.md, FALSE, 40, 6, 6}, {&noTable.md, FALSE, 49, 7, 7},
      {&noTable.md, FALSE, 64, 8, 8}, {&noTable.md, FALSE, 0, 1, 1},  {&noTable.md, FALSE, -1, 1, 1},
      {&noTable.md, FALSE, -50, 1, 1},
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreSetting(setting::iMultiImage, r.stored);
    // No row expects 0, so an output the reader leaves unwritten fails the check.
    INT c = 0, n = 0;
    GetNupLayout(s, r.byModel, &c, &n);
    EXPECT_EQ(c, r.columns) << "stored " << r.stored;
    EXPECT_EQ(n, r.rows) << "stored " << r.stored;
  }
}

// Mode 0 takes the threshold as it is. Mode 1 turns 50 into 36, half of the upper limit 72. Mode 2
// scales by resolution: 300 * 72 / 600 is also 36, and a resolution of 0 leaves 300 untouched.
TEST_F(OptionTest, FontThresholdsByUnitAndEmTable) {
  // The entry 2048 gives an em limit of 128. The entry 0, like index 5 beyond the table, gives the
  // 625 that family A has.
  static const INT kEm[] = {2048, 0};
  auto& em = Synthetic<19>();
  em.psl2.vrFontBudget = RefOf("JPEGQuality");
  em.psl2.iFontBudgetTableSize = 2;
  em.psl2.lpFontBudgetTable = kEm;
  struct Row {
    const MODELDATA* md;
    INT mode, threshold, resolution, emIndex;
    INT lower, emLimit;
  } rows[] = {
      {nullptr, 0, 12, 600, 0, 12, 625}, {nullptr, 1, 50, 600, 0, 36, 625}, {nullptr, 2, 300, 600, 0, 36, 625},
      {nullptr, 2, 300, 0, 0, 300, 625},  // no resolution to divide by
      {&em.md, 0, 12, 600, 0, 12, 128},  {&em.md, 0, 12, 600, 1, 12, 625}, {&em.md, 0, 12, 600, 5, 12, 625},
  };
  for (const auto& r : rows) {
    Use(r.md);
    StoreField("iType1ThresholdMode", r.mode);
    StoreField("iType1Threshold", r.threshold);
    StoreField("JPEGQuality", r.emIndex);
    FontThresholds t = GetFontThresholds(s, r.resolution);
    EXPECT_EQ(t.lowerLimit, r.lower) << r.mode << " " << r.threshold;
    EXPECT_EQ(t.upperLimit, 72);
    EXPECT_EQ(t.format2Switch, 0);
    EXPECT_EQ(t.emLimit, r.emLimit) << r.emIndex;
  }
  auto& unnamed = Synthetic<20>();
  // With no field named for the threshold the stored 30 must be ignored, leaving a lower limit of
  // 12.
  unnamed.psl2.vrType1Threshold = 0;
  Use(&unnamed.md);
  StoreField("iType1Threshold", 30);
  EXPECT_EQ(GetFontThresholds(s, 600).lowerLimit, 12);
}

TEST_F(OptionTest, AnswersFromSwitchesAndRecordWords) {
  struct Row {
    INT id;
    INT stored;
    BOOL (*ask)(const CoreSettings&, INT*);
    INT state;
  } rows[] = {
      {setting::fPassThrough, 1, AskPassThrough, 1},
      {setting::fPassThrough, 0, AskPassThrough, -1},
      {setting::fAllColoursToBlack, 1, AskMonochrome, 1},
      {setting::fAllColoursToBlack, 0, AskMonochrome, -1},
  };
  for (const auto& r : rows) {
    StoreSetting(r.id, r.stored);
    // The functions report twice, by return value and through the pointer: 1 with TRUE, or -1 with
    // FALSE. Starting from 0 proves that the state is written in both cases.
    INT state = 0;
    EXPECT_EQ(r.ask(s, &state), r.state == 1);
    EXPECT_EQ(state, r.state);
  }
  StoreField("iAscii85Text", 1);
  EXPECT_TRUE(GetAscii85Text(s));
  StoreField("iAscii85Text", 0);
  EXPECT_FALSE(GetAscii85Text(s));

  static const char kJobEnd[] = "<1B>%-12345X";
  static const INT kList[] = {0};
  auto& m = Synthetic<21>();
  m.psl2.iLanguageLevel = 3;
  m.psl2.iDefaultScreenFrequency = 85;
  m.psl2.iDefaultScreenAngle = 15;
  m.psl2.dwFlags = PSL2_FLAG_JOBSTART_AT_STARTDOC;
  m.psl2.lpPdlPStoJCL = kJobEnd;
  m.psl2.lpActStartLogicalPage = nullptr;
  // Only the pointer being set matters, as the list is not run here. The start list is null, so
  // one of the two lists is enough for a TRUE answer.
  m.psl2.lpActEndLogicalPage = reinterpret_cast<const ACTIONENTRY*>(kList);
  auto& plain = Synthetic<22>();
  plain.psl2.dwFlags = 0;
  plain.psl2.lpActStartLogicalPage = nullptr;
  plain.psl2.lpActEndLogicalPage = nullptr;
  Use(&m.md);
  INT f = 0, a = 0;
  GetDefaultScreen(s, &f, &a);
  EXPECT_EQ(f, 85);
  EXPECT_EQ(a, 15);
  EXPECT_EQ(GetLanguageLevel(s), 3);
  EXPECT_TRUE(StartsJobAtStartDoc(s));
  EXPECT_STREQ(GetJobEndText(s), kJobEnd);
  EXPECT_TRUE(HasLogicalPageLists(s));
  Use(&plain.md);
  EXPECT_FALSE(StartsJobAtStartDoc(s));
  EXPECT_FALSE(HasLogicalPageLists(s));
}

TEST_F(OptionTest, FontListsAndFramingFromTheModelData) {
  // The contents are never read as actions; the seven arrays only supply distinct addresses to
  // compare.
  static const INT kLists[7][1] = {{1}, {2}, {3}, {4}, {5}, {6}, {7}};
  static FONTINFO fonts{};
  for (int i = 0; i < 7; ++i) fonts.lpLists[i] = reinterpret_cast<const ACTIONENTRY*>(kLists[i]);
  static MODULEENTRY modules[22];
  auto& m = Synthetic<23>();
  // The entries are copied so that renaming number 14 changes this model alone. The loop reads 22
  // entries, so the source table must have at least that many.
  for (int i = 0; i < 22; ++i) modules[i] = m.md.lpModules[i];
  modules[14].pszFileName = u"SPLPLUG.DLL";
  m.md.lpModules = modules;
  m.md.lpFontInfo = &fonts;
  Use(nullptr);
  EXPECT_FALSE(FramingRequested(s)) << "family A names no spool plug-in";
  Use(&m.md);
  EXPECT_TRUE(FramingRequested(s));
  for (int n = 0; n < 7; ++n) EXPECT_EQ(GetFontList(mcb.get(), n), fonts.lpLists[n]) << n;
  // Valid list numbers are 0 to 6; the first number past the end and a negative one both give
  // null.
  EXPECT_EQ(GetFontList(mcb.get(), 7), nullptr);
  EXPECT_EQ(GetFontList(mcb.get(), -1), nullptr);
  auto& conditioned = Synthetic<24>();
  conditioned.md.lpModules = modules;
  // The module table is the same one that turned framing on above, so the FALSE below comes from
  // this member.
  conditioned.md.iReserved66 = 1;
  Use(&conditioned.md);
  EXPECT_FALSE(FramingRequested(s));
}

}  // namespace
}  // namespace velq::pscore::test
