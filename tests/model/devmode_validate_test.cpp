// Validity of a `_CDEVMODE` image for its block, the option-range table against the model data it
// stands for, and the repair the merge applies.
#include "model/devmode_validate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/option_ranges.h"
#include "model/psl2data.h"
#include "model/setting_ids.h"
#include "tests/model/model_fixture.h"

namespace {

using velq::model::kLayout;
using velq::model::OptionRange;
using velq::model::OptionRanges;
using velq::model::test::Image;
using velq::model::test::ModelFixture;

// Tests whether an image is accepted for its block, whether the range table agrees with the model
// data, and what repair writes. SetUp builds one block per test, and each test takes a fresh
// default image of it, spoils some fields and asks for a verdict. Two sizes recur: 4252 checks the
// whole image, and 2396 only the stored part, which ends where the printer-sticky part starts. Row
// serves the range tests by finding a range by field name. Repair and validation are held to each
// other: whatever SanitizeDevmode leaves must pass IsValidDevmode.
class Validity : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    mcb_ = Build();
    ASSERT_NE(mcb_, nullptr);
  }
  // An unknown name records a failure but doesn't stop the test. The first row is returned only so
  // that the reference is valid, so range results that follow such a failure say nothing about the
  // named field.
  const OptionRange& Row(const char* name) {
    size_t n = 0;
    const OptionRange* rows = OptionRanges(&n);
    for (size_t i = 0; i < n; ++i)
      if (std::string(rows[i].name) == name) return rows[i];
    ADD_FAILURE() << "no range for " << name;
    return rows[0];
  }
  velq::test::McbPtr mcb_;
};

// Two kinds of comparison are made. Values listed in a map must lie within low and high, so the
// range may be wider than the map. For a table the upper bound must stay below the count, so the
// range may be narrower but can't index past the end.
TEST_F(Validity, RangesCoverTheValuesTheModelDataUse) {
  const MODELDATA& md = ModelData0;
  Image dm(mcb_.get());
  // The UI column of each value map lies inside the range of the field it fills.
  const struct {
    const char* field;
    const VALUEMAPENTRY* map;
  } maps[] = {{"iOrientation", md.lpOrientationMap}, {"iColour", md.lpColourMap},
              {"iDuplex", md.lpDuplexMap},           {"iTTOption", md.lpTrueTypeMap},
              {"iCollate", md.lpCollateMap},         {"iResolution", md.lpResolutionMap},
              {"iMediaType", md.lpMediaTypeMap},     {"iDitherType", md.lpDitherTypeMap},
              {"iICMMethod", md.lpICMMethodMap},     {"iICMIntent", md.lpICMIntentMap}};
  for (const auto& m : maps) {
    INT low = 0, high = 0;
    velq::model::OptionRangeBounds(mcb_.get(), dm.get(), Row(m.field), &low, &high);
    // The entry holding MAP_END only closes the map, so its UI value is not compared.
    for (const VALUEMAPENTRY* e = m.map; e->iDevmodeValue != MAP_END; ++e) {
      EXPECT_GE(e->iUIValue, low) << m.field;
      EXPECT_LE(e->iUIValue, high) << m.field;
    }
  }
  // Every value an index table of the PostScript core can be given lies inside that table.
  for (const UIVALUEMAP* m = PSL2Data.lpMapUItoValues; m->iSettingId != UIVALUEMAP_END; ++m) {
    const auto* f = kLayout.FindSetting(m->iSettingId);
    // This has to stop the test, because the lines below read the name through f.
    ASSERT_NE(f, nullptr);
    SCOPED_TRACE(f->name);
    INT low = 0, high = 0;
    velq::model::OptionRangeBounds(mcb_.get(), dm.get(), Row(f->name), &low, &high);
    EXPECT_GE(low, 0);
    // The upper bound is inclusive, hence the strict comparison: a table of 5 entries allows a
    // bound of 4 at most.
    EXPECT_LT(high, m->iCount);
  }
  INT low = 0, high = 0;
  const struct {
    const char* field;
    INT count;
  } tables[] = {{"iBitmapCompression", PSL2Data.iBitmapCompressionCount},
                {"iJPEGCompression", PSL2Data.iJPEGCompressionCount},
                {"iPrinterMemory", PSL2Data.lpPrinterMemoryTable->iCount},
                {"iPaperSize", md.iNumPapers},
                {"iPaperSource", md.iNumBins},
                {"iInterleaveSource", md.iNumBins},
                {"iDiffFirstPaperSource", md.iNumBins}};
  for (const auto& t : tables) {
    velq::model::OptionRangeBounds(mcb_.get(), dm.get(), Row(t.field), &low, &high);
    EXPECT_EQ(low, 0) << t.field;
    EXPECT_LT(high, t.count) << t.field;
  }
  // Rows 0 to 23 make 24 selectable papers. The rejection of row 24 in the next test rests on this
  // bound.
  velq::model::OptionRangeBounds(mcb_.get(), dm.get(), Row("iPaperSize"), &low, &high);
  EXPECT_EQ(high, 23);  // no user papers
  // Every row names a field of the layout at its offset.
  size_t n = 0;
  const OptionRange* rows = OptionRanges(&n);
  for (size_t i = 0; i < n; ++i) {
    const auto* f = kLayout.Find(rows[i].name);
    ASSERT_NE(f, nullptr) << rows[i].name;
    // The range rows carry their own offsets, so a field that moves in only one of the two tables
    // shows up here.
    EXPECT_EQ(rows[i].offset, f->offset) << rows[i].name;
  }
}

