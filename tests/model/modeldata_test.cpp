// The family-A model data through its accessors: fields by index, device names, add-on counts,
// option value maps, ranges and the paper-source map.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "model/evaluate.h"
#include "model/mcb.h"
#include "model/modeldata.h"
#include "model/programs_a.h"
#include "pscore/actions/evaluator.h"
#include "tests/support/mcb_builder.h"

namespace {

// Pins the values of the family-A model tables and the rules of the functions that read them. At
// copies a field out by its index, and the table tests use it for scalars, inline structures and
// pointers alike. The lookup and mapping tests run rows of input and expected result, with the out
// parameter preset to a value that is no valid answer, so an unwritten one shows. BinMap adds a
// control block and a private DEVMODE, because the usable paper sources depend on installed
// options.
template <class T>
T At(const MODELDATA& md, INT index) {
  // The accessor gives the address of the field, so a pointer field comes back as a pointer to
  // that pointer. T must be the field's own type, as its size decides how many bytes are copied.
  const void* p = GetModelDataTable(&md, index, 0);
  EXPECT_NE(p, nullptr) << "index " << index;
  T v{};
  if (p != nullptr) std::memcpy(&v, p, sizeof(T));
  return v;
}

TEST(ModelDataTable, ScalarIndexesHoldTheModelsValues) {
  const struct {
    INT index;
    INT value;
  } cases[] = {{0, 1},     {1, 0},   {2, 2396}, {3, 3160}, {4, 4252}, {9, 22},  {37, 3086}, {38, 300}, {39, 24},
               {43, 8},    {45, 1},  {47, 0},   {52, 0},   {53, 0},   {54, 2},  {57, -1},   {58, -1},  {60, 4},
               {61, 1},    {63, 1},  {65, 300}, {66, 0},   {68, 21},  {72, 6},  {74, 1}};
  for (const auto& c : cases) EXPECT_EQ(At<INT>(ModelData0, c.index), c.value) << "index " << c.index;
  // The custom-size limits are inline pairs, the TrueType and rotation answers two 16-bit words.
  EXPECT_EQ(At<CUSTOMSIZE>(ModelData0, 41).iWidth, 3513);
  EXPECT_EQ(At<CUSTOMSIZE>(ModelData0, 41).iLength, 5105);
  EXPECT_EQ(At<CUSTOMSIZE>(ModelData0, 42).iWidth, 1183);
  EXPECT_EQ(At<CUSTOMSIZE>(ModelData0, 42).iLength, 1750);
  EXPECT_EQ(At<WORD>(ModelData0, 48), 6);
  EXPECT_EQ(At<WORD>(ModelData0, 49), 90);
  EXPECT_EQ(At<DEPVALUE>(ModelData0, 70).iValue, 1);
  EXPECT_EQ(At<DEPVALUE>(ModelData0, 71).iValue, 1);
  EXPECT_EQ(At<DEPVALUE>(ModelData0, 76).iValue, 0);
  EXPECT_EQ(At<DEPVALUE>(ModelData0, 78).lpProgram, velq::model::DepStapleSupport.data());
}

TEST(ModelDataTable, IndexesWithoutAFieldGiveNone) {
  // 6, 7 and 69 are gaps between valid indexes, 79 and 80 follow the last index read above, and -1
  // and 1000 would miss the structure if used unchecked.
  for (INT index : {6, 7, 69, 79, 80, -1, 1000}) EXPECT_EQ(GetModelDataTable(&ModelData0, index, 0), nullptr) << index;
  EXPECT_EQ(GetModelDataTable(nullptr, 0, 0), nullptr);
}

TEST(ModelDataTable, PapersAreWalkedWithTheStoredEntrySize) {
  const auto* papers = At<const BYTE*>(ModelData0, 40);
  // The step comes from the data, not from the compiler, so the walk below goes over raw bytes. If
  // the stored size and PAPERINFO differ, the copies would slip off their rows, hence the fatal
  // assertion.
  const INT stride = At<INT>(ModelData0, 64);
  ASSERT_EQ(stride, static_cast<INT>(sizeof(PAPERINFO)));
  const INT codes[24] = {1, 5, 3, 7, 6, 14, 9, 8, 11, 70, 12, 13, 43, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266};
  for (INT row = 0; row < At<INT>(ModelData0, 39); ++row) {
    PAPERINFO p;
    std::memcpy(&p, papers + row * stride, sizeof p);
    SCOPED_TRACE(row);
    EXPECT_EQ(p.iPaperCode, codes[row]);
    // Standard names have consecutive ids, booklet names every second one: row 13 gives 7083, row
    // 17 gives 7085 + 2 * 3 = 7091.
    EXPECT_EQ(p.iNameId, row < 14 ? 7070 + row : 7085 + 2 * (row - 14));
    // Booklet papers (rows 14-23) need the duplex unit and the copier disk.
    EXPECT_EQ(p.lpDep, row >= 14 ? velq::model::DepDupHDD.data() : nullptr);
    if (row != 13) {  // model papers: landscape swaps the extents, the margins are 55
      EXPECT_EQ(p.lpLandscape[0], p.lpPortrait[1]);
      EXPECT_EQ(p.lpLandscape[3], p.lpPortrait[2]);
      EXPECT_EQ(p.lpPortrait[4], 55);
      EXPECT_EQ(p.lpPortrait[5], 55);
    }
  }
  const PAPERINFO& letter = ModelData0.lpPapers[0];
  EXPECT_EQ(std::vector<INT>(letter.lpPortrait, letter.lpPortrait + 6), (std::vector<INT>{2550, 3300, 2440, 3190, 55, 55}));
  EXPECT_EQ(std::vector<INT>(letter.lpLandscape, letter.lpLandscape + 6), (std::vector<INT>{3300, 2550, 3190, 2440, 55, 55}));
  const PAPERINFO& custom = ModelData0.lpPapers[13];
  EXPECT_EQ(std::vector<INT>(custom.lpPortrait, custom.lpPortrait + 6), (std::vector<INT>{-1, -1, -1, -1, 60, 60}));
  const PAPERINFO& ledgerOnLedger = ModelData0.lpPapers[20];
  EXPECT_EQ(ledgerOnLedger.lpPortrait[3], 4980);
}

TEST(ModelDataTable, TheThreeModelsDifferOnlyInTheirPrintRate) {
  const MODELDATA* models[3] = {&ModelData0, &ModelData1, &ModelData2};
  const INT rates[3] = {28, 33, 40};
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(DeviceNameTable[m].lpModelData, models[m]);
    const PRINTRATE* rate = At<const PRINTRATE*>(*models[m], 77);
    EXPECT_EQ(rate->dvDep.iValue, 1);
    EXPECT_EQ(rate->iPagesPerMinute, rates[m]);
    EXPECT_EQ(rate->iRate, rates[m]);
    EXPECT_EQ(rate->iUnit, 1);
    // Only the print-rate pointer may differ, so two comparisons cover the bytes before it and
    // those after it. A field added to MODELDATA falls under one of them without a change here.
    const size_t rateAt = offsetof(MODELDATA, lpPrintRate), after = rateAt + sizeof(const PRINTRATE*);
    const BYTE* a = reinterpret_cast<const BYTE*>(models[m]);
    const BYTE* b = reinterpret_cast<const BYTE*>(&ModelData0);
    EXPECT_EQ(std::memcmp(a, b, rateAt), 0) << "model " << m;
    EXPECT_EQ(std::memcmp(a + after, b + after, sizeof(MODELDATA) - after), 0) << "model " << m;
  }
}

