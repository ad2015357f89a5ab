// The model's default DEVMODE for each model and locale, the measurement system of the locale, the
// model index of a device name, and the model's defaults and capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/devmode_validate.h"
#include "model/papersize.h"
#include "model/programs_a.h"
#include "platform/base/errors.h"
#include "tests/model/model_fixture.h"

namespace {

using velq::model::test::Image;
using velq::model::test::ModelFixture;
using velq::model::test::Name;

// The tests build model control blocks under different countries and check the default DEVMODE
// each block carries, then query the helpers that derive defaults and limits from it. The paper
// depends on the country at build time, so SetCountry has to run before Build; a block built
// earlier keeps the paper it got. Two byte-level helpers compare whole defaults, so a stray change
// outside the named fields shows up as well. Later tests swap in an add-on table or a changed
// model record and follow the effect on layout offsets and copy limits.
class DefaultDevmode : public ModelFixture {};

// Offsets at which two default images differ.
std::vector<size_t> Differences(const _MCB* a, const _MCB* b) {
  // The length comes from the first block alone, so the second default must be at least as large;
  // two blocks with the same add-on parts meet this.
  std::vector<size_t> out;
  const BYTE* x = reinterpret_cast<const BYTE*>(a->lpDefaultDM);
  const BYTE* y = reinterpret_cast<const BYTE*>(b->lpDefaultDM);
  for (size_t i = 0; i < static_cast<size_t>(a->iCompleteDevmodeSize); ++i)
    if (x[i] != y[i]) out.push_back(i);
  return out;
}

// Each range is a start offset and a length, half open: {100, 2} covers offsets 100 and 101. An
// empty offset list passes, which is why callers first check that some difference exists at all.
bool Within(const std::vector<size_t>& offsets, std::initializer_list<std::pair<size_t, size_t>> ranges) {
  for (size_t o : offsets) {
    bool inside = false;
    for (const auto& r : ranges) inside = inside || (o >= r.first && o < r.first + r.second);
    if (!inside) return false;
  }
  return true;
}

// Builds every model under six countries. The table pairs the public paper code with the UI row it
// maps to: code 1 is row 0 and code 9 is row 6, so a change in the order of the paper table breaks
// the second number but not the first.
TEST_F(DefaultDevmode, BuiltForEachModelAndLocale) {
  struct Locale {
    const char16_t* country;
    SHORT paper;
    INT row;
  } locales[] = {{u"1", 1, 0}, {u"49", 9, 6}, {u"2", 1, 0}, {u"55", 1, 0}, {u"44", 9, 6}, {u"599", 1, 0}};
  for (const Locale& l : locales) {
    // Must come before Build, because the default's paper is chosen while the block is built.
    SetCountry(l.country);
    for (INT model = 0; model < iNumDevices; ++model) {
      SCOPED_TRACE(testing::Message() << "country " << std::string(l.country, l.country + 1) << " model " << model);
      const velq::test::McbPtr mcb = Build(model);
      ASSERT_NE(mcb, nullptr);
      const _CDEVMODE* d = mcb->lpDefaultDM;
      // Public part.
      EXPECT_EQ(Name(d->dm.dmDeviceName), std::u16string(DeviceNameTable[model].szDeviceName));
      EXPECT_EQ(d->dm.dmSpecVersion, 0x401);
      EXPECT_EQ(d->dm.dmDriverVersion, 0);
      EXPECT_EQ(d->dm.dmSize, 220);
      // The public part and the driver's document part together give the stored size: 220 + 2176 =
      // 2396. The same number returns below as iPublicDevmodeSize and as the offset of the printer
      // part.
      EXPECT_EQ(d->dm.dmDriverExtra, 2176);
      // The mask holds orientation, paper size, copies, source, print quality, duplex, Y
      // resolution, TrueType option and collate. Colour (0x800) and form name (0x10000) are not
      // set in a fresh default.
      EXPECT_EQ(d->dm.dmFields, 0xF703u);
      EXPECT_EQ(d->dm.dmPaperSize, l.paper);
      EXPECT_EQ(d->dm.dmOrientation, 1);
      EXPECT_EQ(d->dm.dmCopies, 1);
      EXPECT_EQ(d->dm.dmDefaultSource, 7);
      EXPECT_EQ(d->dm.dmYResolution, 600);
      EXPECT_EQ(d->dm.dmTTOption, 4);
      // Private header.
      EXPECT_EQ(d->iVersion, 1);
      EXPECT_EQ(Name(d->szDeviceName), std::u16string(DeviceNameTable[model].szDeviceName));
      EXPECT_EQ(std::u16string(d->szPortName), u"LPT1:");
      EXPECT_EQ(d->iPrinterIndex, model);
      EXPECT_EQ(d->iPublicDevmodeSize, 2396);
      EXPECT_EQ(d->iPrivateDevmodeSize, 4252);
      EXPECT_EQ(d->iCompleteDevmodeSize, 4252);
      EXPECT_EQ(d->iNumberOfAddOns, 1);
      // The parts follow one another without gaps: document part up to 2396, printer part of 764
      // bytes up to 3160, state part of 1092 bytes up to 4252.
      EXPECT_EQ(d->iOffsetPS, 2396);
      EXPECT_EQ(d->iOffsetSS, 3160);
      // The UI fields as ModelDMtoUICB derives them.
      EXPECT_EQ(d->iOrientation, 0);
      EXPECT_EQ(d->iPaperSize, l.row);
      // UI fields hold row numbers rather than DEVMODE codes: source code 7 becomes row 0,
      // orientation 1 becomes 0 and TrueType option 4 becomes 2. The copy count is a plain number
      // and stays 1.
      EXPECT_EQ(d->iPaperSource, 0);
      EXPECT_EQ(d->iCopies, 1);
      EXPECT_EQ(d->iDuplex, 0);
      EXPECT_EQ(d->iTTOption, 2);
      EXPECT_EQ(d->iResolution, 0);
      EXPECT_EQ(d->iCollate, 0);
      // Printer-sticky and state parts.
      EXPECT_EQ(d->iDuplexUnit, 1);
      EXPECT_EQ(d->iPrinterMemory, 16);
      EXPECT_EQ(d->iPrinterClass, 4);
      EXPECT_EQ(d->iWinVersion, 0x500);
      EXPECT_EQ(d->SSDuplex, 0);
      EXPECT_TRUE(IsValidDevmode(mcb.get(), d, 4252));
    }
  }
}

// Compares whole images rather than chosen fields, so a value that leaks from the locale or the
// model into another field fails here. A locale change may touch the paper code and its UI row; a
// model change may touch the two names of 32 wide characters (64 bytes) and the index.
TEST_F(DefaultDevmode, LocalesDifferInThePaperAndModelsInTheirNames) {
  SetCountry(u"1");
  // Both blocks are built under country 1, so the later comparison of models 0 and 2 has no paper
  // difference in it.
  const velq::test::McbPtr letter = Build(0), letter2 = Build(2);
  SetCountry(u"49");
  const velq::test::McbPtr a4 = Build(0);
  ASSERT_TRUE(letter && letter2 && a4);
  const std::vector<size_t> byLocale = Differences(letter.get(), a4.get());
  EXPECT_FALSE(byLocale.empty());
  EXPECT_TRUE(Within(byLocale, {{offsetof(_CDEVMODE, dm.dmPaperSize), 2}, {offsetof(_CDEVMODE, iPaperSize), 4}}));
  const std::vector<size_t> byModel = Differences(letter.get(), letter2.get());
  EXPECT_FALSE(byModel.empty());
  EXPECT_TRUE(Within(byModel, {{offsetof(_CDEVMODE, dm.dmDeviceName), 64},
                               {offsetof(_CDEVMODE, szDeviceName), 64},
                               {offsetof(_CDEVMODE, iPrinterIndex), 4}}));
}

// One add-on with three parts of different sizes shows which sizes each offset adds up. The
// printer part moves by the document part (40), the state part by document and printer parts (40 +
// 12 = 52), and the total by 40 + 12 + 24 = 76. The public size and dmDriverExtra grow by the
// document part alone.
TEST_F(DefaultDevmode, AddOnPartsMoveTheLayoutFields) {
  std::vector<BYTE> doc(40, 0x5A), prt(12, 0x6B), state(24, 0x7C);
  ADDONFUNCTABLE table{};
  table.iAddOnId = ADDON_ID_WATERMARK;
  table.cbDocPart = 40;
  table.cbPrinterPart = 12;
  table.cbStatePart = 24;
  // The table keeps pointers into these vectors, so they must stay alive and keep their size while
  // the block is built.
  table.lpDocDefaults = doc.data();
  table.lpPrinterDefaults = prt.data();
  table.lpStateDefaults = state.data();
  velq::test::McbSpec spec;
  spec.langRes = velq::model::test::PaperNames();
  // The index is a row of the module table; row 20 is the one the rendering side loads.
  spec.addOnTables[20] = &table;
  const velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  const _CDEVMODE* d = mcb->lpDefaultDM;
  EXPECT_EQ(d->dm.dmDriverExtra, 2176 + 40);
  EXPECT_EQ(d->iPublicDevmodeSize, 2396 + 40);
  EXPECT_EQ(d->iPrivateDevmodeSize, 4252 + 76);
  EXPECT_EQ(d->iCompleteDevmodeSize, 4252 + 76);
  EXPECT_EQ(d->iOffsetPS, 2396 + 40);
  EXPECT_EQ(d->iOffsetSS, 3160 + 52);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(d);
  EXPECT_EQ(bytes[2396], 0x5A);  // the add-on's document part right after the model's
  INT printerClass = 0, duplexUnit = 0;
  // Once an add-on has a document part, the struct members for the printer and state parts no
  // longer sit at the real offsets: offset 2396 now holds add-on bytes. The values are therefore
  // read through the offsets in the block.
  std::memcpy(&printerClass, bytes + mcb->iOffsetSS, 4);
  std::memcpy(&duplexUnit, bytes + mcb->iOffsetPS, 4);
  EXPECT_EQ(printerClass, 4);
  EXPECT_EQ(duplexUnit, 1);
  // The watermark is on (its part's first word is not 0): the rules turn pass-through off.
  EXPECT_EQ(d->fPassThrough, 0);
  EXPECT_EQ(d->fEnableCharSubst, 1);
  EXPECT_TRUE(IsValidDevmode(mcb.get(), d, static_cast<DWORD>(mcb->iCompleteDevmodeSize)));
  EXPECT_FALSE(IsValidDevmode(mcb.get(), d, 2396 + 39));  // shorter than the stored DEVMODE
}

// The index must lie in 0 to 2: 3 is one past the device table and -1 lies before it. The name
// argument does not affect success, since an unknown name with a valid index still works.
TEST_F(DefaultDevmode, TheDefaultNeedsABlockAndAModel) {
  const velq::test::McbPtr mcb = Build();
  ASSERT_NE(mcb, nullptr);
  EXPECT_FALSE(CreateDefaultDM(nullptr, 0, nullptr));
  EXPECT_FALSE(CreateDefaultDM(mcb.get(), 3, nullptr));
  EXPECT_FALSE(CreateDefaultDM(mcb.get(), -1, nullptr));
  EXPECT_TRUE(CreateDefaultDM(mcb.get(), 0, u"ignored"));
}

// The pairs sit on the edges of the non-metric codes: 50 and 59 are not metric but 49 and 60 are,
// and 500 and 599 are not but 600 is. A trailing blank still reads as 49, while empty or
// non-numeric text counts as not metric.
TEST_F(DefaultDevmode, MetricCountries) {
  struct Case {
    const char16_t* country;
    BOOL metric;
  } cases[] = {{u"1", 0},   {u"2", 0},   {u"49", 1}, {u"50", 0}, {u"59", 0},  {u"60", 1}, {u"500", 0},
               {u"599", 0}, {u"600", 1}, {u"44", 1}, {u"7", 1},  {u"49 ", 1}, {u"", 0},   {u"abc", 0}};
  for (const Case& c : cases) {
    SetCountry(c.country);
    EXPECT_EQ(bIsMetric(), c.metric) << std::string(c.country,
                                                    c.country + std::char_traits<char16_t>::length(c.country));
  }
}

// A null name means model 0 and is no error. A name without a match gives 3, the number of models,
// so callers must check the result before using it as an index. The match is exact: case, a
// missing suffix or a trailing blank makes it fail.
TEST_F(DefaultDevmode, PrinterIndexOfADeviceName) {
  struct Case {
    const char16_t* name;
    INT index;
    DWORD error;
  } cases[] = {
      {nullptr, 0, 0},
      {u"TOVAR QN-410 PS", 0, 0},
      {u"TOVAR QN-450 PS", 1, 0},
      {u"TOVAR QN-490 PS", 2, 0},
      {u"tovar qn-490 ps", 3, ERROR_INVALID_PARAMETER},
      {u"TOVAR QN-490", 3, ERROR_INVALID_PARAMETER},
      {u"TOVAR QN-490 PS ", 3, ERROR_INVALID_PARAMETER},
      {u"", 3, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Success leaves the last error alone, so it is cleared first; otherwise the error of the case
    // before would show up here.
    SetLastError(0);
    EXPECT_EQ(GetPrinterIndex(c.name), c.index);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(DefaultDevmode, DefaultsAndCapabilities) {
  const velq::test::McbPtr mcb = Build();
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(ModelGetDefaultOrientation(mcb.get()), 1);
  EXPECT_EQ(ModelGetDefaultSource(mcb.get()), 7);
  EXPECT_EQ(ModelGetDefaultColour(mcb.get()), 0);
  EXPECT_EQ(ModelGetDefaultDuplex(mcb.get()), 1);
  EXPECT_EQ(ModelGetDefaultCollate(mcb.get()), 1);
  // These answers are not simply the fields of the built default: the TrueType option is 6 here,
  // while the default DEVMODE carries 4.
  EXPECT_EQ(ModelGetDefaultTTOption(mcb.get()), 6);
  EXPECT_EQ(ModelGetDefaultResolution(mcb.get()), 0);
  Image dm(mcb.get());
  EXPECT_EQ(ModelHasDuplex(mcb.get(), dm.get()), 1);
  // The duplex unit is read from the DEVMODE passed in, so clearing it in the image is enough to
  // withdraw duplex; the collator does not depend on it.
  dm->iDuplexUnit = 0;
  EXPECT_EQ(ModelHasDuplex(mcb.get(), dm.get()), 0);
  EXPECT_EQ(ModelHasCollator(mcb.get(), dm.get()), 1);
  EXPECT_EQ(ModelGetMaxDeviceCopies(mcb.get(), dm.get()), 999);
  for (SHORT source : {7, 11, 99}) {
    dm->dm.dmDefaultSource = source;
    EXPECT_EQ(ModelGetMaxCopies(mcb.get(), dm.get()), 999) << source;
  }
}

// The device limit is the first table entry whose condition holds, and a source's own limit can
// lower it. With a device limit of 5000, source 11 gives 3000 and source 7 gives 999. With the
// model's normal limit of 999, source 11 is held to 999 too, as the test before shows.
TEST_F(DefaultDevmode, CopyLimitsOfADeviceAndItsSources) {
  static constexpr auto kNever = velq::model::cond::Program(velq::model::cond::Lit(0));
  // The table must end with MAP_END. The entry of 50 comes first but its condition is the constant
  // 0, so the search has to go past it.
  const COPYLIMIT limits[] = {{50, kNever.data()}, {5000, velq::model::DepTrue.data()}, {MAP_END, nullptr}};
  const COPYLIMIT none[] = {{50, kNever.data()}, {MAP_END, nullptr}};
  MODELDATA md = ModelData0;
  md.lpMaxCopiesDeps = limits;
  const velq::test::McbPtr mcb = Build(0, &md);
  ASSERT_NE(mcb, nullptr);
  Image dm(mcb.get());
  EXPECT_EQ(ModelGetMaxDeviceCopies(mcb.get(), dm.get()), 5000);  // the first entry that holds
  dm->dm.dmDefaultSource = 11;
  EXPECT_EQ(ModelGetMaxCopies(mcb.get(), dm.get()), 3000);
  dm->dm.dmDefaultSource = 7;
  EXPECT_EQ(ModelGetMaxCopies(mcb.get(), dm.get()), 999);
  dm->dm.dmDefaultSource = 99;  // a source without a limit of its own
  EXPECT_EQ(ModelGetMaxCopies(mcb.get(), dm.get()), 5000);
  md.lpMaxCopiesDeps = none;
  const velq::test::McbPtr single = Build(0, &md);
  ASSERT_NE(single, nullptr);
  // No entry holds, so the limit falls back to one copy. The table comes from the block queried,
  // although the DEVMODE was made from the other one.
  EXPECT_EQ(ModelGetMaxDeviceCopies(single.get(), dm.get()), 1);
}

}  // namespace