TEST_F(Validity, WhatMakesAnImageInvalid) {
  // Each case spoils one thing in an otherwise default image, so the rejection can be traced to
  // it. Several values sit just beside the right one: the public part takes 220 bytes and the
  // driver part 2176, together 2396, so 219 and 2175 are each one short.
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    bool complete;  // valid when only the stored part is checked
  } cases[] = {
      {"public size", [](Image& d) { d->dm.dmSize = 219; }, false},
      {"driver extra", [](Image& d) { d->dm.dmDriverExtra = 2175; }, false},
      {"spec version", [](Image& d) { d->dm.dmSpecVersion = 0x30A; }, false},
      {"printer-sticky offset", [](Image& d) { d->iOffsetPS = 0; }, false},
      {"state offset", [](Image& d) { d->iOffsetSS = 3164; }, false},
      {"private size as in the raw defaults", [](Image& d) { d->iPrivateDevmodeSize = 3160; }, false},
      {"add-on count", [](Image& d) { d->iNumberOfAddOns = 0; }, false},
      {"model index", [](Image& d) { d->iPrinterIndex = 2; }, false},
      {"no marker", [](Image& d) { d->iDevModeCheck1 = d->iDevModeCheck2 = d->iDevModeCheck3 = 0; }, false},
      {"N-up index", [](Image& d) { d->iMultiImage = 7; }, false},
      {"paper row beyond the table", [](Image& d) { d->iPaperSize = 24; }, false},
      {"negative paper row", [](Image& d) { d->iPaperSize = -1; }, false},
      {"no copies", [](Image& d) { d->iCopies = 0; }, false},
      {"more copies than the device makes", [](Image& d) { d->iCopies = 1000; }, false},
      {"rotation", [](Image& d) { d->wRotation = 4; }, false},
      {"custom width", [](Image& d) { d->iPaperWidth = 3514; }, false},
      {"user name", [](Image& d) { std::memset(d->szUserName, 'x', sizeof d->szUserName); }, false},
      {"form name", [](Image& d) { std::fill_n(d->dm.dmFormName, 32, u'x'); }, false},
      {"header file name", [](Image& d) { std::fill_n(d->szHeaderFilename, 260, u'x'); }, true},
      {"duplex unit", [](Image& d) { d->iDuplexUnit = 2; }, true},
      {"booklet state", [](Image& d) { d->SSBooklet = 5; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image dm(mcb_.get());
    c.change(dm);
    EXPECT_FALSE(IsValidDevmode(mcb_.get(), dm.get(), 4252));
    // The same spoiled image is checked again at the stored size. The last three cases change data
    // that this shorter check doesn't look at, so they pass here although the complete check
    // refuses them.
    EXPECT_EQ(IsValidDevmode(mcb_.get(), dm.get(), 2396), c.complete ? TRUE : FALSE);
  }
}

TEST_F(Validity, WhatAValidImageMayHold) {
  Image dm(mcb_.get());
  dm->iDevModeCheck1 = dm->iDevModeCheck3 = 0;  // one marker is enough
  dm->iCopies = 999;
  // This is the largest accepted width; the case above with 3514 is refused.
  dm->iPaperWidth = 3513;
  // One byte fewer than in the rejected case above: the last byte stays zero and ends the name.
  std::memset(dm->szUserName, 'x', sizeof dm->szUserName - 1);
  EXPECT_TRUE(IsValidDevmode(mcb_.get(), dm.get(), 4252));
  dm->dm.dmDefaultSource = 11;  // the large-capacity tray takes more copies, the device not
  dm->iCopies = 1000;
  EXPECT_FALSE(IsValidDevmode(mcb_.get(), dm.get(), 4252));
  // One byte less than the stored part of 2396.
  EXPECT_FALSE(IsValidDevmode(mcb_.get(), dm.get(), 2395));
  EXPECT_FALSE(IsValidDevmode(nullptr, dm.get(), 4252));
  EXPECT_FALSE(IsValidDevmode(mcb_.get(), nullptr, 4252));
}

// All damage is done before a single repair call, so the result also shows that mending one field
// doesn't disturb another. Offsets and sizes come back from the block, choices fall back to their
// default, numbers move to the nearest bound, and full strings lose their last element.
TEST_F(Validity, RepairTakesDefaultsBoundsAndTerminators) {
  Image dm(mcb_.get());
  dm->iOffsetPS = -7;
  dm->dm.dmDriverExtra = 1;
  dm->iMultiImage = 70;  // enumeration: the default
  dm->iStaple = -3;
  dm->wRotation = -1;
  dm->iInterleaveSource = 9;  // the default is tray 2
  dm->iCopies = -20;          // numbers: the nearest bound
  dm->iPaperHeight = 999999;
  dm->iPrinterMemory = 81;
  std::fill_n(dm->szFileName, 260, u'F');
  std::memset(dm->szFontName, 'f', sizeof dm->szFontName);
  SanitizeDevmode(mcb_.get(), dm.get());
  EXPECT_EQ(dm->iOffsetPS, 2396);
  // The stored part of 2396 bytes less the 220 public ones.
  EXPECT_EQ(dm->dm.dmDriverExtra, 2176);
  EXPECT_EQ(dm->iMultiImage, 0);
  EXPECT_EQ(dm->iStaple, 0);
  EXPECT_EQ(dm->wRotation, 0);
  // The default here is index 3, not 0. A repair that merely zeroed bad choices would pass the
  // three checks above and fail this one.
  EXPECT_EQ(dm->iInterleaveSource, 3);
  EXPECT_EQ(dm->iCopies, 1);
  EXPECT_EQ(dm->iPaperHeight, 5105);
  // 81 lies above the range, so it comes down to the upper bound 16, while the copies of -20 went
  // up to the lower bound 1.
  EXPECT_EQ(dm->iPrinterMemory, 16);
  // Only the last of the 260 elements is overwritten, so index 258 keeps its letter and 259
  // becomes the terminator. The 80-byte font name follows the same rule at 78 and 79.
  EXPECT_EQ(dm->szFileName[258], u'F');
  EXPECT_EQ(dm->szFileName[259], 0);
  EXPECT_EQ(dm->szFontName[78], 'f');
  EXPECT_EQ(dm->szFontName[79], 0);
  EXPECT_TRUE(IsValidDevmode(mcb_.get(), dm.get(), 4252));
  // A valid image is left as it is.
  Image again(mcb_.get());
  // The copy is taken from the image repaired above, so this also shows that a second repair
  // changes no byte.
  std::memcpy(again.bytes(), dm.bytes(), dm.size());
  SanitizeDevmode(mcb_.get(), again.get());
  EXPECT_EQ(std::memcmp(again.bytes(), dm.bytes(), dm.size()), 0);
}

}  // namespace
