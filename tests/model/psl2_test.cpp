// The PostScript core's model record: its words by number, and the tables they point to, each
// carrying its length.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "model/modeldata.h"
#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "model/valueref.h"

namespace {

// Reads a numbered word as an INT. The address is held untyped, so the bytes are copied out with
// memcpy. A null address records a failure before 0 is returned, so a missing word cannot pass as
// one of the many words expected to be 0.
INT Word(INT n) {
  INT v = 0;
  const void* p = GetPSL2Word(&PSL2Data, n);
  EXPECT_NE(p, nullptr) << "word " << n;
  if (p != nullptr) std::memcpy(&v, p, sizeof v);
  return v;
}

TEST(PSL2Words, NumberedWordsHoldTheModelsValues) {
  EXPECT_EQ(ModelData0.lpPSL2Data, &PSL2Data);
  const struct {
    INT word, value;
  } values[] = {{0, 1028}, {15, 1}, {17, 5011}, {18, 5012}, {19, 5013}, {20, 45}, {21, 106}, {22, 8211}, {23, 3080},
                {31, 0},   {33, 0}, {34, 0},    {35, 0},    {36, 0},    {37, 0},  {38, 0},   {41, 4},    {44, 5},
                {48, 0}};
  for (const auto& v : values) EXPECT_EQ(Word(v.word), v.value) << "word " << v.word;
  // Word 1 is the record's own size in bytes, so the expectation follows PSL2DATA when a field is
  // added.
  EXPECT_EQ(Word(1), static_cast<INT>(sizeof(PSL2DATA)));
  // Words that name settings hold their fields' references.
  const struct {
    INT word;
    const char* field;
  } refs[] = {{29, "iType1ThresholdMode"}, {30, "iType1Threshold"}, {32, "iAscii85Text"}, {40, "iBitmapCompression"},
              {43, "iJPEGCompression"},    {46, "iFlateCompressionLevel"}, {47, "iTokenisedPS"}};
  for (const auto& r : refs) {
    const auto* f = velq::model::kLayoutA.Find(r.field);
    // Stops the test before f is dereferenced if the layout has no field of that name.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Word(r.word), velq::model::kLayoutA.RefOf(*f)) << "word " << r.word;
  }
  // The loop takes its expectation from RefOf, which would move with the layout. This literal,
  // 32768 + 2364 = 35132, does not, so a shifted field shows up here.
  EXPECT_EQ(Word(46), 0x8000 | 2364);
  // Pointer words by number are the named fields.
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 2), &PSL2Data.lpMapUItoValues);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 7), &PSL2Data.lpPdlPStoJCL);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 16), &PSL2Data.lpMultipleImagesTable);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 27), &PSL2Data.lpActStartLogicalPage);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 42), &PSL2Data.lpBitmapCompressionList);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 50), &PSL2Data.lpFontText);
  // Word 50 is the last one found: 51, a negative number and a null record each give null.
  EXPECT_EQ(GetPSL2Word(&PSL2Data, 51), nullptr);
  EXPECT_EQ(GetPSL2Word(&PSL2Data, -1), nullptr);
  EXPECT_EQ(GetPSL2Word(nullptr, 0), nullptr);
  // Every word has a place of its own, in order.
  for (INT n = 1; n < PSL2_WORD_COUNT; ++n)
    EXPECT_LT(GetPSL2Word(&PSL2Data, n - 1), GetPSL2Word(&PSL2Data, n)) << "word " << n;
}

TEST(PSL2Tables, ValueMapsCarryTheirLengths) {
  const struct {
    INT id;
    std::vector<DWORD> values;
  } documented[] = {
      {1015, {600, 300}},          {1023, {1, 2, 4, 6, 8, 9, 16}}, {1119, {1, 0}},          {1036, {0, 2}},
      {1021, {0, 90, 180, 270}},   {1111, {0, 1, 2, 3}},
  };
  std::set<INT> seen;
  const UIVALUEMAP* map = PSL2Data.lpMapUItoValues;
  int n = 0;
  // An entry with id UIVALUEMAP_END closes the map. The limit of 32 ends the walk if that entry is
  // lost, and the count check after the loop then fails.
  for (; map[n].iSettingId != UIVALUEMAP_END && n < 32; ++n) {
    // insert reports false for an id already in the set, so a setting listed twice fails.
    EXPECT_TRUE(seen.insert(map[n].iSettingId).second);
    EXPECT_NE(ModelGetOffsetUICB(map[n].iSettingId), 0) << map[n].iSettingId;
    EXPECT_GT(map[n].iCount, 0);
    for (const auto& d : documented) {
      if (d.id == map[n].iSettingId) {
        // The vector is built from the entry's pointer and count, so length, order and values must
        // all match. For 1015, index 0 has to give 600 and index 1 has to give 300.
        EXPECT_EQ(std::vector<DWORD>(map[n].lpValues, map[n].lpValues + map[n].iCount), d.values) << d.id;
      }
    }
  }
  // The six documented ids plus 1112 and 1007 make the eight entries.
  EXPECT_EQ(n, 8);
  EXPECT_TRUE(seen.count(1112) && seen.count(1007));
  // The stored defaults index inside their tables.
  for (int i = 0; i < n; ++i) {
    if (map[i].iSettingId == 1112) {
      // Indexes start at 0, so a default of 3 needs at least four values.
      EXPECT_LT(3, map[i].iCount);  // iBPP default 3
    }
    if (map[i].iSettingId == 1007) {
      EXPECT_LT(2, map[i].iCount);  // iColour UI values 1 and 2
    }
  }
}