TEST(DeviceNames, OnlyAnExactNameFindsItsModel) {
  const struct {
    const char16_t* name;
    INT index;
  } cases[] = {
      {u"TOVAR QN-410 PS", 0}, {u"TOVAR QN-450 PS", 1}, {u"TOVAR QN-490 PS", 2},
      {u"tovar qn-410 ps", -1}, {u"TOVAR QN-410", -1},  {u"TOVAR QN-410 PS ", -1},
      {u"", -1},               {u"TOVAR QN-530 PS", -1},
  };
  for (const auto& c : cases) {
    // 77 is no valid result, so the check also proves that a failed search writes -1 instead of
    // leaving the variable alone.
    INT index = 77;
    const DEVICENAMEENTRY* e = FindDeviceNameEntry(c.name, &index);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(e, c.index < 0 ? nullptr : &DeviceNameTable[c.index]);
  }
  INT index = 77;
  EXPECT_EQ(FindDeviceNameEntry(nullptr, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(iNumDevices, 3);
}

TEST(AddOns, CountIsTakenFromTheModuleTable) {
  EXPECT_EQ(GetNumAddOns(&ModelData0), 1);
  MODULEENTRY rows[22];
  // The model's rows are shared, so they are copied and a copy of the model is pointed at them;
  // the changes below stay within this test.
  std::memcpy(rows, ModelData0.lpModules, sizeof rows);
  MODELDATA md = ModelData0;
  md.lpModules = rows;
  rows[7].pszFileName = u"Extra.DLL";  // a named reserved row adds a pair
  EXPECT_EQ(GetNumAddOns(&md), 2);
  rows[7].pszFileName = u"";
  EXPECT_EQ(GetNumAddOns(&md), 1);
  rows[0].dwKind = 22;  // no add-on rows
  // The count depends on row 0's dwKind: at 22, the number of rows in the table, nothing is left
  // to count, and at 40 the result is held at 0.
  EXPECT_EQ(GetNumAddOns(&md), 0);
  rows[0].dwKind = 40;  // more than the table: never negative
  EXPECT_EQ(GetNumAddOns(&md), 0);
}

TEST(ValueMaps, EveryMapEndsWithItsEndPair) {
  for (INT index = 24; index <= 34; ++index) {
    const auto* map = At<const VALUEMAPENTRY*>(ModelData0, index);
    ASSERT_NE(map, nullptr);
    int n = 0;
    while (map[n].iDevmodeValue != MAP_END && n < 64) ++n;
    EXPECT_LT(n, 64) << "index " << index;
    EXPECT_EQ(map[n].iUIValue, MAP_END) << "index " << index;
  }
}

// In modes 0 to 3 the default is given as a DEVMODE value. Modes 0 and 2 answer in DEVMODE values
// and return it as it is; modes 1 and 3 answer in UI values and convert it first, so UI value 9 in
// mode 3 with default 4 gives 3.
TEST(ValueMaps, MapValueModes) {
  const VALUEMAPENTRY* duplex = ModelData0.lpDuplexMap;
  const VALUEMAPENTRY* orientation = ModelData0.lpOrientationMap;
  const struct {
    INT value, mode;
    const VALUEMAPENTRY* map;
    INT def, result;
    BOOL notFound;
  } cases[] = {
      {3, 0, duplex, 1, 4, 0},       // UI 3 -> DEVMODE 4
      {5, 2, duplex, 1, 1, 1},       // 5 is no DEVMODE value: the default
      {2, 2, duplex, 1, 2, 0},       // a DEVMODE value is itself
      {2, 1, orientation, 1, 1, 0},  // landscape -> UI 1
      {7, 1, orientation, 2, 1, 1},  // not found: the default converted to UI
      {7, 1, orientation, 5, 5, 1},  // an unknown default stays
      {1, 3, duplex, 4, 1, 0},       // a UI value is itself
      {9, 3, duplex, 4, 3, 1},       // not found: the default converted
      {8, 0, duplex, 1, 1, 1},
      {0, 9, duplex, 1, 1, 1},       // an unknown mode finds nothing
      {0x8000, 1, duplex, 1, 0, 1},  // the end pair is no entry
  };
  for (const auto& c : cases) {
    BOOL notFound = 7;
    EXPECT_EQ(MapValue(c.value, c.mode, c.map, c.def, &notFound), c.result) << c.value << " mode " << c.mode;
    EXPECT_EQ(notFound, c.notFound) << c.value << " mode " << c.mode;
  }
  EXPECT_EQ(MapValue(3, 0, duplex, 1, nullptr), 4);
  EXPECT_EQ(MapValue(3, 0, nullptr, 1, nullptr), 1);
}

// Both limits belong to the range: 999 passes with the flag clear, while 1000 becomes 999 with the
// flag set.
TEST(ValueMaps, MapRange) {
  const struct {
    INT value, low, high, result;
    BOOL out;
  } cases[] = {{0, 1, 999, 1, 1}, {1, 1, 999, 1, 0}, {999, 1, 999, 999, 0}, {1000, 1, 999, 999, 1}, {-5, 1, 999, 1, 1}};
  for (const auto& c : cases) {
    BOOL out = 7;
    EXPECT_EQ(MapRange(c.value, c.low, c.high, &out), c.result) << c.value;
    EXPECT_EQ(out, c.out) << c.value;
  }
}

// Holds a control block and a copy of its default DEVMODE, so a test can set option fields without
// altering the block's own image. TearDown removes the evaluator binding so that it does not
// outlast the test.
class BinMap : public ::testing::Test {
 protected:
  void SetUp() override {
    BindEvaluateDependencies(pdlEvaluateDependencies);
    mcb_ = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
    ASSERT_NE(mcb_, nullptr);
    std::memcpy(&dm_, mcb_->lpDefaultDM, sizeof dm_);
  }
  void TearDown() override { BindEvaluateDependencies(nullptr); }
  INT Map(INT value, INT mode, INT def, BOOL* notFound) { return MapBinValue(mcb_.get(), &dm_, value, mode, def, notFound); }
  velq::test::McbPtr mcb_;
  _CDEVMODE dm_{};
};

TEST_F(BinMap, TheThirdTrayIsUsableOnlyWithADrawer) {
  for (INT drawer : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(drawer);
    dm_.fDrawerUnit = drawer;
    const bool fitted = drawer >= 1 && drawer <= 3;
    BOOL notFound = 7;
    // Mode 1: source 2 -> row 5, else the default (source 7) converted to its row 0.
    EXPECT_EQ(Map(2, 1, 7, &notFound), fitted ? 5 : 0);
    EXPECT_EQ(notFound, fitted ? 0 : 1);
    // Unlike MapValue, MapBinValue takes the default in the same terms as the value: a row in
    // modes 0 and 3, a source in modes 1 and 2. Default row 0 is therefore converted to source 7
    // here.
    EXPECT_EQ(Map(5, 0, 0, &notFound), fitted ? 2 : 7);  // mode 0: row 5 -> source 2, else row 0's
    EXPECT_EQ(Map(5, 3, 0, &notFound), fitted ? 5 : 0);  // mode 3: the row itself
    EXPECT_EQ(Map(2, 2, 7, &notFound), fitted ? 2 : 7);  // mode 2: the source itself
  }
}

TEST_F(BinMap, RowIndexesOutsideTheTableNameNoRow) {
  // The table ends at row 7, so 8 is the first index past it. The largest INT would overflow if it
  // were scaled by a row size before the range check.
  for (INT row : {8, 9, -1, 1000, 0x7FFFFFFF}) {
    BOOL notFound = 0;
    EXPECT_EQ(Map(row, 0, 1, &notFound), 15) << row;  // the default row 1 converted: source 15
    EXPECT_EQ(notFound, 1);
    // The bad row is also its own default, so the second choice fails too and the answer drops to
    // row 0.
    EXPECT_EQ(Map(row, 3, row, &notFound), 0) << row;  // an unusable default becomes 0
    EXPECT_EQ(notFound, 1);
  }
  dm_.iLCCUnit = 1;
  BOOL notFound = 1;
  EXPECT_EQ(Map(7, 0, 0, &notFound), 11);  // the large-capacity tray, row 7
  EXPECT_EQ(notFound, 0);
}

}  // namespace