TEST(PSL2Tables, NupTableCoversTheNupList) {
  const INT* t = PSL2Data.lpMultipleImagesTable;
  std::vector<INT> pages;
  // The table is a flat run of pairs, pages at 2 * i and columns at 2 * i + 1, closed by a page
  // count of 0 or less. Six pages in four columns would fail, as 6 % 4 is 2.
  for (int i = 0; t[2 * i] > 0 && i < 32; ++i) {
    pages.push_back(t[2 * i]);
    EXPECT_EQ(t[2 * i] % t[2 * i + 1], 0) << "columns divide the pages";
  }
  // This is the same list that setting 1023 carries in the value map, so a choice added there
  // needs a pair here too.
  EXPECT_EQ(pages, (std::vector<INT>{1, 2, 4, 6, 8, 9, 16}));
}

TEST(PSL2Tables, IndexedTablesHoldTheDefaultIndex) {
  // Printer memory in bytes by iPrinterMemory (default 16).
  const VALUETABLE* memory = PSL2Data.lpPrinterMemoryTable;
  // Must come first, because index 16 is read below.
  ASSERT_GT(memory->iCount, 16);
  EXPECT_EQ(memory->lpValues[0], 0u);
  // Index 16 gives 16777216 bytes, while index 0 gives no memory at all.
  EXPECT_EQ(memory->lpValues[16], 16u * 1024 * 1024);
  // Bitmap compression by iBitmapCompression (default 1), JPEG methods by iJPEGCompression.
  ASSERT_EQ(PSL2Data.iBitmapCompressionCount, 4);
  for (INT i = 0; i < PSL2Data.iBitmapCompressionCount; ++i) {
    const COMPRESSIONLIST& list = PSL2Data.lpBitmapCompressionList[i];
    // An empty list would make the next line read record -1.
    ASSERT_GT(list.iCount, 0);
    EXPECT_EQ(list.lpRecords[list.iCount - 1].iBitsPerPixel, 0) << "the last record takes any depth";
    for (INT r = 0; r < list.iCount; ++r)
      for (const COMPRESSIONCHOICE& c : list.lpRecords[r].aChoices) {
        // These choices are plain values. The JPEG method below holds setting references instead,
        // marked by 0x8000.
        EXPECT_EQ(c.fIsRef, 0);
        EXPECT_TRUE(c.iValue >= COMPRESS_RUNLENGTH && c.iValue <= COMPRESS_NONE);
      }
  }
  ASSERT_EQ(PSL2Data.iJPEGCompressionCount, 5);
  const JPEGMETHOD& user = PSL2Data.lpJPEGCompressionMethod[0];
  // Method 0 takes its three parameters from settings. Their references, 35140, 35144 and 35148,
  // lie 4 apart.
  EXPECT_EQ(user.quality.iValue, 0x8000 | 2372);
  EXPECT_EQ(user.fastDct.iValue, 0x8000 | 2376);
  EXPECT_EQ(user.smoothing.iValue, 0x8000 | 2380);
  EXPECT_EQ(PSL2Data.lpTTFontTable->iCount, 0);
  EXPECT_STREQ(PSL2Data.lpPdlPStoJCL, "");
}

TEST(PSL2Tables, ThresholdCellUsesEveryLevelOnce) {
  // A set drops duplicates, so 144 cells give 144 members only if no level repeats; one repeat
  // would leave 143. The set is ordered, so its first member is the lowest level, which must be
  // above 0.
  std::set<BYTE> levels(XliHalftoneThresholds, XliHalftoneThresholds + 144);
  EXPECT_EQ(levels.size(), 144u);
  EXPECT_GT(*levels.begin(), 0);
}

}  // namespace
